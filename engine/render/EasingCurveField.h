#pragma once
// Scene-file reader for EasingCurve fields: [[t, v], [t, v, in, out], ...] or {"keys": [...]}.
#include "engine/render/EasingCurve.h"
#include "engine/scene/Reflect.h"

namespace eng {

template <>
struct FieldCodec<EasingCurve> {
    static bool read(SceneValue v, EasingCurve& out, LoadContext& ctx);
    static std::string typeName();
    static std::string show(const EasingCurve& v);
};

}  // namespace eng
