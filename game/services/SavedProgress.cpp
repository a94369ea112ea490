#include "game/services/SavedProgress.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "engine/core.h"
#include "engine/prefs.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

SavedProgress::SavedProgress(eng::World& world) : store_(world.service<eng::PrefStore>()) {}

bool SavedProgress::writable() const {
    if (store_) return true;
    if (!warnedNoStore_) {
        eng::logWarning("SavedProgress: no preference store; progress is not saved");
        warnedNoStore_ = true;
    }
    return false;
}

int SavedProgress::read(const char* key, int defaultValue) const {
    return read(std::string(key), defaultValue);
}

int SavedProgress::read(const std::string& key, int defaultValue) const {
    return store_ ? store_->getInt(key, defaultValue) : defaultValue;
}

void SavedProgress::write(const std::string& key, int value) {
    if (writable()) store_->setInt(key, value);
}

// A stored value below what play can reach (a file edited by hand, an old bug) reads as the
// lowest value play can have: coins never negative, the first level always open.
int SavedProgress::coins() const { return std::max(0, read(kCoin, kDefaultCoin)); }
void SavedProgress::setCoins(int coins) { write(kCoin, coins); }

int SavedProgress::reachedLevel() const {
    return std::max(kDefaultReachedLevel, read(kReachedLevel, kDefaultReachedLevel));
}

bool SavedProgress::raiseReachedLevel(int level) {
    if (reachedLevel() >= level) return false;
    write(kReachedLevel, level);
    return true;
}

void SavedProgress::setReachedLevel(int level) { write(kReachedLevel, level); }

int SavedProgress::upgradeLevel(const char* key) const { return read(key, kDefaultUpgradeLevel); }
void SavedProgress::setUpgradeLevel(const char* key, int level) { write(key, level); }

int SavedProgress::selectedBall() const { return read(kSelectedBall, kDefaultSelectedBall); }
void SavedProgress::setSelectedBall(int index) { write(kSelectedBall, index); }

bool SavedProgress::ownsSkin(const std::string& ballName) const { return read(ballName, 0) == 1; }
void SavedProgress::setSkinOwned(const std::string& ballName) { write(ballName, 1); }

void SavedProgress::markStartingSkinsOwned() {
    // The menu calls this each time it starts, in the frame it comes in: a skin already marked
    // is not written again, and the others are written together, one commit to disk for all.
    std::vector<std::pair<std::string, int>> missing;
    for (const char* name : kOwnedFromStart) {
        if (!ownsSkin(name)) missing.emplace_back(name, 1);
    }
    if (!missing.empty() && writable()) store_->setInts(missing);
}

std::map<std::string, int> SavedProgress::freshValues() {
    std::map<std::string, int> values;
    for (const char* name : kOwnedFromStart) values.emplace(name, 1);
    return values;
}

void SavedProgress::resetAll() {
    if (writable()) store_->deleteAll();
}

bool SavedProgress::parseCoinLabel(std::string_view text, int& out) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    const size_t digitsBegin = i;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Stop growing once past int's range; the rest of the digits still have to be digits.
        if (value <= INT_MAX) value = value * 10 + (text[i] - '0');
    }
    if (i == digitsBegin) return false;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i != text.size()) return false;
    out = value > INT_MAX ? INT_MAX : static_cast<int>(value);
    return true;
}

int SavedProgress::saturatingAdd(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

bool SavedProgress::bankCoinLabel(std::string_view label) {
    int earned = 0;
    if (!parseCoinLabel(label, earned)) {
        eng::logWarning("SavedProgress: coin label '" + std::string(label) +
                        "' is not a whole number; no coins added");
        return false;
    }
    if (!writable()) return false;
    setCoins(saturatingAdd(coins(), earned));
    return true;
}

bool SavedProgress::storeCoinLabel(std::string_view label) {
    int amount = 0;
    if (!parseCoinLabel(label, amount)) {
        eng::logWarning("SavedProgress: coin label '" + std::string(label) +
                        "' is not a whole number; coins left as they were");
        return false;
    }
    if (!writable()) return false;
    setCoins(amount);
    return true;
}
