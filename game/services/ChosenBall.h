#pragma once
// Holds a copy of the selected skin for the whole process: the run reads its name (scoring
// abilities) and image (the ball), the workshop overwrites it. The first holder created takes
// `instance` and survives scene loads; copies brought by later loads of the menu scene remove
// themselves at once.
#include "engine/core.h"
#include "game/services/BallSkin.h"

class ChosenBall : public eng::Component {
public:
    static eng::Instance<ChosenBall> instance;

    BallSkin ballSkin;

    void onCreate() override;

    // What the workshop copies in: name, image, capabilities and description (the price stays).
    void copySelection(const BallSkin& skin);
};
