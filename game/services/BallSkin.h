#pragma once
// The record of one ball skin, filled in the scene. BallName is also the skin's ownership key in
// the preference store and the name by which the run recognises a scoring ability.
#include <string>

#include "engine/render.h"

struct BallSkin {
    std::string BallName;
    eng::SpriteRef BallImage;
    std::string BallSpecialCapabilities;
    std::string BallDescription;
    float CoinPrice = 0.0f;  // 0: not sold for coins
};
