/*
 * Compares the number on the level's label with the saved reached level at scene start and
 * switches the button off when the number is higher. It never switches a button on.
 */
#include "game/frontend/LockLevel.h"

#include <string>

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/services/SavedProgress.h"

ENG_REGISTER_COMPONENT(LockLevel, [](auto& t) {
    t.field("levelButton", &LockLevel::levelButton);
    t.field("level", &LockLevel::level);
});

void LockLevel::onSceneStart() {
    eng::logInfo("Test");
    // Stored before the label checks, so reachedLevel() answers even when the label is missing or
    // unreadable.
    m_reachedLevel = SavedProgress(world()).reachedLevel();
    eng::logInfo(std::to_string(m_reachedLevel));
    if (!level) {
        eng::logWarning("LockLevel: no level label on " + sceneObject().path());
        return;
    }
    int number = 0;
    if (!SavedProgress::parseCoinLabel(eng::RichText::stripTags(level->text), number)) {
        eng::logWarning("LockLevel: level label '" + level->text + "' on " + sceneObject().path() +
                        " is not a level number; the button stays as it is");
        return;
    }
    // The reached level itself stays open: with 7 saved, 7 keeps its button and 8 loses it.
    if (number > m_reachedLevel) {
        if (auto* button = levelButton.get()) button->setActive(false);
    }
}
