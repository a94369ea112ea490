#include "engine/scene/Reflect.h"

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

}  // namespace eng
