#pragma once
// Reflection of component fields and operations, so scene files can set public fields by their
// exact names and buttons can call named operations.
//
// Every component type registers once (a static registrar in its .cpp is enough):
//
//   ENG_REGISTER_COMPONENT(MainScreenController, [](auto& t) {
//       t.field("loadingScreen", &MainScreenController::loadingScreen);
//       t.field("finishFade", &MainScreenController::finishFade);
//       t.method("play_btn_click", &MainScreenController::play_btn_click);  // void()
//       t.method("goToLevel", &MainScreenController::goToLevel);            // void(int)
//   });
//
// Plain structs stored in fields (lists of records) register the same way with ENG_REGISTER_STRUCT.
// Field types supported out of the box: bool, int, float, double, std::string, Vec2, Vec3, Color,
// enums registered with ENG_REGISTER_ENUM, std::vector<T>, ObjectHandle and Ref<T> (object
// paths), registered structs, and any type with a FieldCodec<T> specialisation (sprites, clips,
// curves, templates and bindings provide their own). A codec reads the type, names it and writes
// it (FieldCodec.h), so the component reference cannot leave a field type out.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/scene/SceneValue.h"

namespace eng {

class LoadContext;

// Reads a scene value into a T, names the type and writes a value of it (FieldCodec.h).
template <class T, class Enable = void>
struct FieldCodec;

struct FieldInfo {
    std::string name;
    std::function<bool(void* object, SceneValue value, LoadContext& ctx)> read;
    std::function<std::string()> typeName;             // for the component reference
    std::function<std::string(const void* object)> show;  // the field's value, written as in a scene
};

struct MethodInfo {
    std::string name;
    bool takesInt = false;
    std::function<void(Component& target, int arg)> call;
};

// What the registry knows of one component or struct type.
class TypeInfo {
public:
    std::string name;
    std::type_index type = std::type_index(typeid(void));
    std::function<std::unique_ptr<Component>()> create;  // components only
    std::function<Component*(SceneObject&)> findOn;       // components only
    std::function<Component&(SceneObject&)> addTo;        // components only: adds a new one
    std::function<std::shared_ptr<void>()> makeDefault;   // structs only: a default-made value
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    const FieldInfo* field(const std::string& n) const;
    const MethodInfo* method(const std::string& n) const;
};

class TypeRegistry {
public:
    static TypeRegistry& global();

    TypeInfo& addComponent(const std::string& name, std::type_index type);
    TypeInfo& addStruct(const std::string& name, std::type_index type);
    const TypeInfo* component(const std::string& name) const;
    const TypeInfo* componentByType(std::type_index type) const;
    const TypeInfo* structByType(std::type_index type) const;
    std::vector<std::string> componentNames() const;
    std::vector<const TypeInfo*> structs() const;  // by name

    // Enumerations: member names to values.
    void addEnum(std::type_index type, std::map<std::string, int> members);
    const std::map<std::string, int>* enumMembers(std::type_index type) const;

private:
    std::map<std::string, std::unique_ptr<TypeInfo>> components_;
    std::map<std::type_index, TypeInfo*> componentsByType_;
    std::map<std::type_index, std::unique_ptr<TypeInfo>> structs_;
    std::map<std::type_index, std::map<std::string, int>> enums_;
};

// Builder handed to the registration lambdas.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F>
    TypeBuilder& field(const std::string& name, F T::*member) {
        info_.fields.push_back({name, [member](void* obj, SceneValue v, LoadContext& ctx) {
                                    return FieldCodec<F>::read(v, static_cast<T*>(obj)->*member, ctx);
                                },
                                [] { return FieldCodec<F>::typeName(); },
                                [member](const void* obj) {
                                    return FieldCodec<F>::show(static_cast<const T*>(obj)->*member);
                                }});
        return *this;
    }
    TypeBuilder& method(const std::string& name, void (T::*fn)()) {
        info_.methods.push_back({name, false, [fn](Component& c, int) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    TypeBuilder& method(const std::string& name, void (T::*fn)(int)) {
        info_.methods.push_back({name, true, [fn](Component& c, int a) { (static_cast<T&>(c).*fn)(a); }});
        return *this;
    }

private:
    TypeInfo& info_;
};

template <class T, class Fn>
bool registerComponentType(const std::string& name, Fn&& describe) {
    TypeInfo& info = TypeRegistry::global().addComponent(name, std::type_index(typeid(T)));
    info.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    info.findOn = [](SceneObject& o) -> Component* { return o.getComponent<T>(); };
    info.addTo = [](SceneObject& o) -> Component& { return o.addComponent<T>(); };
    TypeBuilder<T> b(info);
    describe(b);
    return true;
}

template <class T, class Fn>
bool registerStructType(const std::string& name, Fn&& describe) {
    TypeInfo& info = TypeRegistry::global().addStruct(name, std::type_index(typeid(T)));
    info.makeDefault = [] { return std::shared_ptr<void>(std::make_shared<T>()); };
    TypeBuilder<T> b(info);
    describe(b);
    return true;
}

template <class E>
bool registerEnumType(std::map<std::string, int> members) {
    TypeRegistry::global().addEnum(std::type_index(typeid(E)), std::move(members));
    return true;
}

// Every registered component and struct with its fields, their types and the values a freshly
// made one holds, as Markdown (dropshaft --list-components writes docs/components.md from it).
std::string componentReference(const TypeRegistry& registry = TypeRegistry::global());

#define ENG_CONCAT_INNER(a, b) a##b
#define ENG_CONCAT(a, b) ENG_CONCAT_INNER(a, b)
#define ENG_REGISTER_COMPONENT(Type, ...) \
    [[maybe_unused]] static const bool ENG_CONCAT(kRegistered_, __LINE__) = ::eng::registerComponentType<Type>(#Type, __VA_ARGS__)
#define ENG_REGISTER_STRUCT(Type, ...) \
    [[maybe_unused]] static const bool ENG_CONCAT(kRegisteredStruct_, __LINE__) = ::eng::registerStructType<Type>(#Type, __VA_ARGS__)
#define ENG_REGISTER_ENUM(Type, ...) \
    [[maybe_unused]] static const bool ENG_CONCAT(kRegisteredEnum_, __LINE__) = ::eng::registerEnumType<Type>(__VA_ARGS__)

}  // namespace eng
