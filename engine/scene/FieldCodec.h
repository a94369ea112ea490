#pragma once
// Readers for the field types that scene files may set. Each returns false after ctx.fail().
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/Reflect.h"

namespace eng {

// Reads the JSON object's keys into a registered struct or component; unknown keys are refused.
bool readFields(const TypeInfo& info, void* object, const Json& value, LoadContext& ctx);

template <>
struct FieldCodec<bool> {
    static bool read(const Json& v, bool& out, LoadContext& ctx) {
        if (!v.is_boolean()) return ctx.fail("expected true or false");
        out = v.get<bool>();
        return true;
    }
};

template <>
struct FieldCodec<int> {
    static bool read(const Json& v, int& out, LoadContext& ctx) {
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
};

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static bool read(const Json& v, F& out, LoadContext& ctx) {
        if (!v.is_number()) return ctx.fail("expected a number");
        out = v.get<F>();
        return true;
    }
};

template <>
struct FieldCodec<std::string> {
    static bool read(const Json& v, std::string& out, LoadContext& ctx) {
        if (!v.is_string()) return ctx.fail("expected a string");
        out = v.get<std::string>();
        return true;
    }
};

bool readFloats(const Json& v, float* out, size_t minCount, size_t maxCount, LoadContext& ctx);

template <>
struct FieldCodec<Vec2> {
    static bool read(const Json& v, Vec2& out, LoadContext& ctx) {
        float f[2] = {0, 0};
        if (!readFloats(v, f, 2, 2, ctx)) return false;
        out = {f[0], f[1]};
        return true;
    }
};

template <>
struct FieldCodec<Vec3> {
    static bool read(const Json& v, Vec3& out, LoadContext& ctx) {
        float f[3] = {0, 0, 0};
        if (!readFloats(v, f, 2, 3, ctx)) return false;
        out = {f[0], f[1], f[2]};
        return true;
    }
};

// Colours: "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] in 0..1.
template <>
struct FieldCodec<Color> {
    static bool read(const Json& v, Color& out, LoadContext& ctx);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static bool read(const Json& v, E& out, LoadContext& ctx) {
        const auto* members = TypeRegistry::global().enumMembers(std::type_index(typeid(E)));
        if (v.is_number_integer()) {
            // Any number in the int range: a type may have values between its named members.
            int n = 0;
            if (!FieldCodec<int>::read(v, n, ctx)) return false;
            out = static_cast<E>(n);
            return true;
        }
        if (!v.is_string() || !members) return ctx.fail("expected an enumeration member name");
        auto it = members->find(v.get<std::string>());
        if (it == members->end()) return ctx.fail("unknown enumeration member '" + v.get<std::string>() + "'");
        out = static_cast<E>(it->second);
        return true;
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static bool read(const Json& v, std::vector<T>& out, LoadContext& ctx) {
        if (!v.is_array()) return ctx.fail("expected a list");
        // The old elements may be the targets of fix-ups still to run (the list was read once
        // already): they live on until then, and the new list gets storage of its own.
        if (!out.empty()) ctx.keepUntilResolved(std::make_shared<std::vector<T>>(std::move(out)));
        out = std::vector<T>(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            LoadContext::Scope s(ctx, i);
            if (!FieldCodec<T>::read(v[i], out[i], ctx)) return false;
        }
        return true;
    }
};

// An object reference: a path string, or null for none. Resolved once every object exists.
template <>
struct FieldCodec<ObjectHandle> {
    static bool read(const Json& v, ObjectHandle& out, LoadContext& ctx);
};

template <class U>
std::string componentTypeName() {
    const TypeInfo* info = TypeRegistry::global().componentByType(std::type_index(typeid(U)));
    return info ? info->name : std::string("component of the expected type");
}

// A component reference: the path of the object that carries a T.
template <class T>
struct FieldCodec<Ref<T>> {
    static bool read(const Json& v, Ref<T>& out, LoadContext& ctx) {
        if (v.is_null()) {
            out.reset();
            ctx.supersede(&out);
            return true;
        }
        if (!v.is_string()) return ctx.fail("expected an object path or null");
        std::string path = v.get<std::string>();
        Ref<T>* target = &out;
        ctx.defer(target, [path, target](LoadContext& c) {
            SceneObject* o = c.resolveObject(path);
            if (!o) return c.fail("no object at '" + path + "'");
            T* comp = o->getComponent<T>();
            if (!comp) return c.fail("object '" + path + "' has no " + componentTypeName<T>());
            *target = Ref<T>(comp);
            return true;
        });
        return true;
    }
};

// Registered plain structs (lists of records in scene data).
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_class_v<T> && std::is_aggregate_v<T>>> {
    static bool read(const Json& v, T& out, LoadContext& ctx) {
        const TypeInfo* info = TypeRegistry::global().structByType(std::type_index(typeid(T)));
        if (!info) return ctx.fail("type is not registered for scene data");
        return readFields(*info, &out, v, ctx);
    }
};

}  // namespace eng
