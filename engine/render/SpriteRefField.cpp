/*
 * Turns scene JSON into a sprite value and back into text. The string and object forms share one
 * path reader, which measures the image as it loads, so the design size comes from the file and
 * never from the JSON. Going back to text, the shortest form that holds the value is chosen.
 */
#include "engine/render/SpriteRefField.h"

#include "engine/scene/AssetRoot.h"
#include "engine/scene/FieldCodec.h"
#include "engine/scene/Json.h"

namespace eng {

namespace {

bool readPath(const Json& v, SpriteRef& out, LoadContext& ctx) {
    if (!v.is_string() || v.get<std::string>().empty()) return ctx.fail("expected a sprite path");
    std::string error;
    SpriteRef ref = SpriteRef::fromFile(ctx.assetPath(v.get<std::string>()), &error);
    if (ref.empty()) return ctx.fail(error);
    // The freshly measured ref carries no border, so the one already read is put back; without
    // this, a "border" key visited before "path" would be lost.
    const Border keep = out.border;
    out = ref;
    out.border = keep;
    return true;
}

}  // namespace

bool FieldCodec<SpriteRef>::read(SceneValue view, SpriteRef& out, LoadContext& ctx) {
    const Json& v = json(view);
    if (v.is_null()) {
        out = SpriteRef{};
        return true;
    }
    if (v.is_string()) {
        out.border = {};
        return readPath(v, out, ctx);
    }
    if (!v.is_object()) return ctx.fail("expected a sprite path, {\"path\": ..., \"border\": [...]} or null");
    // Cleared before the loop, so an object without a "border" key does not inherit the border out
    // came in with.
    out.border = {};
    for (auto it = v.begin(); it != v.end(); ++it) {
        LoadContext::Scope s(ctx, it.key());
        if (it.key() == "path") {
            if (!readPath(it.value(), out, ctx)) return false;
        } else if (it.key() == "border") {
            float b[4] = {0, 0, 0, 0};
            if (!readFloats(it.value(), b, 4, 4, ctx)) return false;
            for (float f : b) {
                if (f < 0.0f) return ctx.fail("border insets cannot be negative");
            }
            out.border = {b[0], b[1], b[2], b[3]};
        } else {
            return ctx.fail("unknown key (expected path or border)");
        }
    }
    if (out.path.empty()) return ctx.fail("a sprite needs a path");
    return true;
}

std::string FieldCodec<SpriteRef>::typeName() { return "sprite path, or {\"path\": ..., \"border\": [left, bottom, right, top]}"; }

std::string FieldCodec<SpriteRef>::show(const SpriteRef& v) {
    if (v.empty()) return "null";
    const std::string path = showString(assetRelativePath(v.path, defaultAssetRoot()));
    // A default border needs no object form, since reading a plain string resets the border
    // anyway.
    if (v.border == Border{}) return path;
    const Border& b = v.border;
    return "{\"path\": " + path + ", \"border\": [" + showNumber(b.left) + ", " + showNumber(b.bottom) + ", " +
           showNumber(b.right) + ", " + showNumber(b.top) + "]}";
}

}  // namespace eng
