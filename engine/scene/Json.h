#pragma once
// The engine's JSON document type and the bridge from a SceneValue view back to it. Engine
// implementation files only: the JSON library stays out of every header game and app code see.
#include <nlohmann/json.hpp>

#include "engine/scene/SceneValue.h"

namespace eng {

using Json = nlohmann::json;
using JsonSax = nlohmann::json_sax<Json>;

inline const Json& json(SceneValue v) { return *static_cast<const Json*>(v.raw()); }

class LoadContext;
// A list of minCount..maxCount numbers into out (FieldCodec.cpp); false after ctx.fail().
bool readFloats(const Json& v, float* out, size_t minCount, size_t maxCount, LoadContext& ctx);

}  // namespace eng
