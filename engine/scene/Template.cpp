/*
 * Turns the kept JSON into a new object tree on each build; the JSON is only read, so builds can
 * be repeated.
 */
#include "engine/scene/Template.h"

#include "engine/scene/LoadContext.h"
#include "engine/scene/ObjectBuilder.h"

namespace eng {

Template::Template(std::string path, std::string label, std::string assetRoot, Json object)
    : path_(std::move(path)), label_(std::move(label)), assetRoot_(std::move(assetRoot)), object_(std::move(object)) {}

std::unique_ptr<SceneObject> Template::build(std::string& error) const {
    LoadContext ctx(label_, assetRoot_);
    std::unique_ptr<SceneObject> root;
    {
        LoadContext::Scope s(ctx, "object");
        root = ObjectBuilder::buildTree(object_, ctx);
    }
    if (root) {
        // Deferred work waits until the whole tree exists, with the new root as its scope. If it
        // fails, the finished tree is thrown away.
        ctx.setScope({root.get()}, true);
        if (!ctx.runDeferred()) root.reset();
    }
    if (!root) {
        error = ctx.failed() ? ctx.error() : label_ + ": object: could not be built";
        return nullptr;
    }
    return root;
}

}  // namespace eng
