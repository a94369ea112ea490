// The services', pickups' and fader's fields as scene files spell them: a scene naming every
// one loads, the values land, and a misspelt field is refused with where it is.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/frontend/SceneFader.h"
#include "game/pickups/AddPoint.h"
#include "game/pickups/DiagonalMovingTrap.h"
#include "game/pickups/MovingTrap.h"
#include "game/pickups/TutorialActivator.h"
#include "game/services/AdsManager.h"
#include "game/services/AudioManager.h"
#include "game/services/ChosenBall.h"

namespace {

// Both tests start from this file. The second one only reads it and puts its altered copy in the
// temporary directory, so the order of the tests doesn't matter.
const std::string kScene = std::string(DS_TEST_DATA) + "/game/services/services_scene.json";

// Searches the top-level objects only and returns the first with that name, or null. The pointer
// is borrowed: the vector keeps ownership, so it has to outlive every pointer taken from it.
eng::SceneObject* root(std::vector<std::unique_ptr<eng::SceneObject>>& roots, const char* name) {
    for (auto& r : roots) {
        if (r->name == name) return r.get();
    }
    return nullptr;
}

TEST(ServicesSceneFile, EveryFieldLoadsUnderItsName) {
    eng::SceneLoader loader(kScene, DS_ASSET_DIR);
    ASSERT_TRUE(loader.loadAll()) << loader.error();
    auto roots = loader.takeRoots();

    auto* audio = root(roots, "Audio Manager")->getComponent<AudioManager>();
    // An assertion rather than an expectation, because entries 0 to 2 are indexed below and a
    // shorter list must end the test first.
    ASSERT_EQ(audio->sounds.size(), 3u);
    EXPECT_EQ(audio->sounds[0].name, "Theme");
    EXPECT_EQ(audio->sounds[0].mixerGroup, eng::AudioGroup::Music);
    EXPECT_TRUE(audio->sounds[0].loop);
    EXPECT_EQ(audio->sounds[0].volumeVariance, 0.0f);
    EXPECT_EQ(audio->sounds[1].mixerGroup, eng::AudioGroup::Effects);
    // Unset values keep the record's defaults.
    EXPECT_EQ(audio->sounds[2].volume, 0.75f);
    EXPECT_EQ(audio->sounds[2].pitchVariance, 0.1f);
    EXPECT_EQ(audio->sounds[2].mixerGroup, eng::AudioGroup::Effects);

    const BallSkin& skin = root(roots, "Chosen Ball")->getComponent<ChosenBall>()->ballSkin;
    EXPECT_EQ(skin.BallName, "King Ball");
    EXPECT_FALSE(skin.BallImage.empty());
    // Only the file name is looked for, so the folder in front of it can change freely.
    EXPECT_NE(skin.BallImage.path.find("ball_king.svg"), std::string::npos);
    EXPECT_EQ(skin.BallSpecialCapabilities, "Triple points");

    auto* fader = root(roots, "Scene Fader")->getComponent<SceneFader>();
    // The reference has to be resolved before the next line goes through it to the object that
    // owns the image.
    ASSERT_TRUE(fader->img);
    EXPECT_EQ(fader->img->sceneObject().name, "Fade");
    EXPECT_FLOAT_EQ(fader->curve.evaluate(1.0f), 1.0f);
    EXPECT_FALSE(fader->gameControl);

    auto* ads = root(roots, "Ads Manager")->getComponent<AdsManager>();
    ASSERT_TRUE(ads->AdsNotReady);
    EXPECT_EQ(ads->AdsNotReady->name, "No Video");

    EXPECT_EQ(root(roots, "Coin")->getComponent<AddPoint>()->Score, 3.0f);
    auto* trap = root(roots, "Trap")->getComponent<MovingTrap>();
    EXPECT_EQ(trap->speedX, 1.5f);
    EXPECT_FALSE(trap->movingTrap);
    // Compares addresses: the field must point at the very object loaded as a root, not at an
    // equal copy.
    EXPECT_EQ(trap->player.get(), root(roots, "Coin"));
    auto* diagonal = root(roots, "Diagonal")->getComponent<DiagonalMovingTrap>();
    EXPECT_FALSE(diagonal->diagonalMovingTrapRightTop);
    EXPECT_TRUE(diagonal->diagonalMovingTrapRightBottom);
    auto* tutorial = root(roots, "Tutorial")->getComponent<TutorialActivator>();
    ASSERT_TRUE(tutorial->tutorialText);
    EXPECT_EQ(tutorial->tutorialText->text, "Hold");
}

TEST(ServicesSceneFile, MisspeltFieldIsRefusedWithItsPlace) {
    std::ifstream in(kScene);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string from = "\"Score\": 3";
    // Without this check a reformatted scene would pass npos to replace, which throws instead of
    // giving a plain failure.
    ASSERT_NE(text.find(from), std::string::npos);
    // Only the case of one letter changes and the value stays valid, so the refusal can come only
    // from the key.
    text.replace(text.find(from), from.size(), "\"score\": 3");
    const std::string bad = ::testing::TempDir() + "services_scene_bad.json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loader opens it.
    std::ofstream(bad) << text;

    eng::SceneLoader loader(bad, DS_ASSET_DIR);
    EXPECT_FALSE(loader.loadAll());
    // The message has to carry the key as it was misspelt and, on the next line, the part of the
    // scene it sits in.
    EXPECT_NE(loader.error().find("score"), std::string::npos) << loader.error();
    EXPECT_NE(loader.error().find("objects"), std::string::npos) << loader.error();
}

}  // namespace
