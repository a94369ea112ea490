#pragma once
// Readers for the field types that scene files may set. Each codec has three parts:
//   read(value, out, ctx)  reads scene data into a field; false after ctx.fail()
//   typeName()             what a designer writes there, for the component reference
//   show(value)            a value written as a scene file writes it, so the reference's
//                          defaults can be copied into a scene as they stand
// The codecs of plain values live in FieldCodec.cpp; the ones here are templates over the
// game's own types (enums, lists, references, registered structs) and see the file only
// through SceneValue.
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/SceneValue.h"

namespace eng {

// Reads the file object's keys into a registered struct or component; unknown keys are refused.
bool readFields(const TypeInfo& info, void* object, SceneValue value, LoadContext& ctx);

// Pieces the codecs write the reference with.
std::string showNumber(double v);  // the shortest text that reads back as the same number
std::string showNumber(float v);
std::string showString(const std::string& s);                  // quoted and escaped
std::string enumTypeName(std::type_index type);                // one of "A", "B"
std::string showEnum(std::type_index type, int value);         // "B", or the number
std::string structTypeName(std::type_index type);              // record Name
std::string referenceTypeName(std::type_index component);      // path of an object with a Name
std::string showStruct(std::type_index type, const void* v);   // {"a": 1, "b": 2}

template <>
struct FieldCodec<bool> {
    static bool read(SceneValue v, bool& out, LoadContext& ctx);
    static std::string typeName();
    static std::string show(bool v);
};

template <>
struct FieldCodec<int> {
    static bool read(SceneValue v, int& out, LoadContext& ctx);
    static std::string typeName();
    static std::string show(int v);
};

// A number from data as a float: refused unless it is finite as a float (1e39 fits a double
// but not a float, and an infinite position or size brings the physics engine down). `where`
// goes into the message after the number (" at index 2").
bool readFiniteFloat(SceneValue v, float& out, LoadContext& ctx, const std::string& where = {});

template <>
struct FieldCodec<float> {
    static bool read(SceneValue v, float& out, LoadContext& ctx);
    static std::string typeName();
    static std::string show(float v);
};

template <>
struct FieldCodec<double> {
    static bool read(SceneValue v, double& out, LoadContext& ctx);
    static std::string typeName();
    static std::string show(double v);
};

template <>
struct FieldCodec<std::string> {
    static bool read(SceneValue v, std::string& out, LoadContext& ctx);
    static std::string typeName();
    static std::string show(const std::string& v);
};

template <>
struct FieldCodec<Vec2> {
    static bool read(SceneValue v, Vec2& out, LoadContext& ctx);
    static std::string typeName();
    static std::string show(const Vec2& v);
};

// [x, y] or [x, y, z].
template <>
struct FieldCodec<Vec3> {
    static bool read(SceneValue v, Vec3& out, LoadContext& ctx);
    static std::string typeName();
    static std::string show(const Vec3& v);
};

// Colours: "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] in 0..1.
template <>
struct FieldCodec<Color> {
    static bool read(SceneValue v, Color& out, LoadContext& ctx);
    static std::string typeName();
    static std::string show(const Color& v);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static bool read(SceneValue v, E& out, LoadContext& ctx) {
        const auto* members = TypeRegistry::global().enumMembers(std::type_index(typeid(E)));
        if (v.isInteger()) {
            // Any number in the int range: a type may have values between its named members.
            int n = 0;
            if (!FieldCodec<int>::read(v, n, ctx)) return false;
            out = static_cast<E>(n);
            return true;
        }
        if (!v.isString() || !members) return ctx.fail("expected an enumeration member name");
        const std::string name = v.asString();
        auto it = members->find(name);
        if (it == members->end()) return ctx.fail("unknown enumeration member '" + name + "'");
        out = static_cast<E>(it->second);
        return true;
    }
    static std::string typeName() { return enumTypeName(std::type_index(typeid(E))); }
    static std::string show(E v) { return showEnum(std::type_index(typeid(E)), static_cast<int>(v)); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static bool read(SceneValue v, std::vector<T>& out, LoadContext& ctx) {
        if (!v.isArray()) return ctx.fail("expected a list");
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
    static std::string typeName() { return "list of " + FieldCodec<T>::typeName(); }
    static std::string show(const std::vector<T>& v) {
        std::string s = "[";
        for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + FieldCodec<T>::show(v[i]);
        return s + "]";
    }
};

// An object reference: a path string, or null for none. Resolved once every object exists.
template <>
struct FieldCodec<ObjectHandle> {
    static bool read(SceneValue v, ObjectHandle& out, LoadContext& ctx);
    static std::string typeName();
    static std::string show(const ObjectHandle& v);
};

template <class U>
std::string componentTypeName() {
    const TypeInfo* info = TypeRegistry::global().componentByType(std::type_index(typeid(U)));
    return info ? info->name : std::string("component of the expected type");
}

// A component reference: the path of the object that carries a T.
template <class T>
struct FieldCodec<Ref<T>> {
    static bool read(SceneValue v, Ref<T>& out, LoadContext& ctx) {
        if (v.isNull()) {
            out.reset();
            ctx.supersede(&out);
            return true;
        }
        if (!v.isString()) return ctx.fail("expected an object path or null");
        std::string path = v.asString();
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
    static std::string typeName() { return referenceTypeName(std::type_index(typeid(T))); }
    // A default is none; a reference set in code points at an object the reference cannot name.
    static std::string show(const Ref<T>& r) { return r.object() ? "(an object)" : "null"; }
};

// Registered plain structs (lists of records in scene data).
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_class_v<T> && std::is_aggregate_v<T>>> {
    static bool read(SceneValue v, T& out, LoadContext& ctx) {
        const TypeInfo* info = TypeRegistry::global().structByType(std::type_index(typeid(T)));
        if (!info) return ctx.fail("type is not registered for scene data");
        return readFields(*info, &out, v, ctx);
    }
    static std::string typeName() { return structTypeName(std::type_index(typeid(T))); }
    static std::string show(const T& v) { return showStruct(std::type_index(typeid(T)), &v); }
};

}  // namespace eng
