/*
 * Turns scene values into typed fields, and fields and types back into text for the component
 * reference. readFields matches an object's keys to registered fields and calls each field's
 * reader. The readers here check kind and range, report through ctx.fail, and their false stops
 * the read. An object path is only queued on the context, since its object may not exist yet. The
 * text half takes type and member names from the registry, with fallbacks for types that are not
 * registered.
 */
#include "engine/scene/FieldCodec.h"

#include <cxxabi.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/scene/Json.h"

namespace eng {

// object must point at an instance of the type info describes, since the void pointer carries no
// type. Only keys present in the file are written; other fields keep their values, and a failure
// part-way leaves the earlier fields set.
bool readFields(const TypeInfo& info, void* object, SceneValue view, LoadContext& ctx) {
    const Json& value = json(view);
    if (!value.is_object()) return ctx.fail("expected an object with the fields of " + info.name);
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        // "type" is passed over before the field lookup, so a registered field of that name is not
        // set from here.
        if (key == "type") continue;
        const FieldInfo* f = info.field(key);
        // A "comment" key is a note for whoever edits the file, unless the type has such a field.
        if (!f && key == "comment") continue;
        LoadContext::Scope s(ctx, key);
        // Components may start switched off ("enabled": false); it is not a field of theirs.
        if (!f && key == "enabled" && info.addTo) {
            if (!it.value().is_boolean()) return ctx.fail("expected true or false");
            // A type with addTo is taken to be a component, which is what the cast from void
            // relies on.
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
    // The test is made on the double, because converting a value outside float's range is
    // undefined in C++.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        return ctx.fail("the number " + v.dump() + where + " is too large (at most 3.4e38 either way)");
    }
    out = static_cast<float>(d);
    return true;
}

// out needs room for maxCount numbers. Places past the end of the list are left alone, so callers
// preset them as defaults, and they pass a temporary array because a bad number can follow good
// ones already written.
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
    // A number written with a fraction part, even 2.0, is not an integer to the library and is
    // refused.
    if (!v.is_number_integer()) return ctx.fail("expected a whole number");
    // Above the signed range the library would wrap the number round to a negative one.
    if (v.is_number_unsigned() && v.get<unsigned long long>() > INT32_MAX) {
        return ctx.fail("number out of range");
    }
    // The unsigned test had to come first: 18446744073709551615 would turn into -1 here and pass
    // the range test.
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
    // Read again from the data, not taken from f, which would turn 0.1 into about 0.10000000149.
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
    // A two-number list leaves z at this 0, not at the field's earlier value.
    float f[3] = {0, 0, 0};
    if (!readFloats(json(view), f, 2, 3, ctx)) return false;
    out = {f[0], f[1], f[2]};
    return true;
}

bool FieldCodec<Color>::read(SceneValue view, Color& out, LoadContext& ctx) {
    const Json& v = json(view);
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        // Seven characters are '#' and six digits; nine add two more for alpha.
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return ctx.fail("expected a colour like \"#RRGGBB\"");
        char* end = nullptr;
        unsigned long n = std::strtoul(s.c_str() + 1, &end, 16);
        // strtoul stops at the first character that is no hex digit, so "#12G456" ends at the G
        // and is refused.
        if (*end != '\0') return ctx.fail("expected a colour like \"#RRGGBB\"");
        if (s.size() == 7) {
            out = Color::hex(static_cast<unsigned>(n));
        } else {
            // The lowest byte is alpha and the rest is the colour: "#FF000080" gives FF0000 and
            // 128 / 255, about 0.5.
            out = Color::hex(static_cast<unsigned>(n >> 8), static_cast<float>(n & 0xff) / 255.0f);
        }
        return true;
    }
    // Alpha starts at 1, so a list of three numbers is opaque.
    float f[4] = {1, 1, 1, 1};
    if (!readFloats(v, f, 3, 4, ctx)) return false;
    out = {f[0], f[1], f[2], f[3]};
    return true;
}

bool FieldCodec<ObjectHandle>::read(SceneValue view, ObjectHandle& out, LoadContext& ctx) {
    const Json& v = json(view);
    if (v.is_null()) {
        out.reset();
        // The same field may have been read before with a path whose fix-up still waits; this
        // tells the context that null now stands in its place.
        ctx.supersede(&out);
        return true;
    }
    if (!v.is_string()) return ctx.fail("expected an object path or null");
    std::string path = v.get<std::string>();
    ObjectHandle* target = &out;
    // The path is captured by value because the local is gone when the fix-up runs. The field is
    // captured by address, so it must not move or be destroyed before then.
    ctx.defer(target, [path, target](LoadContext& c) {
        SceneObject* o = c.resolveObject(path);
        if (!o) return c.fail("no object at '" + path + "'");
        *target = o->handle();
        return true;
    });
    return true;
}

// What the reference writes. Every form reads back through the codec above it as the same value.

namespace {

// The browser build's library has no floating-point to_chars: printf's round-trip precision.
template <class F>
std::string shortestText(F v, [[maybe_unused]] int roundTripDigits) {
    // The longest double, such as -2.2250738585072014e-308, takes 24 characters.
    char buf[32];
#if defined(__cpp_lib_to_chars)
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so the end has to come from r.ptr.
    return std::string(buf, r.ptr);
#else
    std::snprintf(buf, sizeof buf, "%.*g", roundTripDigits, static_cast<double>(v));
    return buf;
#endif
}

}  // namespace

