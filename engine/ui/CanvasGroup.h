#pragma once
// Fades and gates a whole UI subtree: `alpha` multiplies the alpha of everything drawn below
// (groups nest by multiplying), `blocksRaycasts` false lets the pointer pass through the
// subtree, `interactable` false makes its buttons ignore presses. A subtree whose alpha is 0
// does not take the pointer either.
//
// Scene JSON: {"type": "CanvasGroup", "alpha": 1, "interactable": true, "blocksRaycasts": true}
#include "engine/core/Component.h"

namespace eng {

class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    // The combined effect of every enabled group on the object and its parents.
    struct Effect {
        float alpha = 1.0f;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static Effect effectOn(const SceneObject& object);
    // Combines one more object's groups into an effect inherited from its parent.
    static Effect combine(Effect inherited, const SceneObject& object);
};

}  // namespace eng
