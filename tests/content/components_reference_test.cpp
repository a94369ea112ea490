// docs/components.md is for a designer who copies a default or a type's form into a scene: every
// default it writes must read back as the same value, and a value a scene sets must come out
// as the scene wrote it (so a writer that drops a border, a tangent or a binding's argument,
// or names a sprite by a path the scene could not use, is caught).
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/scene/AssetRoot.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/Reflect.h"

namespace {

using eng::FieldInfo;
using eng::TypeInfo;
using eng::TypeRegistry;

// Reads `text` into the field of a freshly made object and returns what the reference writes
// for it then; on a refusal, the reason.
std::string readAndShow(const TypeInfo& info, const FieldInfo& field, const std::string& text) {
    const auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) return "(not JSON: " + text + ")";
    eng::LoadContext ctx("reference", eng::defaultAssetRoot());
    std::shared_ptr<void> made;
    if (info.create) {
        std::shared_ptr<eng::Component> c = info.create();
        made = std::shared_ptr<void>(c, c.get());
    } else {
        made = info.makeDefault();
    }
    if (!field.read(made.get(), value, ctx)) return "(refused: " + ctx.error() + ")";
    return field.show(made.get());
}

TEST(ComponentsReference, EveryDefaultReadsBackAsTheSameValue) {
    const TypeRegistry& registry = TypeRegistry::global();
    std::vector<const TypeInfo*> types;
    for (const std::string& name : registry.componentNames()) types.push_back(registry.component(name));
    for (const TypeInfo* s : registry.structs()) types.push_back(s);
    int fields = 0;
    for (const TypeInfo* info : types) {
        std::shared_ptr<void> fresh;
        if (info->create) {
            std::shared_ptr<eng::Component> c = info->create();
            fresh = std::shared_ptr<void>(c, c.get());
        } else {
            fresh = info->makeDefault();
        }
        for (const FieldInfo& f : info->fields) {
            const std::string shown = f.show(fresh.get());
            EXPECT_EQ(readAndShow(*info, f, shown), shown) << info->name << "." << f.name;
            ++fields;
        }
    }
    EXPECT_GT(fields, 300) << "the game's components are registered in this program";
}

TEST(ComponentsReference, AValueASceneSetsIsWrittenAsTheSceneWroteIt) {
    struct Case {
        const char* component;
        const char* field;
        const char* scene;
    };
    const Case cases[] = {
        {"Image", "sprite", R"("sprites/balls/ball_nerd.svg")"},
        {"SpriteRenderer", "sprite", R"({"path": "sprites/balls/ball_punk.svg", "border": [1, 2.5, 3, 4]})"},
        {"GameControl", "IceSpike", R"("templates/ice_spike.json")"},
        {"SceneFader", "curve", R"([[0, 1], [0.5, 0.25, -2, 3], [1, 0]])"},
        {"Button", "onClick",
         R"([{"target": "Menu", "component": "MainScreenController", "method": "goToLevel", "arg": 3}, )"
         R"({"target": "Menu", "component": "MainScreenController", "method": "play_btn_click"}])"},
        {"AudioSource", "clip", R"("Main Menu")"},
        {"AudioSource", "group", R"("Music")"},
        {"Camera", "backgroundColor", R"([0.25, 0.5, 0.75, 1])"},
        {"RectTransform", "sizeDelta", R"([320, -12.5])"},
        {"Text", "text", R"("Level \"1\"")"},
        {"WorkshopController", "speedPrice", R"([100, 250])"},
        {"ChosenBall", "ballSkin",
         R"({"BallName": "Nerd", "BallImage": "sprites/balls/ball_nerd.svg", "BallSpecialCapabilities": "x2", )"
         R"("BallDescription": "", "CoinPrice": 150})"},
    };
    for (const Case& c : cases) {
        const TypeInfo* info = TypeRegistry::global().component(c.component);
        ASSERT_NE(info, nullptr) << c.component;
        const FieldInfo* f = info->field(c.field);
        ASSERT_NE(f, nullptr) << c.component << "." << c.field;
        EXPECT_EQ(readAndShow(*info, *f, c.scene), c.scene) << c.component << "." << c.field;
    }
}

TEST(ComponentsReference, EveryTypeIsNamedInWordsAndNoDefaultIsLeftOut) {
    const std::string doc = eng::componentReference();
    for (const char* cpp : {"| SpriteRef |", "| TemplateRef |", "| EasingCurve |", "Binding |", "| - |", "eng::",
                            "std::", "(not made)", "not registered"}) {
        EXPECT_EQ(doc.find(cpp), std::string::npos) << cpp;
    }
    for (const char* word : {"sprite path", "template path", "curve: list of keys", "binding: {", "sound clip name"}) {
        EXPECT_NE(doc.find(word), std::string::npos) << word;
    }
}

}  // namespace
