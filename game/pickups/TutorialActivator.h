#pragma once
// A tutorial prompt: anything entering the trigger shows tutorialText and pauses the run. From
// the level's first frame on, the first frame with a touch (or the primary mouse button held)
// hides the prompt, resumes the run and switches the activator off for good, whether or not
// the prompt was ever shown.
#include "engine/core.h"

namespace eng {
class Text;
}

class TutorialActivator : public eng::Component {
public:
    eng::Ref<eng::Text> tutorialText;
    eng::Vec2 touchPosition;  // kept with the component; unused

    void onFrame() override;
    void onTriggerEnter(eng::Collider& other) override;

private:
    void showPrompt(bool shown);
};
