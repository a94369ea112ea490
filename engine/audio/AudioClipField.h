#pragma once
// Scene files name a clip by its name ("Coin Collect"); null means no clip. Unknown or broken
// clips are refused with the reason, so the scene is not loaded half-working.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Reflect.h"

namespace eng {

template <>
struct FieldCodec<std::shared_ptr<const AudioClip>> {
    static bool read(SceneValue v, std::shared_ptr<const AudioClip>& out, LoadContext& ctx);
    static std::string typeName();
    static std::string show(const std::shared_ptr<const AudioClip>& v);
};

}  // namespace eng
