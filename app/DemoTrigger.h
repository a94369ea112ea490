#pragma once
// The engine demo's trigger: logs what enters it, plays its sound, bursts its particles and
// counts the hits on a label and a slider, so one window shows the engine's pieces at work.
#include "engine/core.h"
#include "engine/scene.h"

namespace eng {
class AudioSource;
class Slider;
class Text;
}  // namespace eng

namespace app {

class DemoTrigger : public eng::Component {
public:
    eng::Ref<eng::Text> label;
    eng::Ref<eng::Slider> slider;
    eng::TemplateRef burst;
    int hits = 0;

    void onTriggerEnter(eng::Collider& other) override;
};

}  // namespace app
