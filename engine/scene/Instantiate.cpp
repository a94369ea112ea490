#include "engine/scene/Instantiate.h"

#include "engine/scene/Template.h"

#include "engine/core/Log.h"

namespace eng {
namespace {

std::unique_ptr<SceneObject> buildCopy(const TemplateRef& tmpl) {
    if (!tmpl) {
        logError("instantiate: the template reference is empty");
        return nullptr;
    }
    std::string error;
    std::unique_ptr<SceneObject> tree = tmpl->build(error);
    if (!tree) logError("instantiate: " + error);
    return tree;
}

}  // namespace

SceneObject* instantiate(World& world, const TemplateRef& tmpl, Vec3 position, SceneObject* parent) {
    std::unique_ptr<SceneObject> tree = buildCopy(tmpl);
    if (!tree) return nullptr;
    // Place it before it joins, so onCreate already sees its position.
    if (parent) {
        const Transform& pt = parent->transform();
        const Vec2 local = pt.inverseTransformPoint(position.xy());
        tree->transform().setLocalPosition({local.x, local.y, position.z - pt.position().z});
    } else {
        tree->transform().setLocalPosition(position);
    }
    return &world.adopt(std::move(tree), parent);
}

SceneObject* instantiate(World& world, const TemplateRef& tmpl, SceneObject* parent) {
    std::unique_ptr<SceneObject> tree = buildCopy(tmpl);
    if (!tree) return nullptr;
    return &world.adopt(std::move(tree), parent);
}

}  // namespace eng
