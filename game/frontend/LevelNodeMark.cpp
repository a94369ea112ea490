/*
 * Turns the node's label into a level number, compares it with the saved reached level and keeps
 * the result in state_. That one state then drives all three mark lists and the play button, so
 * they cannot disagree. It is worked out once, at scene start; progress saved later does not
 * repaint the node.
 */
#include "game/frontend/LevelNodeMark.h"

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/services/SavedProgress.h"

ENG_REGISTER_COMPONENT(LevelNodeMark, [](auto& t) {
    t.field("level", &LevelNodeMark::level);
    t.field("reachedMarks", &LevelNodeMark::reachedMarks);
    t.field("wonMarks", &LevelNodeMark::wonMarks);
    t.field("lockedMarks", &LevelNodeMark::lockedMarks);
    t.field("playButton", &LevelNodeMark::playButton);
});

// With level 5 reached, 4 is Won, 5 is Reached and 6 is Locked.
LevelNodeState LevelNodeMark::stateOf(int level, int reachedLevel) {
    if (level > reachedLevel) return LevelNodeState::Locked;
    if (level == reachedLevel) return LevelNodeState::Reached;
    return LevelNodeState::Won;
}

void LevelNodeMark::onSceneStart() {
    int number = 0;
    if (!level || !SavedProgress::parseCoinLabel(eng::RichText::stripTags(level->text), number)) {
        eng::logWarning("LevelNodeMark: " + sceneObject().path() +
                        " has no level number to mark; it stays unmarked");
        state_ = LevelNodeState::Locked;
    } else {
        state_ = stateOf(number, SavedProgress(world()).reachedLevel());
    }
    for (const eng::ObjectHandle& h : reachedMarks) {
        if (auto* o = h.get()) o->setActive(state_ == LevelNodeState::Reached);
    }
    for (const eng::ObjectHandle& h : wonMarks) {
        if (auto* o = h.get()) o->setActive(state_ == LevelNodeState::Won);
    }
    for (const eng::ObjectHandle& h : lockedMarks) {
        if (auto* o = h.get()) o->setActive(state_ == LevelNodeState::Locked);
    }
    if (auto* o = playButton.get()) {
        // Assigned in both directions, so a button marked as main in the scene loses that unless
        // its level is the reached one.
        if (auto* b = o->getComponent<eng::Button>()) b->main = state_ == LevelNodeState::Reached;
    }
}
