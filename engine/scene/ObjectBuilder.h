#pragma once
// Builds scene objects from their descriptions in scene and template files, outside any world.
// Every key is checked against the TypeRegistry; the first fault is recorded in the
// LoadContext ("file: json-path: message") and the builder returns null.
//
// An object:
//   {"name": "Ball", "tag": "Player", "layer": 8, "active": true, "position": [x, y(, z)],
//    "rotation": degrees, "scale": s or [sx, sy],
//    "components": [{"type": "Player", "<field>": value, ...}], "children": [<object>, ...]}
// A template instance (the template's root with the keys given here written over it):
//   {"template": "templates/coin.json", "name": ..., "position": ..., (tag, layer, active,
//    rotation, scale), "components": [extra ones], "children": [extra ones],
//    "overrides": {"." or "./Child/Sub": {"<ComponentType>": {"<field>": value}}}}
#include <memory>

#include "engine/core/SceneObject.h"
#include "engine/scene/Json.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/Reflect.h"

namespace eng {

class ObjectBuilder {
public:
    // The object without the objects of its "children" list; a template instance comes with
    // the template's whole tree.
    static std::unique_ptr<SceneObject> buildOne(const Json& spec, LoadContext& ctx);
    // The object and everything under it.
    static std::unique_ptr<SceneObject> buildTree(const Json& spec, LoadContext& ctx);
    // The object's "children" list, or null (buildOne has checked that it is a list).
    static const Json* children(const Json& spec);
    // How many buildOne calls the tree takes (loaders report progress by it).
    static size_t countObjects(const Json& spec, size_t depth = 0);
    // Objects nested deeper than this (children of children...) are refused.
    static constexpr size_t kMaxNesting = 64;
};

}  // namespace eng
