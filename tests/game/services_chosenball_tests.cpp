// ChosenBall: the first holder survives scene loads with its selection; copies brought by later
// loads of the menu remove themselves; the workshop's copy leaves the price alone.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/services/ChosenBall.h"

namespace {

// Checks which ChosenBall holds the selected skin as scenes change, and what a new selection
// overwrites. The skin helper derives the texts and image path from the name, so a field that was
// not copied shows up at once. Each menu load creates a holder with its own initial skin; the
// first becomes the shared instance and later ones mark their objects destroyed without touching
// it.
BallSkin skin(const char* name, float price) {
    BallSkin s;
    s.BallName = name;
    s.BallImage.path = std::string("/sprites/") + name + ".svg";
    s.BallSpecialCapabilities = std::string(name) + " power";
    s.BallDescription = std::string(name) + " text";
    s.CoinPrice = price;
    return s;
}

class ChosenBallTest : public ::testing::Test {
protected:
    // Returns the holder this load created, which on a second load is the copy about to go and not
    // the instance.
    ChosenBall* loadMenuWithHolder(const BallSkin& initial) {
        ChosenBall* made = nullptr;
        world.loadScene(0, "Menu", [&](eng::World& w) {
            made = &w.createObject("Chosen Ball").addComponent<ChosenBall>();
            made->ballSkin = initial;
        });
        return made;
    }
    eng::World world;
};

TEST_F(ChosenBallTest, FirstHolderOutlivesSceneLoadsAndKeepsTheSelection) {
    ChosenBall* first = loadMenuWithHolder(skin("Normal Ball", 0));
    eng::Ref<ChosenBall> firstRef(first);
    first->copySelection(skin("King Ball", 0));
    // This level has no holder, so the selection can only come from the one kept from the menu.
    world.loadScene(1, "Level 1", [](eng::World& w) { w.createObject("Ground"); });
    ASSERT_TRUE(firstRef);
    EXPECT_EQ(ChosenBall::instance.get(), first);
    EXPECT_EQ(ChosenBall::instance->ballSkin.BallName, "King Ball");

    // Back to the menu, which brings a holder of its own.
    ChosenBall* copy = loadMenuWithHolder(skin("Normal Ball", 0));
    EXPECT_TRUE(copy->sceneObject().isDestroyed());
    // Lets the marked copy be removed before checking that the first holder is unaffected.
    world.frame(1.0f / 60);
    ASSERT_TRUE(firstRef);
    EXPECT_EQ(ChosenBall::instance.get(), first);
    EXPECT_EQ(first->ballSkin.BallName, "King Ball");
}

TEST_F(ChosenBallTest, CopyTakesEverythingButThePrice) {
    ChosenBall* holder = loadMenuWithHolder(skin("Normal Ball", 7.0f));
    holder->copySelection(skin("Punk Ball", 350.0f));
    EXPECT_EQ(holder->ballSkin.BallName, "Punk Ball");
    EXPECT_EQ(holder->ballSkin.BallImage.path, "/sprites/Punk Ball.svg");
    EXPECT_EQ(holder->ballSkin.BallSpecialCapabilities, "Punk Ball power");
    EXPECT_EQ(holder->ballSkin.BallDescription, "Punk Ball text");
    // The holder started at 7 and the selected skin costs 350, so a copied price would be seen.
    EXPECT_EQ(holder->ballSkin.CoinPrice, 7.0f);
}

}  // namespace
