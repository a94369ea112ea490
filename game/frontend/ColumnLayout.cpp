/*
 * Places a column in two passes: the first sums the heights of the shown items, the second walks
 * down from half that total. Both passes use the same test for a shown item, so the total matches
 * what gets placed.
 */
#include "game/frontend/ColumnLayout.h"

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/ui.h"

ENG_REGISTER_COMPONENT(ColumnLayout, [](auto& t) {
    t.field("items", &ColumnLayout::items);
    t.field("spacing", &ColumnLayout::spacing);
    t.field("panel", &ColumnLayout::panel);
    t.field("padding", &ColumnLayout::padding);
});

namespace {

eng::RectTransform* shownRect(const eng::ObjectHandle& h) {
    eng::SceneObject* o = h.get();
    return o && o->activeSelf() ? o->getComponent<eng::RectTransform>() : nullptr;
}

}  // namespace

void ColumnLayout::layOut() {
    float total = 0.0f;
    int shown = 0;
    for (const auto& item : items) {
        if (eng::RectTransform* r = shownRect(item)) {
            total += r->sizeDelta.y;
            ++shown;
        }
    }
    if (shown == 0) return;
    // Gaps lie only between items. Heights 100 and 60 with spacing 30 total 190, so top starts at
    // 95; with middle pivots the items land at y 45 and -65.
    total += spacing * static_cast<float>(shown - 1);
    float top = total * 0.5f;
    for (const auto& item : items) {
        eng::RectTransform* r = shownRect(item);
        if (!r) continue;
        // The pivot's height above the rect's bottom, so any pivot lands the same.
        r->anchoredPosition.y = top - r->sizeDelta.y * (1.0f - r->pivot.y);
        top -= r->sizeDelta.y + spacing;
    }
    if (eng::SceneObject* p = panel.get()) {
        if (auto* r = p->getComponent<eng::RectTransform>()) {
            r->sizeDelta.y = total + 2.0f * padding;
            r->anchoredPosition.y = 0.0f;
        }
    }
}
