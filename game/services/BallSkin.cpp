/*
 * Registers the five fields of a skin record by name, so that the scene's skin catalogue can be
 * filled from data.
 */
#include "game/services/BallSkin.h"

#include "engine/reflect.h"
#include "engine/render.h"
#include "engine/scene.h"

ENG_REGISTER_STRUCT(BallSkin, [](auto& t) {
    t.field("BallName", &BallSkin::BallName);
    t.field("BallImage", &BallSkin::BallImage);
    t.field("BallSpecialCapabilities", &BallSkin::BallSpecialCapabilities);
    t.field("BallDescription", &BallSkin::BallDescription);
    t.field("CoinPrice", &BallSkin::CoinPrice);
});
