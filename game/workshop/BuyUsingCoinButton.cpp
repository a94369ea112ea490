/*
 * Sells one skin for coins: the item type gives a name, the name finds the record in the
 * workshop's catalogue, and the coin label on screen gives the balance. Each lookup that fails
 * ends the press before anything changes. On success the new label text is what gets stored, and
 * only then does the controller mark the skin owned and select it.
 */
#include "game/workshop/BuyUsingCoinButton.h"

#include <string>

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/services/SavedProgress.h"
#include "game/workshop/GeneralNumber.h"
#include "game/workshop/WorkshopController.h"
#include "shared/Facts.h"

ENG_REGISTER_COMPONENT(BuyUsingCoinButton, [](auto& t) {
    t.field("itemType", &BuyUsingCoinButton::itemType);
    t.field("coinText", &BuyUsingCoinButton::coinText);
    t.method("ClickBuy", &BuyUsingCoinButton::ClickBuy);
});

const char* BuyUsingCoinButton::skinName(ItemType type) {
    switch (type) {
        case ItemType::Angry_Ball:
            return facts::skin(facts::SkinId::AngryBall).name;
        case ItemType::Nerd_Ball:
            return facts::skin(facts::SkinId::NerdBall).name;
        case ItemType::Punk_Ball:
            return facts::skin(facts::SkinId::PunkBall).name;
    }
    return nullptr;
}

void BuyUsingCoinButton::ClickBuy() {
    const char* name = skinName(itemType);
    if (!name) return;
    WorkshopController* workshop = WorkshopController::instance.get();
    if (!workshop) {
        eng::logWarning("BuyUsingCoinButton: no workshop controller in the scene");
        return;
    }
    const BallSkin* skin = nullptr;
    // The catalogue is searched by name, so its order need not follow the enumeration; the first
    // match wins.
    for (const BallSkin& s : workshop->ballSkins) {
        if (s.BallName == name) {
            skin = &s;
            break;
        }
    }
    if (!skin) {
        eng::logWarning(std::string("BuyUsingCoinButton: no skin named '") + name +
                        "' in the catalogue");
        return;
    }
    if (!coinText) {
        eng::logWarning("BuyUsingCoinButton: no coin label linked");
        return;
    }
    int coins = 0;
    if (!SavedProgress::parseCoinLabel(coinText->text, coins)) {
        eng::logWarning("BuyUsingCoinButton: coin label '" + coinText->text +
                        "' is not a whole number; nothing bought");
        return;
    }
    // A price equal to the balance still buys: 250 coins at a price of 250 leave "0".
    if (skin->CoinPrice <= static_cast<float>(coins)) {
        // The label changes first because the store takes its number from that text: 300 less 250
        // shows and stores 50.
        coinText->text = formatGeneralNumber(static_cast<float>(coins) - skin->CoinPrice);
        SavedProgress(world()).storeCoinLabel(coinText->text);
        // unlockBallSkin may hide this button; the name outlives that.
        const std::string bought = name;
        workshop->unlockBallSkin(bought);
    } else {
        // Owned by the controller, so hiding this button does not cut the notice short.
        workshop->startRoutine(workshop->notEnoughCoinTextAppear());
    }
}
