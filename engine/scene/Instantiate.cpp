#include "engine/scene/Instantiate.h"

#include "engine/scene/Template.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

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

// Copies made in one frame. A template whose component spawns copies of the same template when
// it starts (a pool whose platform is the pool) multiplies without end inside one frame; no
// scene of ours makes more than a few hundred objects at once.
constexpr size_t kMaxCopiesPerFrame = 512;

bool withinFrameBudget(World& world, const TemplateRef& tmpl) {
    static const World* lastWorld = nullptr;
    static uint64_t lastFrame = 0;
    static size_t copies = 0;
    static bool told = false;
    const uint64_t frame = world.time().frameCount;
    if (lastWorld != &world || lastFrame != frame) {
        lastWorld = &world;
        lastFrame = frame;
        copies = 0;
        told = false;
    }
    if (++copies <= kMaxCopiesPerFrame) return true;
    if (!told) {
        told = true;
        logError("instantiate: more than " + std::to_string(kMaxCopiesPerFrame) +
                 " copies in one frame (the last of '" + (tmpl ? tmpl.path() : std::string()) +
                 "'); does a template spawn copies of itself? No more are made this frame");
    }
    return false;
}

std::unique_ptr<SceneObject> buildCopy(World& world, const TemplateRef& tmpl) {
    if (!withinFrameBudget(world, tmpl)) return nullptr;
    return buildCopy(tmpl);
}

}  // namespace

SceneObject* instantiate(World& world, const TemplateRef& tmpl, Vec3 position, SceneObject* parent) {
    std::unique_ptr<SceneObject> tree = buildCopy(world, tmpl);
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
    std::unique_ptr<SceneObject> tree = buildCopy(world, tmpl);
    if (!tree) return nullptr;
    return &world.adopt(std::move(tree), parent);
}

}  // namespace eng
