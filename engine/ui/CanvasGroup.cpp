/*
 * Folds canvas group settings from the root of the tree down to one object, so that a parent's
 * limits reach everything below it.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/scene/FieldCodec.h"

namespace eng {

ENG_REGISTER_COMPONENT(CanvasGroup, [](auto& t) {
    t.field("alpha", &CanvasGroup::alpha);
    t.field("interactable", &CanvasGroup::interactable);
    t.field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
});

CanvasGroup::Effect CanvasGroup::combine(Effect e, const SceneObject& object) {
    for (size_t i = 0; i < object.componentCount(); ++i) {
        auto* g = dynamic_cast<const CanvasGroup*>(object.component(i));
        if (!g || !g->enabled()) continue;
        // Clamped before multiplying, so an alpha of 3 counts as 1; two nested groups at 0.5 give
        // 0.25.
        e.alpha *= clamp01(g->alpha);
        e.interactable = e.interactable && g->interactable;
        e.blocksRaycasts = e.blocksRaycasts && g->blocksRaycasts;
    }
    return e;
}

CanvasGroup::Effect CanvasGroup::effectOn(const SceneObject& object) {
    Effect inherited;
    // Parents come first; the topmost object starts from the defaults, fully opaque and
    // interactive.
    if (const SceneObject* p = object.parent()) inherited = effectOn(*p);
    return combine(inherited, object);
}

}  // namespace eng
