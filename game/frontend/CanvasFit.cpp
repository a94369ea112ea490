/*
 * Picks which screen axis a canvas scaler follows, at scene start and again when the screen's
 * change count moves. Until a fit has found both screen and scaler, each frame tries again.
 */
#include "game/frontend/CanvasFit.h"

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"

ENG_REGISTER_COMPONENT(CanvasFit, [](auto& t) { t.field("scaler", &CanvasFit::scaler); });

float CanvasFit::matchFor(float w, float h, float refW, float refH) {
    if (!(w > 0.0f && h > 0.0f && refW > 0.0f && refH > 0.0f)) return 0.0f;
    // Cross-multiplied aspect comparison: 1920x1080 against 1080x1920 gives 3686400 > 1166400, so
    // 1; equal aspects give 0.
    return w * refH > h * refW ? 1.0f : 0.0f;
}

void CanvasFit::onSceneStart() { fit(); }

void CanvasFit::onFrame() {
    const auto* screen = world().service<eng::Screen>();
    if (screen && (!fitted_ || screen->changeCount != seenChange_)) fit();
}

void CanvasFit::fit() {
    const auto* screen = world().service<eng::Screen>();
    eng::CanvasScaler* s = scaler.get();
    if (!screen || !s) return;
    fitted_ = true;
    seenChange_ = screen->changeCount;
    s->matchWidthOrHeight =
        matchFor(static_cast<float>(screen->width), static_cast<float>(screen->height),
                 s->referenceResolution.x, s->referenceResolution.y);
}
