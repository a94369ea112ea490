#include "engine/scene/FieldCodec.h"

#include <cmath>
#include <limits>

#include <cstdlib>

#include "engine/scene/Json.h"

namespace eng {

bool readFields(const TypeInfo& info, void* object, SceneValue view, LoadContext& ctx) {
    const Json& value = json(view);
    if (!value.is_object()) return ctx.fail("expected an object with the fields of " + info.name);
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        if (key == "type") continue;
        const FieldInfo* f = info.field(key);
        // A "comment" key is a note for whoever edits the file, unless the type has such a field.
        if (!f && key == "comment") continue;
        LoadContext::Scope s(ctx, key);
        // Components may start switched off ("enabled": false); it is not a field of theirs.
        if (!f && key == "enabled" && info.addTo) {
            if (!it.value().is_boolean()) return ctx.fail("expected true or false");
            static_cast<Component*>(object)->setEnabled(it.value().get<bool>());
            continue;
        }
        if (!f) return ctx.fail(info.name + " has no field '" + key + "'");
        if (!f->read(object, it.value(), ctx)) return false;
    }
    return true;
}

bool readFiniteFloat(SceneValue view, float& out, LoadContext& ctx, const std::string& where) {
    const Json& v = json(view);
    if (!v.is_number()) return ctx.fail("expected a number" + where);
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        return ctx.fail("the number " + v.dump() + where + " is too large (at most 3.4e38 either way)");
    }
    out = static_cast<float>(d);
    return true;
}

bool readFloats(const Json& v, float* out, size_t minCount, size_t maxCount, LoadContext& ctx) {
    if (!v.is_array() || v.size() < minCount || v.size() > maxCount) {
        return ctx.fail("expected a list of " + std::to_string(minCount) +
                        (maxCount != minCount ? " or " + std::to_string(maxCount) : std::string()) + " numbers");
    }
    for (size_t i = 0; i < v.size(); ++i) {
        if (!readFiniteFloat(v[i], out[i], ctx, " at index " + std::to_string(i))) return false;
    }
    return true;
}

bool FieldCodec<bool>::read(SceneValue view, bool& out, LoadContext& ctx) {
    const Json& v = json(view);
    if (!v.is_boolean()) return ctx.fail("expected true or false");
    out = v.get<bool>();
    return true;
}

bool FieldCodec<int>::read(SceneValue view, int& out, LoadContext& ctx) {
    const Json& v = json(view);
    if (!v.is_number_integer()) return ctx.fail("expected a whole number");
    // Above the signed range the library would wrap the number round to a negative one.
    if (v.is_number_unsigned() && v.get<unsigned long long>() > INT32_MAX) {
        return ctx.fail("number out of range");
    }
    const auto n = v.get<long long>();
    if (n < INT32_MIN || n > INT32_MAX) return ctx.fail("number out of range");
    out = static_cast<int>(n);
    return true;
}

bool FieldCodec<float>::read(SceneValue view, float& out, LoadContext& ctx) {
    return readFiniteFloat(view, out, ctx);
}

bool FieldCodec<double>::read(SceneValue view, double& out, LoadContext& ctx) {
    // Held to a float's range too: every double field ends up in float arithmetic.
    float f = 0.0f;
    if (!readFiniteFloat(view, f, ctx)) return false;
    out = json(view).get<double>();
    return true;
}

bool FieldCodec<std::string>::read(SceneValue view, std::string& out, LoadContext& ctx) {
    const Json& v = json(view);
    if (!v.is_string()) return ctx.fail("expected a string");
    out = v.get<std::string>();
    return true;
}

bool FieldCodec<Vec2>::read(SceneValue view, Vec2& out, LoadContext& ctx) {
    float f[2] = {0, 0};
    if (!readFloats(json(view), f, 2, 2, ctx)) return false;
    out = {f[0], f[1]};
    return true;
}

bool FieldCodec<Vec3>::read(SceneValue view, Vec3& out, LoadContext& ctx) {
    float f[3] = {0, 0, 0};
    if (!readFloats(json(view), f, 2, 3, ctx)) return false;
    out = {f[0], f[1], f[2]};
    return true;
}

bool FieldCodec<Color>::read(SceneValue view, Color& out, LoadContext& ctx) {
    const Json& v = json(view);
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return ctx.fail("expected a colour like \"#RRGGBB\"");
        char* end = nullptr;
        unsigned long n = std::strtoul(s.c_str() + 1, &end, 16);
        if (*end != '\0') return ctx.fail("expected a colour like \"#RRGGBB\"");
        if (s.size() == 7) {
            out = Color::hex(static_cast<unsigned>(n));
        } else {
            out = Color::hex(static_cast<unsigned>(n >> 8), static_cast<float>(n & 0xff) / 255.0f);
        }
        return true;
    }
    float f[4] = {1, 1, 1, 1};
    if (!readFloats(v, f, 3, 4, ctx)) return false;
    out = {f[0], f[1], f[2], f[3]};
    return true;
}

bool FieldCodec<ObjectHandle>::read(SceneValue view, ObjectHandle& out, LoadContext& ctx) {
    const Json& v = json(view);
    if (v.is_null()) {
        out.reset();
        ctx.supersede(&out);
        return true;
    }
    if (!v.is_string()) return ctx.fail("expected an object path or null");
    std::string path = v.get<std::string>();
    ObjectHandle* target = &out;
    ctx.defer(target, [path, target](LoadContext& c) {
        SceneObject* o = c.resolveObject(path);
        if (!o) return c.fail("no object at '" + path + "'");
        *target = o->handle();
        return true;
    });
    return true;
}

}  // namespace eng
