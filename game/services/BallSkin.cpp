#include "game/services/BallSkin.h"

#include "engine/render/SpriteRefField.h"
#include "engine/scene/FieldCodec.h"

ENG_REGISTER_STRUCT(BallSkin, [](auto& t) {
    t.field("BallName", &BallSkin::BallName);
    t.field("BallImage", &BallSkin::BallImage);
    t.field("BallSpecialCapabilities", &BallSkin::BallSpecialCapabilities);
    t.field("BallDescription", &BallSkin::BallDescription);
    t.field("CoinPrice", &BallSkin::CoinPrice);
});
