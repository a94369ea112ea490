#pragma once
// A call to a named operation of a component on another object, set in scene data; buttons
// keep a list of them (std::vector<Binding>) and invoke them on click.
//
//   {"target": "Menu", "component": "MainScreenController", "method": "play_btn_click"}
//   {"target": "Menu Controllers", "component": "MainScreenController", "method": "goToLevel", "arg": 3}
//
// The component type must be registered and have the operation (registered with
// TypeBuilder::method); an operation taking an int needs "arg", one taking nothing refuses it.
// The target is an object path like any reference and must carry the component. Every check
// happens at load, so a bad binding refuses the scene instead of failing on the first click.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/scene/Reflect.h"

namespace eng {

class Binding {
public:
    Binding() = default;
    // A binding made in code. Returns an empty binding (and logs why) if the component type,
    // the operation or the argument do not fit, or the object lacks the component.
    static Binding make(SceneObject& target, const std::string& component, const std::string& method,
                        std::optional<int> arg = std::nullopt);

    // Calls the operation. False (with a warning) if the target object is gone or no longer has
    // the component; false without a warning for an empty binding.
    bool invoke() const;
    static void invokeAll(const std::vector<Binding>& bindings);

    bool valid() const { return type_ != nullptr; }
    const std::string& targetPath() const { return targetPath_; }
    const std::string& component() const { return component_; }
    const std::string& method() const { return method_; }
    std::optional<int> arg() const { return arg_; }
    ObjectHandle target() const { return target_; }

private:
    friend struct FieldCodec<Binding>;
    // Checks type, operation and argument; the message says what does not fit, or is empty.
    std::string check() const;

    std::string targetPath_;
    std::string component_;
    std::string method_;
    std::optional<int> arg_;
    ObjectHandle target_;
    const TypeInfo* type_ = nullptr;
};

template <>
struct FieldCodec<Binding> {
    static bool read(SceneValue v, Binding& out, LoadContext& ctx);
    static std::string typeName();
    static std::string show(const Binding& v);
};

}  // namespace eng
