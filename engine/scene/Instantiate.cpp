#include "engine/scene/Instantiate.h"

#include "engine/core/Log.h"

namespace eng {
namespace {

std::unique_ptr<GameObject> buildCopy(const TemplateRef& tmpl) {
    if (!tmpl) {
        logError("instantiate: the template reference is empty");
        return nullptr;
    }
    std::string error;
    std::unique_ptr<GameObject> tree = tmpl->build(error);
    if (!tree) logError("instantiate: " + error);
    return tree;
}

}  // namespace

GameObject* instantiate(World& world, const TemplateRef& tmpl, Vec3 position, GameObject* parent) {
    std::unique_ptr<GameObject> tree = buildCopy(tmpl);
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

GameObject* instantiate(World& world, const TemplateRef& tmpl, GameObject* parent) {
    std::unique_ptr<GameObject> tree = buildCopy(tmpl);
    if (!tree) return nullptr;
    return &world.adopt(std::move(tree), parent);
}

}  // namespace eng
