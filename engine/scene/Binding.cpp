/*
 * Builds and runs calls to a named method of a component on another scene object. A binding comes
 * either from code through make, which finds the target at once, or from scene data through the
 * codec's read, which checks the names at once and leaves the target to a deferred step. Both run
 * check and store the registry's type and a handle to the object. invoke works from those two and
 * looks up the component and the method again on each call.
 */
#include "engine/scene/Binding.h"

#include "engine/scene/FieldCodec.h"
#include "engine/scene/Json.h"

#include "engine/core/Log.h"

namespace eng {

// The tests run in the order type, method, argument, each relying on the one before, and the first
// misfit is returned. Only the names and the argument are judged here; whether the target carries
// the component is left to make and the codec.
std::string Binding::check() const {
    const TypeInfo* info = TypeRegistry::global().component(component_);
    if (!info) return "unknown component type '" + component_ + "'";
    const MethodInfo* m = info->method(method_);
    if (!m) {
        std::string known;
        for (const auto& mi : info->methods) known += (known.empty() ? "" : ", ") + mi.name;
        return component_ + " has no operation '" + method_ + "'" +
               (known.empty() ? std::string(" (it has none)") : " (it has: " + known + ")");
    }
    // arg_ is tested for presence, not value, so an argument of 0 counts as given.
    if (m->takesInt && !arg_) return component_ + "." + method_ + " takes an int: add \"arg\"";
    if (!m->takesInt && arg_) return component_ + "." + method_ + " takes no argument: remove \"arg\"";
    return {};
}

Binding Binding::make(SceneObject& target, const std::string& component, const std::string& method,
                      std::optional<int> arg) {
    Binding b;
    b.targetPath_ = target.path();
    b.component_ = component;
    b.method_ = method;
    b.arg_ = arg;
    std::string problem = b.check();
    const TypeInfo* info = TypeRegistry::global().component(component);
    // info may be null for an unknown type. An empty problem proves that it is not, so that test
    // must come first.
    if (problem.empty() && !info->findOn(target)) problem = "object '" + b.targetPath_ + "' has no " + component;
    if (!problem.empty()) {
        logError("binding refused: " + problem);
        // An empty binding keeps type_ null, which makes valid() false and invoke() return false
        // quietly.
        return {};
    }
    b.target_ = target.handle();
    b.type_ = info;
    return b;
}

bool Binding::invoke() const {
    if (!type_) return false;
    SceneObject* o = target_.get();
    if (!o) {
        logWarning("binding " + component_ + "." + method_ + ": target '" + targetPath_ + "' is gone");
        return false;
    }
    // The component is searched for anew because it may have been removed since the binding was
    // made.
    Component* c = type_->findOn(*o);
    const MethodInfo* m = type_->method(method_);
    if (!c || !m) {
        logWarning("binding " + component_ + "." + method_ + ": '" + targetPath_ + "' has no " + component_);
        return false;
    }
    // The 0 only fills the parameter for a method that takes no int; check has refused a missing
    // argument for one that does.
    m->call(*c, arg_.value_or(0));
    return true;
}

void Binding::invokeAll(const std::vector<Binding>& bindings) {
    // Copies: an operation may destroy or change the object that holds the list.
    const std::vector<Binding> calls = bindings;
    // Results are ignored, so a call whose target is gone warns and the rest still run.
    for (const auto& b : calls) b.invoke();
}

bool FieldCodec<Binding>::read(SceneValue view, Binding& out, LoadContext& ctx) {
    const Json& v = json(view);
    if (!v.is_object()) {
        return ctx.fail("expected {\"target\": path, \"component\": type, \"method\": name(, \"arg\": int)}");
    }
    // Keys are gathered in a local binding, so a refusal before the copy below leaves out as it
    // was.
    Binding b;
    for (auto it = v.begin(); it != v.end(); ++it) {
        LoadContext::Scope s(ctx, it.key());
        const std::string& key = it.key();
        if (key == "target") {
            if (!FieldCodec<std::string>::read(it.value(), b.targetPath_, ctx)) return false;
        } else if (key == "component") {
            if (!FieldCodec<std::string>::read(it.value(), b.component_, ctx)) return false;
        } else if (key == "method") {
            if (!FieldCodec<std::string>::read(it.value(), b.method_, ctx)) return false;
        } else if (key == "arg") {
            int a = 0;
            if (!FieldCodec<int>::read(it.value(), a, ctx)) return false;
            b.arg_ = a;
        } else if (key != "comment") {
            return ctx.fail("unknown key for a binding (it has target, component, method, arg)");
        }
    }
    for (const char* required : {"target", "component", "method"}) {
        if (!v.contains(required)) return ctx.fail(std::string("a binding needs \"") + required + "\"");
    }
    {
        const std::string problem = b.check();
        if (!problem.empty()) {
            const TypeInfo* info = TypeRegistry::global().component(b.component_);
            // This repeats check's order to find the key at fault: no type means "component", a
            // type without the method means "method", and otherwise only "arg" is left.
            const char* key = !info ? "component" : (info->method(b.method_) ? "arg" : "method");
            // A missing "arg" has no place of its own in the file, so the error points at the
            // whole binding.
            if (std::string(key) == "arg" && !v.contains("arg")) return ctx.fail(problem);
            LoadContext::Scope s(ctx, key);
            return ctx.fail(problem);
        }
    }
    b.type_ = TypeRegistry::global().component(b.component_);
    // The copy must come before the deferred step, which reads the path and type through the
    // address of out. That address has to stay good until the step has run.
    out = b;
    Binding* target = &out;
    ctx.defer(target, [target](LoadContext& c) {
        LoadContext::Scope s(c, "target");
        SceneObject* o = c.resolveObject(target->targetPath_);
        if (!o) return c.fail("no object at '" + target->targetPath_ + "'");
        if (!target->type_->findOn(*o)) {
            return c.fail("object '" + target->targetPath_ + "' has no " + target->component_);
        }
        target->target_ = o->handle();
        return true;
    });
    return true;
}

std::string FieldCodec<Binding>::typeName() {
    return "binding: {\"target\": object path, \"component\": ..., \"method\": ...} (\"arg\": a whole number, "
           "for a method that takes one)";
}

std::string FieldCodec<Binding>::show(const Binding& v) {
    std::string s = "{\"target\": " + showString(v.targetPath_) + ", \"component\": " + showString(v.component_) +
                    ", \"method\": " + showString(v.method_);
    if (v.arg_) s += ", \"arg\": " + std::to_string(*v.arg_);
    return s + "}";
}

}  // namespace eng
