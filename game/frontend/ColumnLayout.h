#pragma once
// Stacks the shown ones of `items` top to bottom, `spacing` canvas units apart, the whole
// column centred on the parent's middle, and sizes `panel` to hold them with `padding` all
// round. A hidden item leaves no gap: the defeat screen closes up where the revive button was
// once the revive is spent. Items keep their x and size; only their y is set.
#include <vector>

#include "engine/core.h"

class ColumnLayout : public eng::Component {
public:
    std::vector<eng::ObjectHandle> items;
    float spacing = 30.0f;
    eng::ObjectHandle panel;
    float padding = 50.0f;

    void onEnable() override { layOut(); }
    void onFrame() override { layOut(); }
    void layOut();
};
