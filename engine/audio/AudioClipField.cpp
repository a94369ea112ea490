/*
 * Turns a scene file's clip field into a shared clip and back into text. Reading looks the name up
 * in the process-wide ClipLibrary, so fields that give the same name normally share one clip
 * object, and showing prints the name the clip carries.
 */
#include "engine/audio/AudioClipField.h"

#include "engine/scene/FieldCodec.h"
#include "engine/scene/Json.h"

#include "engine/audio/ClipLibrary.h"

namespace eng {

bool FieldCodec<std::shared_ptr<const AudioClip>>::read(SceneValue view,
                                                        std::shared_ptr<const AudioClip>& out,
                                                        LoadContext& ctx) {
    const Json& v = json(view);
    if (v.is_null()) {
        out.reset();
        return true;
    }
    if (!v.is_string()) return ctx.fail("expected an audio clip name or null");
    std::string error;
    auto clip = ClipLibrary::global().tryFind(v.get<std::string>(), error);
    // The library's error already names the clip. out keeps its earlier value on this path.
    if (!clip) return ctx.fail(error);
    out = std::move(clip);
    return true;
}

std::string FieldCodec<std::shared_ptr<const AudioClip>>::typeName() { return "sound clip name"; }

std::string FieldCodec<std::shared_ptr<const AudioClip>>::show(const std::shared_ptr<const AudioClip>& v) {
    return v ? showString(v->name()) : "null";
}

}  // namespace eng
