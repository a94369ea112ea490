#include "engine/scene/Reflect.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace eng {

const FieldInfo* TypeInfo::field(const std::string& n) const {
    for (const auto& f : fields) {
        if (f.name == n) return &f;
    }
    return nullptr;
}

const MethodInfo* TypeInfo::method(const std::string& n) const {
    for (const auto& m : methods) {
        if (m.name == n) return &m;
    }
    return nullptr;
}

TypeRegistry& TypeRegistry::global() {
    static TypeRegistry registry;
    return registry;
}

TypeInfo& TypeRegistry::addComponent(const std::string& name, std::type_index type) {
    auto& slot = components_[name];
    if (slot) logWarning("component type '" + name + "' registered twice; the later one wins");
    slot = std::make_unique<TypeInfo>();
    slot->name = name;
    slot->type = type;
    componentsByType_[type] = slot.get();
    return *slot;
}

TypeInfo& TypeRegistry::addStruct(const std::string& name, std::type_index type) {
    auto& slot = structs_[type];
    slot = std::make_unique<TypeInfo>();
    slot->name = name;
    slot->type = type;
    return *slot;
}

const TypeInfo* TypeRegistry::component(const std::string& name) const {
    auto it = components_.find(name);
    return it == components_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::componentByType(std::type_index type) const {
    auto it = componentsByType_.find(type);
    return it == componentsByType_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::structByType(std::type_index type) const {
    auto it = structs_.find(type);
    return it == structs_.end() ? nullptr : it->second.get();
}

std::vector<std::string> TypeRegistry::componentNames() const {
    std::vector<std::string> names;
    for (const auto& [n, _] : components_) names.push_back(n);
    return names;
}

void TypeRegistry::addEnum(std::type_index type, std::map<std::string, int> members) {
    enums_[type] = std::move(members);
}

const std::map<std::string, int>* TypeRegistry::enumMembers(std::type_index type) const {
    auto it = enums_.find(type);
    return it == enums_.end() ? nullptr : &it->second;
}

std::vector<const TypeInfo*> TypeRegistry::structs() const {
    std::vector<const TypeInfo*> out;
    for (const auto& [_, info] : structs_) out.push_back(info.get());
    std::sort(out.begin(), out.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
    return out;
}

std::string registeredEnumNames(std::type_index type) {
    const auto* members = TypeRegistry::global().enumMembers(type);
    if (!members) return "not registered";
    std::vector<std::pair<int, std::string>> byValue;
    for (const auto& [n, v] : *members) byValue.emplace_back(v, n);
    std::sort(byValue.begin(), byValue.end());
    std::string s;
    for (const auto& [v, n] : byValue) s += (s.empty() ? "" : " | ") + n;
    return s;
}

std::string registeredEnumValue(std::type_index type, int value) {
    if (const auto* members = TypeRegistry::global().enumMembers(type)) {
        for (const auto& [n, v] : *members) {
            if (v == value) return n;
        }
    }
    return std::to_string(value);
}

std::string registeredStructName(std::type_index type) {
    const TypeInfo* info = TypeRegistry::global().structByType(type);
    return info ? info->name : std::string();
}

std::string registeredStructValue(std::type_index type, const void* v) {
    const TypeInfo* info = TypeRegistry::global().structByType(type);
    if (!info) return "-";
    std::string s;
    for (const auto& f : info->fields) s += (s.empty() ? "" : ", ") + f.name + ": " + f.show(v);
    return "{" + s + "}";
}

std::string registeredComponentName(std::type_index type) {
    const TypeInfo* info = TypeRegistry::global().componentByType(type);
    return info ? info->name : std::string();
}

std::string readableTypeName(std::type_index type) {
    int status = 0;
    char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string n = (status == 0 && d) ? d : type.name();
    std::free(d);
    for (const std::string prefix : {"eng::", "game::", "app::"}) {
        for (size_t at; (at = n.find(prefix)) != std::string::npos;) n.erase(at, prefix.size());
    }
    return n;
}

namespace {

std::string cell(std::string s) {
    for (size_t at = 0; (at = s.find('|', at)) != std::string::npos; at += 2) s.replace(at, 1, "\\|");
    return s;
}

void writeFields(std::string& out, const TypeInfo& info, const void* made) {
    if (info.fields.empty()) {
        out += "No fields.\n";
        return;
    }
    out += "| field | type | default |\n|---|---|---|\n";
    for (const auto& f : info.fields) {
        out += "| `" + f.name + "` | " + cell(f.typeName()) + " | " + cell(made ? f.show(made) : "-") + " |\n";
    }
}

}  // namespace

std::string componentReference(const TypeRegistry& registry) {
    std::string out =
        "# Components\n\n"
        "Every component a scene or template may name, with the fields it may set, their types and\n"
        "the value a component holds when the scene leaves the field out. Written by\n"
        "`dropshaft --list-components > docs/components.md`; the test `components_reference` fails\n"
        "when this file and the program disagree, so do not edit it by hand. A default of - is a value\n"
        "of a type this reference does not write out (sprites, templates, curves, bindings).\n";
    for (const std::string& name : registry.componentNames()) {
        const TypeInfo& info = *registry.component(name);
        out += "\n## " + name + "\n\n";
        std::unique_ptr<Component> made = info.create ? info.create() : nullptr;
        writeFields(out, info, made.get());
        if (!info.methods.empty()) {
            out += "\nOperations:";
            for (const auto& m : info.methods) out += " `" + m.name + (m.takesInt ? "(int)`" : "()`");
            out += "\n";
        }
    }
    out += "\n# Records\n\nPlain records that fields above hold (in lists, mostly).\n";
    for (const TypeInfo* info : registry.structs()) {
        out += "\n## " + info->name + "\n\n";
        std::shared_ptr<void> made = info->makeDefault ? info->makeDefault() : nullptr;
        writeFields(out, *info, made.get());
    }
    return out;
}

}  // namespace eng
