/*
 * Counts trigger entries and shows each one through whichever outputs the scene has set up; the
 * fields are registered by name, while the count starts at zero.
 */
#include "app/DemoTrigger.h"

#include <string>

#include "engine/audio.h"
#include "engine/core.h"
#include "engine/physics.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace app {

using eng::Ref;
ENG_REGISTER_COMPONENT(DemoTrigger, [](auto& t) {
    t.field("label", &DemoTrigger::label);
    t.field("slider", &DemoTrigger::slider);
    t.field("burst", &DemoTrigger::burst);
});

void DemoTrigger::onTriggerEnter(eng::Collider& other) {
    ++hits;
    eng::logInfo("demo trigger: '" + other.sceneObject().name + "' entered (" + std::to_string(hits) + ")");
    // Each output is optional: a missing one is skipped and the hit still counts.
    if (auto* sound = getComponent<eng::AudioSource>()) sound->play();
    if (burst) eng::instantiate(world(), burst, other.transform().position());
    if (label) label->text = "Hits: " + std::to_string(hits);
    // Wraps within 0 to 10: hit 10 gives 10, hit 11 gives 0.
    if (slider) slider->value = static_cast<float>(hits % 11);
}

}  // namespace app
