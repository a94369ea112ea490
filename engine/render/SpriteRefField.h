#pragma once
// Scene-file reader for SpriteRef fields: "sprites/balls/ball_normal.svg" (under the asset
// folder), null, or {"path": "...", "border": [left, bottom, right, top]}. A missing or
// unreadable image is refused with the path in the message.
#include "engine/render/SpriteRef.h"
#include "engine/scene/Reflect.h"

namespace eng {

template <>
struct FieldCodec<SpriteRef> {
    static bool read(SceneValue v, SpriteRef& out, LoadContext& ctx);
    static std::string typeName();
    static std::string show(const SpriteRef& v);
};

}  // namespace eng