// 17 significant digits bring any double back unchanged, and 9 do so for a float. The float
// overload matters: 0.1f widened to double would show as 0.10000000149011612.
std::string showNumber(double v) { return shortestText(v, 17); }
std::string showNumber(float v) { return shortestText(v, 9); }

std::string showString(const std::string& s) { return Json(s).dump(); }

std::string enumTypeName(std::type_index type) {
    const auto* members = TypeRegistry::global().enumMembers(type);
    if (!members) return "enumeration (not registered)";
    std::vector<std::pair<int, std::string>> byValue;
    // Pairs are turned round to sort by value, then by name where values are equal: High = 2 and
    // Low = 0 are listed as "Low", "High".
    for (const auto& [n, v] : *members) byValue.emplace_back(v, n);
    std::sort(byValue.begin(), byValue.end());
    std::string s;
    for (const auto& [v, n] : byValue) s += (s.empty() ? "one of " : ", ") + showString(n);
    return s;
}

std::string showEnum(std::type_index type, int value) {
    if (const auto* members = TypeRegistry::global().enumMembers(type)) {
        for (const auto& [n, v] : *members) {
            if (v == value) return showString(n);
        }
    }
    // A value between the named members is written as a bare number, which the enumeration codec
    // also reads.
    return std::to_string(value);
}

namespace {

// A C++ type's name without its namespace, for types the registry does not name.
std::string plainTypeName(std::type_index type) {
    int status = 0;
    char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string n = (status == 0 && d) ? d : type.name();
    // The demangler allocates its result with malloc, so it is freed here; on failure d is null,
    // which free accepts.
    std::free(d);
    // Cuts through the last "::", so eng::Graphic becomes Graphic.
    if (size_t at = n.rfind("::"); at != std::string::npos) n.erase(0, at + 2);
    return n;
}

}  // namespace

std::string structTypeName(std::type_index type) {
    if (const TypeInfo* info = TypeRegistry::global().structByType(type)) return "record " + info->name;
    return "record " + plainTypeName(type) + " (not registered)";
}

std::string referenceTypeName(std::type_index component) {
    // A base class (Graphic) is not registered itself; the objects carry one of its kinds.
    const TypeInfo* info = TypeRegistry::global().componentByType(component);
    const std::string n = info ? info->name : plainTypeName(component);
    // front() needs a non-empty name, hence the first test. Only capitals count as vowels: Image
    // gets "an", Button gets "a".
    const bool vowel = !n.empty() && std::string("AEIOU").find(n.front()) != std::string::npos;
    return std::string("path of an object with ") + (vowel ? "an " : "a ") + n;
}

// v must point at an instance of type, because each field's show is handed that same base address.
// Fields appear in registration list order, and an unregistered type gives "{}".
std::string showStruct(std::type_index type, const void* v) {
    const TypeInfo* info = TypeRegistry::global().structByType(type);
    if (!info) return "{}";
    std::string s;
    for (const auto& f : info->fields) s += (s.empty() ? "" : ", ") + showString(f.name) + ": " + f.show(v);
    return "{" + s + "}";
}

std::string FieldCodec<bool>::typeName() { return "true or false"; }
std::string FieldCodec<bool>::show(bool v) { return v ? "true" : "false"; }
std::string FieldCodec<int>::typeName() { return "whole number"; }
std::string FieldCodec<int>::show(int v) { return std::to_string(v); }
std::string FieldCodec<float>::typeName() { return "number"; }
std::string FieldCodec<float>::show(float v) { return showNumber(v); }
std::string FieldCodec<double>::typeName() { return "number"; }
std::string FieldCodec<double>::show(double v) { return showNumber(v); }
std::string FieldCodec<std::string>::typeName() { return "text"; }
std::string FieldCodec<std::string>::show(const std::string& v) { return showString(v); }
std::string FieldCodec<Vec2>::typeName() { return "[x, y]"; }
std::string FieldCodec<Vec2>::show(const Vec2& v) { return "[" + showNumber(v.x) + ", " + showNumber(v.y) + "]"; }
std::string FieldCodec<Vec3>::typeName() { return "[x, y, z] (z may be left out)"; }
std::string FieldCodec<Vec3>::show(const Vec3& v) {
    return "[" + showNumber(v.x) + ", " + showNumber(v.y) + ", " + showNumber(v.z) + "]";
}
std::string FieldCodec<Color>::typeName() { return "colour: [r, g, b, a] from 0 to 1 (a may be left out), or \"#RRGGBB\""; }
std::string FieldCodec<Color>::show(const Color& c) {
    return "[" + showNumber(c.r) + ", " + showNumber(c.g) + ", " + showNumber(c.b) + ", " + showNumber(c.a) + "]";
}
std::string FieldCodec<ObjectHandle>::typeName() { return "object path"; }
// A default is none; a handle set in code points at an object the reference cannot name.
std::string FieldCodec<ObjectHandle>::show(const ObjectHandle& v) { return v ? "(an object)" : "null"; }

}  // namespace eng
