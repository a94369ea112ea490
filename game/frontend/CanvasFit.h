#pragma once
// Keeps a canvas that is laid out for a portrait reference screen whole on any window: on screens
// at least as tall as the reference (phones, portrait windows) the canvas follows the screen's
// width, as designed; on wider ones (a landscape window, full screen on a desktop monitor) it
// follows the height, so nothing falls off the top or bottom. Set on the canvas's scaler; looks
// again whenever the screen changes size.
#include "engine/core.h"

namespace eng {
class CanvasScaler;
}

class CanvasFit : public eng::Component {
public:
    eng::Ref<eng::CanvasScaler> scaler;

    void onSceneStart() override;
    void onFrame() override;

    // The scaler's width-or-height match for a screen of w x h pixels and a reference of
    // refW x refH: 0 (follow the width) unless the screen is wider than the reference's aspect.
    static float matchFor(float w, float h, float refW, float refH);

private:
    void fit();

    unsigned seenChange_ = 0;
    bool fitted_ = false;
};
