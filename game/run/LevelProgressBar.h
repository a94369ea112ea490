#pragma once
// The HUD's bar of how far down the shaft the ball has come: empty at the start of the level,
// full once the ball reaches the finish platform. It compares the ball's height with the finish
// platform's: the platform rises with the scrolling world and the ball falls, and both close
// the distance between them. The bar never goes back (a bounce or a ride on a rising platform
// does not empty it), and it is full once the level is won.
//
// An optional marker (a small picture of the ball) is moved along the bar to the fill's end; it
// takes the ball's own picture (the selected skin) on the first frame.
#include "engine/core.h"

namespace eng {
class RectTransform;
class Slider;
class SpriteRenderer;
}  // namespace eng

class LevelProgressBar : public eng::Component {
public:
    eng::Ref<eng::Slider> bar;
    // The ball, and the finish platform whose height is the end of the bar.
    eng::ObjectHandle player;
    eng::ObjectHandle finish;
    // Rides the bar at the fill's end; anchored inside the bar, its anchors are moved.
    eng::Ref<eng::RectTransform> marker;
    // The ball's sprite renderer, whose picture the marker copies.
    eng::Ref<eng::SpriteRenderer> ballSprite;

    void onSceneStart() override;
    void onFrame() override;

    // How far the ball has come, 0..1, given the height difference between ball and finish at
    // the start and now. A start at or below the finish counts as already there.
    static float progressBetween(float startGap, float gap);

    float progress() const { return progress_; }

private:
    bool readGap(float& gap) const;
    void show();

    float startGap_ = 0.0f;
    bool measuring_ = false;
    float progress_ = 0.0f;
    bool markerDressed_ = false;
};
