/*
 * Reads an easing curve from scene JSON and turns one back into text. The reader takes a bare list
 * of keys or an object holding that list, has a helper parse each entry into a scratch list, and
 * hands the list to the curve only when all of it has parsed. Indexes and key names go into nested
 * scopes on the load context, which are open while a failure inside them is raised.
 */
#include "engine/render/EasingCurveField.h"

#include "engine/scene/FieldCodec.h"
#include "engine/scene/Json.h"

#include <cmath>

namespace eng {

namespace {

bool readNumber(const Json& v, float& out, LoadContext& ctx) {
    return readFiniteFloat(v, out, ctx);
}

// On failure the key may be half written; the caller then drops its whole list, so no partial key
// gets into a curve.
bool readKey(const Json& v, CurveKey& key, LoadContext& ctx) {
    if (v.is_array()) {
        if (v.size() != 2 && v.size() != 4) {
            return ctx.fail("a key is [time, value] or [time, value, inTangent, outTangent]");
        }
        // The size check above limits the entry to 2 or 4 numbers, so the loop stays inside these
        // four.
        float f[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < v.size(); ++i) {
            LoadContext::Scope s(ctx, i);
            if (!readNumber(v[i], f[i], ctx)) return false;
        }
        // With two numbers both tangents stay unset, and the curve works out a smooth slope. That
        // differs from writing zeros: [1, 5] gets a computed slope, [1, 5, 0, 0] is flat at the
        // key.
        key = CurveKey(f[0], f[1]);
        if (v.size() == 4) {
            key.inTangent = f[2];
            key.outTangent = f[3];
        }
        return true;
    }
    if (v.is_object()) {
        bool haveTime = false, haveValue = false;
        for (auto it = v.begin(); it != v.end(); ++it) {
            LoadContext::Scope s(ctx, it.key());
            float f = 0;
            // Tested before the number is read, so a misspelt name is reported as such, whatever
            // its value holds.
            if (it.key() != "time" && it.key() != "value" && it.key() != "inTangent" && it.key() != "outTangent") {
                return ctx.fail("unknown key (expected time, value, inTangent, outTangent)");
            }
            if (!readNumber(it.value(), f, ctx)) return false;
            if (it.key() == "time") {
                key.time = f;
                haveTime = true;
            } else if (it.key() == "value") {
                key.value = f;
                haveValue = true;
            } else if (it.key() == "inTangent") {
                key.inTangent = f;
            } else {
                key.outTangent = f;
            }
        }
        // Both fields default to 0, so without these flags a forgotten time would quietly become a
        // key at 0.
        if (!haveTime || !haveValue) return ctx.fail("a key needs a time and a value");
        return true;
    }
    return ctx.fail("a key is [time, value] or [time, value, inTangent, outTangent]");
}

}  // namespace

bool FieldCodec<EasingCurve>::read(SceneValue view, EasingCurve& out, LoadContext& ctx) {
    const Json& v = json(view);
    const Json* keys = &v;
    // Declared out here so that, for the object form, the "keys" scope lasts until the function
    // returns and encloses the scope of each list entry.
    std::optional<LoadContext::Scope> scope;
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it.key() != "keys") {
                LoadContext::Scope s(ctx, it.key());
                return ctx.fail("unknown key (expected keys)");
            }
        }
        // An empty object passes the loop above without a complaint and is caught here, before the
        // lookup.
        if (!v.contains("keys")) return ctx.fail("a curve needs its keys");
        keys = &v["keys"];
        scope.emplace(ctx, std::string("keys"));
    }
    if (!keys->is_array()) return ctx.fail("expected a list of curve keys");
    // An empty list is accepted and gives an empty curve, which evaluates to 0.
    std::vector<CurveKey> list(keys->size());
    for (size_t i = 0; i < keys->size(); ++i) {
        LoadContext::Scope s(ctx, i);
        if (!readKey((*keys)[i], list[i], ctx)) return false;
        // Equal times pass, so 0, 1, 1 is fine, while 0, 2, 1 fails at index 2. The curve would
        // sort the keys itself; a list out of order is refused here instead.
        if (i > 0 && list[i].time < list[i - 1].time) return ctx.fail("key times must not decrease");
    }
    out.setKeys(std::move(list));
    return true;
}

std::string FieldCodec<EasingCurve>::typeName() {
    return "curve: list of keys [time, value] or [time, value, inTangent, outTangent]";
}

std::string FieldCodec<EasingCurve>::show(const EasingCurve& v) {
    std::string s = "[";
    for (const CurveKey& k : v.keys()) {
        s += (s.size() > 1 ? ", [" : "[") + showNumber(k.time) + ", " + showNumber(k.value);
        // Scene data gives both tangents or neither; a key made in code with one uses it for both.
        if (k.inTangent || k.outTangent) {
            // The condition above guarantees one of the two is set, so the fallback never reads an
            // empty optional.
            const float in = k.inTangent ? *k.inTangent : *k.outTangent;
            const float out = k.outTangent ? *k.outTangent : *k.inTangent;
            s += ", " + showNumber(in) + ", " + showNumber(out);
        }
        s += "]";
    }
    return s + "]";
}

}  // namespace eng
