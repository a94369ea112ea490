#include "engine/scene/Reflect.h"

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
        out += "| `" + f.name + "` | " + cell(f.typeName()) + " | " + cell(made ? f.show(made) : "(not made)") + " |\n";
    }
}

}  // namespace

std::string componentReference(const TypeRegistry& registry) {
    std::string out =
        "# Components\n\n"
        "Every component a scene or template may name, with the fields it may set, their types and\n"
        "the value a component holds when the scene leaves the field out. Written by\n"
        "`dropshaft --list-components > docs/components.md`; the test `components_reference` fails\n"
        "when this file and the program disagree, so do not edit it by hand. A default is written as a\n"
        "scene file writes it, so it can be copied as it stands; null is none (no object, sprite,\n"
        "template or clip).\n";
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
