#pragma once
// The player's progress in the per-device preference store: every key the game uses, with the
// default each read supplies, and the few rules around them (banking a run's coins, raising the
// reached level, the skins owned from the start). Everything is a whole number.
//
//   SavedProgress progress(world());
//   progress.bankCoinLabel(scoreText->text);      // " 12" adds 12 to "Coin"
//   progress.raiseReachedLevel(index + 1);        // never lowers it
//
// A world without a preference store reads every key as its default and drops writes (one
// warning per SavedProgress).
#include <array>
#include <map>
#include <string>
#include <string_view>

#include "shared/Facts.h"

namespace eng {
class PrefStore;
class World;
}  // namespace eng

class SavedProgress {
public:
    // Keys.
    static constexpr const char* kCoin = "Coin";
    static constexpr const char* kReachedLevel = "ReachedLevel";
    static constexpr const char* kSpeedLevel = "SpeedLevel";
    static constexpr const char* kMagnetLevel = "MagnetLevel";
    static constexpr const char* kDashLevel = "DashLevel";
    static constexpr const char* kShieldLevel = "ShieldLevel";
    static constexpr const char* kSelectedBall = "selectedBall";

    // Defaults on read.
    static constexpr int kDefaultCoin = 0;
    static constexpr int kDefaultReachedLevel = 1;
    static constexpr int kDefaultUpgradeLevel = 1;
    static constexpr int kDefaultSelectedBall = 0;
    static constexpr int kMinUpgradeLevel = 1;
    static constexpr int kMaxUpgradeLevel = 5;

    // The skins, in catalogue order; each name is also the skin's ownership key.
    // (tools/shared/facts.json, shared with the menu generator)
    static constexpr auto kSkinNames = facts::kSkinNames;
    // The skins that are not sold for coins: owned as soon as the workshop first opens.
    static constexpr auto kOwnedFromStart = facts::kSkinsOwnedFromStart;

    explicit SavedProgress(eng::World& world);
    explicit SavedProgress(eng::PrefStore* store) : store_(store) {}

    bool hasStore() const { return store_ != nullptr; }

    // Raw access with an explicit default.
    int read(const char* key, int defaultValue) const;
    int read(const std::string& key, int defaultValue) const;
    void write(const std::string& key, int value);

    int coins() const;
    void setCoins(int coins);

    int reachedLevel() const;
    // Stores level only if it is above the stored value. Returns whether it stored.
    bool raiseReachedLevel(int level);
    void setReachedLevel(int level);

    // key is one of kSpeedLevel, kMagnetLevel, kDashLevel, kShieldLevel.
    int upgradeLevel(const char* key) const;
    void setUpgradeLevel(const char* key, int level);

    int selectedBall() const;
    void setSelectedBall(int index);

    bool ownsSkin(const std::string& ballName) const;
    void setSkinOwned(const std::string& ballName);
    void markStartingSkinsOwned();
    // What a new progress file is made with (the starting skins, owned), so that a first start
    // has nothing to write when the menu comes in.
    static std::map<std::string, int> freshValues();

    // Deletes every key.
    void resetAll();

    // A coin or score label as a count of coins: optional blanks, decimal digits, optional
    // blanks ("12", " 12 "). Anything else (empty, a sign, a fraction, letters) returns false.
    // Counts beyond the range of int saturate at its maximum.
    static bool parseCoinLabel(std::string_view text, int& out);
    // a + b, held within the range of int.
    static int saturatingAdd(int a, int b);

    // Adds the number in the label to "Coin" (saturating). A label that is not a whole number
    // logs a warning naming it and adds nothing. Returns whether coins were banked.
    bool bankCoinLabel(std::string_view label);
    // Stores the number in the label as "Coin" (the workshop's labels are the working copy of
    // the balance). Same failure handling as bankCoinLabel.
    bool storeCoinLabel(std::string_view label);

private:
    bool writable() const;

    eng::PrefStore* store_ = nullptr;
    mutable bool warnedNoStore_ = false;
};
