#pragma once
// Making objects from templates at run time. The copy joins the world at once: onCreate runs
// inside the call (for its active objects), onSceneStart in phase 2 of the next frame, before
// its first onFrame. References inside the template point into the new copy.
#include "engine/core/World.h"
#include "engine/scene/TemplateRef.h"

namespace eng {

// At a world position, as a root object or under parent (a UI object works the same). Returns
// null (and logs why) for an empty reference or a template that does not build.
SceneObject* instantiate(World& world, const TemplateRef& tmpl, Vec3 position, SceneObject* parent = nullptr);
// Keeps the template's own position (relative to parent, if any).
SceneObject* instantiate(World& world, const TemplateRef& tmpl, SceneObject* parent = nullptr);

}  // namespace eng
