// The UI components read their scene fields by the names scene files use, including the
// enumerations by member name, and refuse unknown fields and members.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/Json.h"
#include "engine/scene/FieldCodec.h"
#include "engine/scene/LoadContext.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace {

// Finds T's registered field table by its type_index, parses the JSON text and lets readFields
// write into the component in place. A type missing from the registry gives false and leaves error
// untouched; after a read, error takes whatever the context holds, even on success. Malformed JSON
// makes parse throw rather than return false, so the texts below must be well formed.
template <class T>
bool load(T& component, const char* json, std::string* error = nullptr) {
    const eng::TypeInfo* info =
        eng::TypeRegistry::global().componentByType(std::type_index(typeid(T)));
    if (!info) return false;
    // The Image cases name sprite files, so the context also needs the asset directory: one path
    // there must load and a missing one must fail.
    eng::LoadContext ctx("test.json", DS_ASSET_DIR);
    const bool ok = eng::readFields(*info, &component, nlohmann::json::parse(json), ctx);
    if (error) *error = ctx.error();
    return ok;
}

TEST(UiSceneFieldsTest, ReadsEveryComponentByItsSceneNames) {
    eng::Canvas canvas;
    // Unknown keys are refused, so this also shows that a component's own "type" key is let
    // through.
    ASSERT_TRUE(load(canvas, R"j({"type": "Canvas", "sortOrder": 3})j"));
    EXPECT_EQ(canvas.sortOrder, 3);

    eng::CanvasScaler scaler;
    ASSERT_TRUE(load(scaler, R"j({"scaleMode": "ScaleWithScreenSize",
        "referenceResolution": [1480, 720], "matchWidthOrHeight": 0.25, "scaleFactor": 2})j"));
    EXPECT_EQ(scaler.scaleMode, eng::ScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(scaler.referenceResolution, (eng::Vec2{1480, 720}));
    EXPECT_FLOAT_EQ(scaler.matchWidthOrHeight, 0.25f);
    EXPECT_FLOAT_EQ(scaler.scaleFactor, 2.0f);

    eng::RectTransform rt;
    ASSERT_TRUE(load(rt, R"j({"anchorMin": [0.1, 0.2], "anchorMax": [1, 0.5], "pivot": [0.3, 1],
        "anchoredPosition": [10, -20], "sizeDelta": [-5, 40]})j"));
    // No vector in the JSON has equal components and no two are alike, so swapped axes or a key
    // bound to the wrong member would show.
    EXPECT_EQ(rt.anchorMax, (eng::Vec2{1, 0.5f}));
    EXPECT_EQ(rt.anchoredPosition, (eng::Vec2{10, -20}));
    EXPECT_EQ(rt.anchorMin, (eng::Vec2{0.1f, 0.2f}));
    EXPECT_EQ(rt.pivot, (eng::Vec2{0.3f, 1}));
    EXPECT_EQ(rt.sizeDelta, (eng::Vec2{-5, 40}));

    eng::Text text;
    // The j delimiter is needed here: the text ends in a parenthesis followed by a quote, which
    // would close a plain raw string early.
    ASSERT_TRUE(load(text, R"j({"text": "Loading (0%)", "fontSize": 48, "color": "#000000",
        "alignment": "LowerRight", "bold": true, "richText": false, "raycastTarget": true})j"));
    EXPECT_EQ(text.alignment, eng::TextAnchor::LowerRight);
    EXPECT_EQ(text.color, eng::Color::black());
    EXPECT_TRUE(text.bold && text.raycastTarget && !text.richText);
    EXPECT_EQ(text.text, "Loading (0%)");
    EXPECT_FLOAT_EQ(text.fontSize, 48.0f);

    eng::Image image;
    ASSERT_TRUE(load(image, R"j({"sprite": "sprites/ui/progress_fill.svg", "color": "#FFD23F",
        "imageType": "Filled", "fillMethod": "Vertical", "fillOrigin": 1, "fillAmount": 0.5,
        "preserveAspect": true, "raycastTarget": false})j"));
    EXPECT_FALSE(image.sprite.empty());
    // The scene name is imageType while the member is type, which keeps it apart from the "type"
    // key seen in the Canvas case.
    EXPECT_EQ(image.type, eng::ImageType::Filled);
    EXPECT_EQ(image.fillMethod, eng::FillMethod::Vertical);
    EXPECT_FALSE(image.raycastTarget);
    EXPECT_EQ(image.color, eng::Color::hex(0xFFD23F));
    EXPECT_EQ(image.fillOrigin, 1);
    EXPECT_FLOAT_EQ(image.fillAmount, 0.5f);
    EXPECT_TRUE(image.preserveAspect);

    eng::Slider slider;
    // The null fillRect must be accepted as a reference to nothing, not refused as a wrong value.
    ASSERT_TRUE(load(slider, R"j({"minValue": 1, "maxValue": 5, "value": 2,
        "wholeNumbers": true, "direction": "BottomToTop", "interactable": false,
        "fillRect": null})j"));
    // Three different numbers, so a key bound to the wrong member shows.
    EXPECT_FLOAT_EQ(slider.minValue, 1.0f);
    EXPECT_FLOAT_EQ(slider.maxValue, 5.0f);
    EXPECT_FLOAT_EQ(slider.value, 2.0f);
    EXPECT_TRUE(slider.wholeNumbers);
    EXPECT_FALSE(slider.interactable);
    EXPECT_EQ(slider.direction, eng::SliderDirection::BottomToTop);

    eng::CanvasGroup group;
    ASSERT_TRUE(load(group, R"j({"alpha": 0.5, "interactable": false, "blocksRaycasts": false})j"));
    EXPECT_FALSE(group.blocksRaycasts);
    EXPECT_FALSE(group.interactable);
    EXPECT_FLOAT_EQ(group.alpha, 0.5f);

    eng::Button button;
    // A null targetGraphic and an empty onClick list only have to be accepted; their results are
    // not checked.
    ASSERT_TRUE(load(button, R"j({"interactable": false, "normalColor": "#FFFFFF",
        "pressedColor": "#C8C8C8", "disabledColor": "#C8C8C880", "targetGraphic": null,
        "onClick": []})j"));
    EXPECT_FALSE(button.interactable);
    EXPECT_EQ(button.normalColor, eng::Color::hex(0xFFFFFF));
    EXPECT_EQ(button.pressedColor, eng::Color::hex(0xC8C8C8));
    // The fourth pair of digits is alpha: 0x80 is 128, and 128 / 255 is about 0.502.
    EXPECT_EQ(button.disabledColor, eng::Color::hex(0xC8C8C8, 0x80 / 255.0f));
}

TEST(UiSceneFieldsTest, RefusesWhatItDoesNotKnow) {
    // Shared by the checks below, as each load overwrites it with the message of its own context.
    std::string error;
    eng::Text text;
    EXPECT_FALSE(load(text, R"j({"alignment": "Centre"})j", &error));
    // Refusal alone is not enough: the message must quote the offending word so that a scene's
    // writer can find it.
    EXPECT_NE(error.find("Centre"), std::string::npos) << error;
    eng::RectTransform rt;
    EXPECT_FALSE(load(rt, R"j({"position": [0, 0]})j", &error));
    EXPECT_NE(error.find("position"), std::string::npos) << error;
    // A known field with one number where two are needed fails as well; sizeDelta is not filled up
    // with a default.
    EXPECT_FALSE(load(rt, R"j({"sizeDelta": [1]})j", &error));
    eng::Image image;
    // A sprite that cannot be found fails the whole read instead of leaving an empty sprite
    // behind.
    EXPECT_FALSE(load(image, R"j({"sprite": "sprites/ui/no_such_file.svg"})j", &error));
}

}  // namespace
