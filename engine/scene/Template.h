#pragma once
// An object template: a file {"object": <object>} parsed once and kept by the TemplateLibrary.
// Each build makes a fresh, detached copy of the object tree; references inside a template are
// relative to its root ("." the root, "./Light/Glow" a descendant), so a copy's references
// point into that copy.
#include <memory>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/scene/Json.h"
#include "engine/scene/Reflect.h"

namespace eng {

class Template {
public:
    Template(std::string path, std::string label, std::string assetRoot, Json object);

    const std::string& path() const { return path_; }    // the file's full path
    const std::string& label() const { return label_; }  // how messages name it
    const std::string& assetRoot() const { return assetRoot_; }
    const Json& object() const { return object_; }

    // A new copy of the tree, outside any world, its references resolved. Null with error set
    // ("file: json-path: message") if the data does not build.
    std::unique_ptr<SceneObject> build(std::string& error) const;

private:
    std::string path_;
    std::string label_;
    std::string assetRoot_;
    Json object_;
};

}  // namespace eng
