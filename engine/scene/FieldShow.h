#pragma once
// How the component reference (dropshaft --list-components, docs/components.md) names a field's
// type and writes a value of it. Every field type the reader knows has a form here; a type with
// its own FieldCodec and no FieldShow is named by its C++ name and its default shown as "-".
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace eng {

// Lookups the forms need; they run when the reference is written, once every type is registered.
std::string registeredEnumNames(std::type_index type);                  // "A | B | C"
std::string registeredEnumValue(std::type_index type, int value);       // "B"
std::string registeredStructName(std::type_index type);                  // "" when not registered
std::string registeredStructValue(std::type_index type, const void* v);  // "{a: 1, b: 2}"
std::string registeredComponentName(std::type_index type);               // "" when not registered
std::string readableTypeName(std::type_index type);

// The shortest text that reads back as the same number; where the library has no float
// to_chars (the browser build's), printf's round-trip precision instead.
inline std::string showNumber(double v) {
    char buf[32];
#if defined(__cpp_lib_to_chars)
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
#else
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
#endif
}
inline std::string showNumber(float v) {
    char buf[32];
#if defined(__cpp_lib_to_chars)
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
#else
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
#endif
}

template <class T, class Enable = void>
struct FieldShow {
    static std::string type() { return readableTypeName(std::type_index(typeid(T))); }
    static std::string value(const T&) { return "-"; }
};

template <>
struct FieldShow<bool> {
    static std::string type() { return "bool"; }
    static std::string value(bool v) { return v ? "true" : "false"; }
};
template <>
struct FieldShow<int> {
    static std::string type() { return "int"; }
    static std::string value(int v) { return std::to_string(v); }
};
template <>
struct FieldShow<float> {
    static std::string type() { return "float"; }
    static std::string value(float v) { return showNumber(v); }
};
template <>
struct FieldShow<double> {
    static std::string type() { return "double"; }
    static std::string value(double v) { return showNumber(v); }
};
template <>
struct FieldShow<std::string> {
    static std::string type() { return "string"; }
    static std::string value(const std::string& v) { return "\"" + v + "\""; }
};
template <>
struct FieldShow<Vec2> {
    static std::string type() { return "Vec2"; }
    static std::string value(const Vec2& v) { return "[" + showNumber(v.x) + ", " + showNumber(v.y) + "]"; }
};
template <>
struct FieldShow<Vec3> {
    static std::string type() { return "Vec3"; }
    static std::string value(const Vec3& v) {
        return "[" + showNumber(v.x) + ", " + showNumber(v.y) + ", " + showNumber(v.z) + "]";
    }
};
template <>
struct FieldShow<Color> {
    static std::string type() { return "Color"; }
    static std::string value(const Color& c) {
        return "[" + showNumber(c.r) + ", " + showNumber(c.g) + ", " + showNumber(c.b) + ", " + showNumber(c.a) + "]";
    }
};
template <class E>
struct FieldShow<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string type() { return "enum (" + registeredEnumNames(std::type_index(typeid(E))) + ")"; }
    static std::string value(E v) { return registeredEnumValue(std::type_index(typeid(E)), static_cast<int>(v)); }
};
template <class T>
struct FieldShow<std::vector<T>> {
    static std::string type() { return "list of " + FieldShow<T>::type(); }
    static std::string value(const std::vector<T>& v) {
        std::string s = "[";
        for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + FieldShow<T>::value(v[i]);
        return s + "]";
    }
};
template <>
struct FieldShow<ObjectHandle> {
    static std::string type() { return "object path"; }
    static std::string value(const ObjectHandle& h) { return h ? "(an object)" : "none"; }
};
template <class T>
struct FieldShow<std::shared_ptr<const T>> {
    static std::string type() { return readableTypeName(std::type_index(typeid(T))); }
    static std::string value(const std::shared_ptr<const T>& p) { return p ? "(set)" : "none"; }
};
template <class T>
struct FieldShow<Ref<T>> {
    static std::string type() {
        std::string n = registeredComponentName(std::type_index(typeid(T)));
        return "object path to a " + (n.empty() ? readableTypeName(std::type_index(typeid(T))) : n);
    }
    static std::string value(const Ref<T>& r) { return r.object() ? "(an object)" : "none"; }
};
template <class T>
struct FieldShow<T, std::enable_if_t<std::is_class_v<T> && std::is_aggregate_v<T>>> {
    static std::string type() {
        std::string n = registeredStructName(std::type_index(typeid(T)));
        return n.empty() ? readableTypeName(std::type_index(typeid(T))) : n;
    }
    static std::string value(const T& v) { return registeredStructValue(std::type_index(typeid(T)), &v); }
};

}  // namespace eng
