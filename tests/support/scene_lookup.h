#pragma once
// Looking up scene objects by path in tests, failing the test (not crashing it) when one is
// missing: the object, whether it shows, its text and its rectangle on the screen.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace testsupport {

inline eng::SceneObject* findObject(eng::World& world, const std::string& path) {
    eng::SceneObject* o = world.find(path);
    EXPECT_NE(o, nullptr) << "no object at " << path;
    return o;
}

inline bool isShown(eng::World& world, const std::string& path) {
    eng::SceneObject* o = findObject(world, path);
    return o && o->activeInHierarchy();
}

inline std::string textAt(eng::World& world, const std::string& path) {
    eng::SceneObject* o = findObject(world, path);
    auto* t = o ? o->getComponent<eng::Text>() : nullptr;
    EXPECT_TRUE(!o || t) << path << " has no text";
    return t ? t->text : std::string();
}

inline eng::Rect screenRectAt(eng::World& world, const std::string& path) {
    eng::SceneObject* o = findObject(world, path);
    auto* r = o ? o->getComponent<eng::RectTransform>() : nullptr;
    return r ? r->screenRect() : eng::Rect{};
}

}  // namespace testsupport
