#include "app/SaveStress.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "app/App.h"
#include "engine/core.h"
#include "engine/input.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/frontend/MainScreenController.h"
#include "game/run/GameControl.h"
#include "game/workshop/BuyUsingCoinButton.h"
#include "game/workshop/PageSwiper.h"
#include "game/workshop/WorkshopController.h"

namespace app {
namespace {

constexpr float kDelta = 1.0f / 60.0f;
// A scene change (loading screen, fades, an advert) must be over within this many frames.
constexpr int kMaxFramesPerSceneChange = 3000;
// The scene the program starts in. Starting a level writes nothing, so every write of the run
// goes through the reporting store installed right after the start.
constexpr int kStartScene = 1;

// One line on stdout in one write(2): no stdio buffer stands between a returned store call and
// the pipe, so a reported write is in the pipe even if a kill follows at once.
void emit(const std::string& text) {
    std::string line = text + "\n";
    const char* at = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(STDOUT_FILENO, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        at += n;
        left -= static_cast<size_t>(n);
    }
}

// Passes every call to the engine's store and reports each write before and after it.
class ReportingStore : public eng::PrefStore {
public:
    explicit ReportingStore(eng::PrefStore& inner) : inner_(inner) {}

    int getInt(const std::string& key, int defaultValue) override {
        return inner_.getInt(key, defaultValue);
    }
    void setInt(const std::string& key, int value) override {
        const long n = ++calls_;
        emit("begin " + std::to_string(n) + " set " + std::to_string(value) + " " + key);
        inner_.setInt(key, value);
        emit("done " + std::to_string(n));
    }
    bool hasKey(const std::string& key) override { return inner_.hasKey(key); }
    void deleteAll() override {
        const long n = ++calls_;
        emit("begin " + std::to_string(n) + " clear");
        inner_.deleteAll();
        emit("done " + std::to_string(n));
    }
    std::map<std::string, int> all() override { return inner_.all(); }

    long calls() const { return calls_; }

private:
    eng::PrefStore& inner_;
    long calls_ = 0;
};

// A finger the loop puts down and lifts.
class Finger : public eng::InputBackend {
public:
    int touches = 0;
    void poll(eng::InputFrame& out) override {
        out = {};
        out.touches = touches;
        out.pointer = {270.0f, 480.0f};
    }
};

class StressLoop {
public:
    StressLoop(App& app, ReportingStore& store, Finger& finger, uint64_t seed, long limit)
        : app_(app), store_(store), finger_(finger), state_(seed), limit_(limit) {}

    // Runs until the limit of store calls; false with a message when the game did not follow.
    bool run(std::string& error) {
        auto& scenes = app_.engine().scenes();
        const int count = scenes.sceneCount();
        if (count < 2) {
            error = "the build list needs the menu and at least one level";
            return false;
        }
        // Half the runs start in the menu, the others in a level.
        const int first = next(0, 1) == 0 ? 0 : static_cast<int>(next(1, count - 1));
        if (first != world().sceneIndex() && !loadNow(first, error)) return false;
        while (!finished()) {
            const bool ok = world().sceneIndex() == 0 ? menuRound(error) : levelRound(error);
            if (!ok) return false;
        }
        return true;
    }

private:
    eng::World& world() { return app_.engine().world(); }
    bool finished() const { return limit_ > 0 && store_.calls() >= limit_; }

    // splitmix64: the values written depend on the seed only.
    uint64_t nextRaw() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    long next(long lo, long hi) {
        return lo + static_cast<long>(nextRaw() % static_cast<uint64_t>(hi - lo + 1));
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) app_.engine().frame(kDelta);
    }

    bool loadNow(int index, std::string& error) {
        if (!app_.engine().scenes().loadSceneNow(index)) {
            error = "scene " + std::to_string(index) + " could not be loaded";
            return false;
        }
        frames(2);
        return true;
    }

    // Runs frames until the scene has changed away from `from` and the new one has started.
    bool waitForSceneChange(int from, std::string& error) {
        for (int i = 0; i < kMaxFramesPerSceneChange; ++i) {
            frames(1);
            if (world().sceneIndex() != from && !world().sceneChangePending()) {
                frames(2);
                return true;
            }
        }
        error = "scene " + std::to_string(from) + " did not hand over to another scene within " +
                std::to_string(kMaxFramesPerSceneChange) + " frames";
        return false;
    }

