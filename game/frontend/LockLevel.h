#pragma once
// One level of the level map: when it starts (the first time the map is open) it hides the
// level's button if the level is beyond the saved "ReachedLevel". The level's number is read
// from its label.
#include "engine/core.h"

namespace eng {
class Text;
}

class LockLevel : public eng::Component {
public:
    eng::ObjectHandle levelButton;
    eng::Ref<eng::Text> level;

    void onSceneStart() override;

    int reachedLevel() const { return m_reachedLevel; }

private:
    int m_reachedLevel = 1;
};
