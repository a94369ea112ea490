#pragma once
// Marks one node of the level map by the saved "ReachedLevel", read when the node first shows:
// the reached level (the one to play next) shows its `reachedMarks`, the levels below it their
// `wonMarks`; a locked level shows neither, only its `lockedMarks` (the grey node that answers a
// tap), which the other two states hide. Hiding the level's button is LockLevel's. The level's number is read
// from the node's label, as the lock reads it.
#include <vector>

#include "engine/core.h"

namespace eng {
class Text;
}

enum class LevelNodeState { Locked, Reached, Won };

class LevelNodeMark : public eng::Component {
public:
    eng::Ref<eng::Text> level;
    std::vector<eng::ObjectHandle> reachedMarks;
    std::vector<eng::ObjectHandle> wonMarks;
    std::vector<eng::ObjectHandle> lockedMarks;
    // The level's button: on the reached level it becomes the map's main button, the one Space,
    // Enter or a pad's A press.
    eng::ObjectHandle playButton;

    void onSceneStart() override;

    static LevelNodeState stateOf(int level, int reachedLevel);
    LevelNodeState state() const { return state_; }

private:
    LevelNodeState state_ = LevelNodeState::Locked;
};