    std::string scoreLabel() { return " " + std::to_string(next(0, 250)); }

    // A level: a few deaths with revives (each banks the score), then a win (banks again) and
    // the touch that raises the reached level and loads the next scene.
    bool levelRound(std::string& error) {
        const int level = world().sceneIndex();
        GameControl* run = GameControl::instance.get();
        if (!run || !run->scoreText) {
            error = "level " + std::to_string(level) + " has no run controller with a score label";
            return false;
        }
        const long deaths = next(2, 8);
        for (long i = 0; i < deaths && !finished(); ++i) {
            run->scoreText->text = scoreLabel();
            run->playerDead(eng::Vec2{0.0f, 0.0f});
            run->playerRevived();
            frames(1);
        }
        if (finished()) return true;
        run->scoreText->text = scoreLabel();
        run->playerWin(0.0f, 0.0f);
        finger_.touches = 0;
        frames(2);
        finger_.touches = 1;
        const bool changed = waitForSceneChange(level, error);
        finger_.touches = 0;
        return changed;
    }

    // The menu: a random run of the developer shortcut, upgrade purchases, skin purchases,
    // selections and resets, then a level.
    bool menuRound(std::string& error) {
        MainScreenController* menu = MainScreenController::instance.get();
        WorkshopController* shop = WorkshopController::instance.get();
        if (!menu || !shop) {
            error = "the menu scene has no main screen or workshop controller";
            return false;
        }
        const long actions = next(6, 16);
        for (long i = 0; i < actions && !finished(); ++i) {
            switch (next(0, 7)) {
                case 0:
                    menu->cheat();
                    break;
                case 1:
                    menu->resetDatabase();
                    break;
                case 2:
                    shop->buySpeed();
                    break;
                case 3:
                    shop->buyMagnetDuration();
                    break;
                case 4:
                    shop->buyDashDuration();
                    break;
                case 5:
                    shop->buyShieldDuration();
                    break;
                default:
                    skinRound(*shop);
                    break;
            }
        }
        if (finished()) return true;
        const int levels = app_.engine().scenes().sceneCount() - 1;
        menu->goToLevel(static_cast<int>(next(1, levels)));
        return waitForSceneChange(0, error);
    }

    // The change-ball screen: turn to a page, press its buy button, select the skin, go back.
    void skinRound(WorkshopController& shop) {
        shop.changeBallScreen();
        frames(1);
        PageSwiper* pages = shop.pageSwiper.get();
        if (pages && !shop.ballSkins.empty()) {
            pages->currentPage =
                static_cast<int>(next(1, static_cast<long>(shop.ballSkins.size())));
            pages->setBuyAndSelectButton(pages->currentPage - 1);
            for (BuyUsingCoinButton* button : world().findAll<BuyUsingCoinButton>()) {
                if (finished()) break;
                button->ClickBuy();
            }
            if (!finished()) shop.selectBall();
        }
        shop.backtoWorkshop();
    }

    App& app_;
    ReportingStore& store_;
    Finger& finger_;
    uint64_t state_;
    long limit_;
};

}  // namespace

int runSaveStress(const Options& options) {
    Options o = options;
    o.headless = true;
    o.dev = true;  // the developer shortcut is one of the writers
    o.scene = kStartScene;
    o.frames.reset();
    if (o.adsMode.empty()) o.adsMode = "instant";

    App app(o);
    std::string error;
    if (!app.start(error)) {
        std::fprintf(stderr, "dropshaft: %s\n", error.c_str());
        return 1;
    }
    eng::Engine& engine = app.engine();
    eng::PrefStore& real = engine.prefs();
    for (const auto& [key, value] : real.all()) {
        emit("loaded " + std::to_string(value) + " " + key);
    }

    ReportingStore store(real);
    Finger finger;
    eng::InputBackend* ownInput = engine.input().backend();
    engine.world().setService<eng::PrefStore>(&store);
    engine.input().setBackend(&finger);
    emit("ready");

    StressLoop loop(app, store, finger, o.seed.value_or(1), o.stressSaves.value_or(0));
    const bool ok = loop.run(error);

    // The engine outlives the two stand-ins: give it back its own.
    engine.world().setService<eng::PrefStore>(&real);
    engine.input().setBackend(ownInput);
    if (!ok) {
        std::fprintf(stderr, "dropshaft: save stress: %s\n", error.c_str());
        return 1;
    }
    emit("finished");
    return 0;
}

}  // namespace app
