#include "app/App.h"


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <ctime>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>

#include "app/GameReport.h"
#include "app/ProcessStats.h"
#include "app/SaveStress.h"
#include "app/StateHash.h"
#include "app/WebLoop.h"
#include "app/bot/BotPilot.h"
#include "engine/ads.h"
#include "engine/audio.h"
#include "engine/core.h"
#include "engine/input.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "game/frontend/AudioSettings.h"
#include "game/frontend/DevFlags.h"
#include "game/frontend/QuitRequest.h"
#include "game/frontend/SettingsStore.h"
#include "game/services/AdsManager.h"
#include "game/services/SavedProgress.h"
#include "shared/Facts.h"

namespace app {
namespace {

constexpr float kHeadlessDelta = 1.0f / 60.0f;
// A headless run with neither a frame limit nor a script stops after this many frames.
constexpr long kDefaultHeadlessFrames = 600;
// A headless bot run without a frame limit stops when its level run ends, or after this many
// frames (five minutes of game time) if it never does.
constexpr long kBotHeadlessFrames = 60L * 300;
// The report's settled frame times leave out the first two seconds of frames: the start of the
// scene with its fade-in.
constexpr long kSettleFrames = 120;

std::string dataFolder(const Options& o, std::string& error) {
    std::string dir = o.dataDir;
    if (dir.empty()) dir = eng::userDataFolder("DropShaft", "dropshaft");
    if (dir.empty()) {
        error = "no user data folder on this system; pass --data-dir DIR";
        return {};
    }
    std::error_code ec;
    eng::path::makeDirectories(dir, ec);
    if (ec || !eng::path::isDirectory(dir)) {
        error = "cannot use the data folder '" + dir + "': " + (ec ? ec.message() : "not a folder");
        return {};
    }
    return dir;
}

}  // namespace

App::App(Options options) : options_(std::move(options)) {}

App::~App() {
    if (recorder_) recorder_->finish();
    // The engine ends the scene first, while the game services below still exist.
    engine_.reset();
}

bool App::start(std::string& error) {
    startEntry_ = eng::monotonicSeconds();
    eng::EngineConfig config;
    config.headless = options_.headless;
    config.render = options_.headless && !options_.screenshotFile.empty();
    config.screenWidth = options_.screenWidth;
    config.screenHeight = options_.screenHeight;
    config.inputScript = options_.inputScript;
    config.seed = options_.seed.value_or(options_.headless ? 1 : static_cast<unsigned long long>(std::time(nullptr)));
    config.adsMode = options_.adsMode;
    if (config.adsMode.empty()) {
        if (const char* env = std::getenv(eng::kAdModeVariable)) config.adsMode = env;
    }
    // Headless runs have nobody to press close: adverts close themselves at their end.
    if (options_.headless) config.adsMode += config.adsMode.empty() ? "autoclose" : ",autoclose";

    std::string dir = dataFolder(options_, error);
    if (dir.empty()) return false;
    if (!folderLock_.acquire(dir, error)) return false;
    config.prefsPath = dir + "/progress.db";
    config.prefsFreshValues = SavedProgress::freshValues();
    config.settingsPath = dir + "/settings.db";
    if (!options_.assetDir.empty()) {
        // Templates named in code resolve against the same folder as the scenes.
        config.assetRoot = options_.assetDir;
        eng::setDefaultAssetRoot(options_.assetDir);
    }

    // The same ball the desktop entry's icon is drawn from.
    config.windowIcon = "sprites/balls/ball_normal.svg";

    // A headless run plays no sound: no clip needs its samples decoded, and nothing here reads
    // the log of what would have played.
    eng::AudioClip::setReadAllOnUse(config.headless);
    config.keepSoundLog = false;

    // Every scene the player can reach is read before anything starts (and so before the menu
    // writes a thing), so a broken or missing level stops the start with its file and place,
    // not the player on a loading screen later. The check runs beside the engine's start (the
    // window and devices take as long as the check); it builds the first scene first and keeps it.
    const int first = options_.scene.value_or(0);
    std::optional<eng::BuildList> buildList;
    std::unique_ptr<eng::SceneManager::BackgroundCheck> check;
    if (options_.demo) {
        buildList = eng::BuildList::parse(
            nlohmann::json::parse(R"([{"index": 0, "name": "Demo", "file": "scenes/demo.json"}])"), "demo", error);
        if (!buildList) return false;
    } else {
        const std::string root = config.assetRoot.empty() ? eng::defaultAssetRoot() : config.assetRoot;
        std::string why;
        buildList = eng::BuildList::load("scenes/build_list.json", root, why);
        if (!buildList) {
            eng::logError(why);
            error = "the build list could not be read (see the log above)";
            return false;
        }
    }
    if (!buildList->at(first)) {
        error = "--scene: no scene with index " + std::to_string(first) + " (the build list has " +
                std::to_string(buildList->size()) + ")";
        badArgument_ = true;
        return false;
    }
    if (!options_.demo) {
        const std::string root = config.assetRoot.empty() ? eng::defaultAssetRoot() : config.assetRoot;
        // Headless, there is no window or device to open meanwhile: the check runs in wait().
        check = std::make_unique<eng::SceneManager::BackgroundCheck>(*buildList, root, first, !config.headless);
    }

    // In a window, the first scene's images are asked for as soon as the check has built it and
    // the window stands, so they are made while the rest of the engine starts; the first frames
    // would otherwise ask for them only once everything is up, and show black until they are made.
    std::function<void(eng::Engine&)> whileStarting;
    if (check && !options_.headless) {
        whileStarting = [&check](eng::Engine& e) { e.askForFirstImages(check->firstRoots()); };
    }
    // Headless, the check runs whole before the engine starts: a scene's document at its largest
    // (the menu's) then stands beside nothing but the program, instead of on top of the world,
    // the physics and the stores (their heap and their libraries' pages), so the run's peak
    // memory is the level's own. The check needs nothing of the engine.
    if (check && options_.headless) check->wait();
    engine_ = eng::Engine::create(config, error, whileStarting);
    // Nothing below makes scene objects or loads templates before the check is over.
    const bool checked = !check || check->wait();
    if (!engine_) return false;
    auto& scenes = engine_->scenes();
    scenes.setBuildList(std::move(*buildList));
    if (!checked) {
        const int broken = check->failedIndex();
        error = "scene " + std::to_string(broken) + " (" + scenes.sceneNameAt(broken) +
                ") of the build list cannot be loaded (see the log above)";
        return false;
    }
    eng::World& world = engine_->world();

    devFlags_ = std::make_unique<DevFlags>();
    devFlags_->dev = options_.dev;
    world.setService<DevFlags>(devFlags_.get());
    settingsStore_ = std::make_unique<SettingsStore>();
    settingsStore_->store = &engine_->settings();
    world.setService<SettingsStore>(settingsStore_.get());
    quitRequest_ = std::make_unique<QuitRequest>();
    world.setService<QuitRequest>(quitRequest_.get());
    AudioSettings(&engine_->settings(), &engine_->audio()).apply();

    // The advertising stand-in: the game's placements and its deployment id.
    auto& ads = engine_->ads();
    ads.setPlacement(facts::kRewardedPlacement, eng::PlacementKind::Rewarded);
    ads.setPlacement(facts::kNextLevelPlacement, eng::PlacementKind::Interstitial);
    ads.setPlacement(facts::kTryAgainPlacement, eng::PlacementKind::Interstitial);
    AdsManager::setDeploymentGameId(eng::adGameIdFromSettings(eng::adEnvironment(), dir + "/settings.json"));

    if (!options_.recordFile.empty()) {
        auto& screen = engine_->screen();
        recorder_ = std::make_unique<eng::InputRecorder>(
            eng::Vec2{static_cast<float>(screen.width), static_cast<float>(screen.height)});
        if (!recorder_->open(options_.recordFile, error)) return false;
        engine_->input().setRecorder(recorder_.get());
    }

    if (options_.bot) {
        // Headless without a frame limit, the run ends with the bot's level run, so the bot
        // neither moves on from a win nor retries after a final defeat.
        BotPilot::Options pilot;
        if (options_.headless && !options_.frames) pilot.moveOn = pilot.retry = false;
        // A rider takes no revive either: its run ends at its first death.
        if (options_.botRides) pilot.rideAfterFirstDrop = true, pilot.useRevive = false;
        bot_ = std::make_unique<BotInputBackend>(world, pilot);
        engine_->input().setBackend(bot_.get());
    }

    const bool loaded = check ? scenes.loadSceneNow(first, check->takeFirst()) : scenes.loadSceneNow(first);
    if (!loaded) {
        error = "scene " + std::to_string(first) + " could not be loaded (see the log above)";
        return false;
    }
    firstSceneMs_ = scenes.lastSwapMs();
    swapsSeen_ = scenes.swapCount();
    switchFrames_.keepLog(!options_.frameLogFile.empty());
    lastTime_ = eng::monotonicSeconds();
    return true;
}

void App::setSuspended(bool suspended) {
    if (suspended == suspended_) return;
    suspended_ = suspended;
    if (suspended) {
        engine_->audio().pauseAll();
    } else {
        if (!unfocused_) engine_->audio().resumeAll();
        lastTime_ = nextFrameAt_ = eng::monotonicSeconds();  // the time away does not count
    }
}

bool App::frameDue(double now) {
    const int fps = engine_->world().time().targetFrameRate;
    if (fps <= 0) return true;
    const double period = 1.0 / fps;
    // Display intervals jitter: a call up to a quarter of a frame early is on time. At 120 Hz
    // every other call runs a frame; at 90 or 144 Hz the frames still average the game's rate.
    if (now < nextFrameAt_ - period * 0.25) return false;
    nextFrameAt_ += period;
    if (nextFrameAt_ < now) nextFrameAt_ = now + period;  // fell behind: no catching up
    return true;
}

bool App::step() {
    // Before the events, so that a key pressed between two frames waits for the next one.
    if (pacedByDisplay_ && !suspended_ && !frameDue(eng::monotonicSeconds())) return !quit_;
    eng::PlatformEvents ev = eng::pumpEvents(*engine_);
    if (ev.quit) quit_ = true;
    if (ev.suspended) setSuspended(true);
    if (ev.resumed) setSuspended(false);
    // In the background but still on screen: the sounds stop and the frames go on, so a level
    // can show its pause panel (it pauses itself on the focus loss and waits for Resume).
    if (ev.focusLost && !unfocused_) {
        unfocused_ = true;
        engine_->audio().pauseAll();
    }
    if (ev.focusGained && unfocused_) {
        unfocused_ = false;
        if (!suspended_) engine_->audio().resumeAll();
    }
    if (quit_) return false;
    if (suspended_) {
        if (!pacedByDisplay_) eng::sleepSeconds(0.05);
        return true;
    }

    float delta = kHeadlessDelta;
    const double now = eng::monotonicSeconds();
    if (!options_.headless) {
        delta = static_cast<float>(now - lastTime_);
        lastTime_ = now;
    }

    // Whether images were still being made as this frame began (see execToFirstFullFrameMs_).
    const bool imagesWaiting = engine_->renderSystem() && engine_->renderSystem()->spritesPending();
    const double t0 = eng::monotonicSeconds();
    engine_->frame(delta);
    const double t1 = eng::monotonicSeconds();
    frameMs_.add(static_cast<float>((t1 - t0) * 1000.0));
    const bool swapped = engine_->scenes().swapCount() != swapsSeen_;
    swapsSeen_ = engine_->scenes().swapCount();
    ++framesRun_;
    runWatch_.afterFrame(engine_->world());

    auto& input = engine_->input();
    if (input.keyPressed(eng::Key::F3)) engine_->debugDraw().toggle();
    if (input.keyPressed(eng::Key::F11) && engine_->window() && !options_.headless) engine_->window()->toggleFullscreen();
    if (quitRequest_->requested) quit_ = true;

    const bool lastFrame = finishFrameLimits();
    const eng::RenderSystem* rs = engine_->renderSystem();
    const uint64_t spriteTextures = rs ? rs->spriteTexturesMade() : 0;
    const uint64_t textLines = rs ? rs->textLinesMade() : 0;
    if (engine_->window() && (!options_.headless || lastFrame)) engine_->render();
    const double frameEnd = eng::monotonicSeconds();
    wholeFrameMs_.add(static_cast<float>((frameEnd - now) * 1000.0));
    if (framesRun_ > kSettleFrames) settledFrameMs_.add(static_cast<float>((frameEnd - now) * 1000.0));
    if (swapped) {
        // Up to the new scene's first presented frame: the swap's frame draws the new scene.
        const bool rendered = engine_->window() && (!options_.headless || lastFrame);
        longestSwitchMs_ = std::max(longestSwitchMs_, rendered ? engine_->lastSwitchMs() : engine_->switchMsUntilNow());
    }
    FrameSample sample;
    sample.frame = framesRun_ - 1;
    sample.scene = engine_->world().sceneIndex();
    sample.wholeMs = static_cast<float>((frameEnd - now) * 1000.0);
    sample.updateMs = static_cast<float>((t1 - t0) * 1000.0);
    sample.renderMs = static_cast<float>((frameEnd - t1) * 1000.0);
    sample.spriteTextures = rs ? static_cast<int>(rs->spriteTexturesMade() - spriteTextures) : 0;
    sample.textLines = rs ? static_cast<int>(rs->textLinesMade() - textLines) : 0;
    sample.loading = engine_->scenes().pendingLoads() > 0;
    sample.swapped = swapped;
    switchFrames_.add(sample);
    if (startupMs_ < 0.0) {
        startupMs_ = (frameEnd - startEntry_) * 1000.0;
        execToFirstFrameMs_ = procstats::msSinceExec();
    }
    // Images are rasterised beside the frames: the first frames of a window draw the scene
    // without those still being made. A frame that left none waiting drew them all (sprites are
    // made before a frame draws, and one it asks for that is not made stays waiting). The one
    // counted is the first that also began with none waiting: a scene's fade holds it black
    // until then (SceneFader), so this is the first frame that shows the whole scene. Never the
    // first frame: before it has drawn, nothing has been asked for.
    if (execToFirstFullFrameMs_ < 0.0 && rs && engine_->window() && (!options_.headless || lastFrame) &&
        !imagesWaiting && !rs->spritesPending() && framesRun_ > 1) {
        execToFirstFullFrameMs_ = procstats::msSinceExec();
    }
    if (!options_.headless && !pacedByDisplay_) {
        // Cap the loop to the game's requested frame rate.
        const int fps = engine_->world().time().targetFrameRate;
        if (fps > 0) {
            const double budget = 1.0 / fps;
            const double spent = eng::monotonicSeconds() - now;
            if (spent < budget) eng::sleepSeconds(budget - spent);
        }
    }
    return !lastFrame && !quit_;
}

bool App::finishFrameLimits() {
    if (options_.frames) return framesRun_ >= *options_.frames;
    if (!options_.headless) return false;
    if (bot_) return bot_->pilot().runOver() || framesRun_ >= kBotHeadlessFrames;
    if (!options_.inputScript.empty()) {
        auto* scripted = dynamic_cast<eng::ScriptedInputBackend*>(&engine_->inputBackend());
        return scripted && scripted->finished();
    }
    return framesRun_ >= kDefaultHeadlessFrames;
}

int App::run() {
    if (options_.frames && *options_.frames == 0) {
        if (engine_->window()) engine_->render();
    } else {
        while (step()) {
        }
    }
    int code = 0;
    std::string error;
    if (recorder_) {
        recorder_->finish();
        if (recorder_->writeFailed()) {
            std::fprintf(stderr, "dropshaft: --record: could not write '%s' whole\n", options_.recordFile.c_str());
            code = 1;
        }
    }
    if (!options_.screenshotFile.empty()) {
        if (!engine_->saveScreenshot(options_.screenshotFile, error)) {
            std::fprintf(stderr, "dropshaft: screenshot failed: %s\n", error.c_str());
            code = 1;
        }
    }
    if (!options_.frameLogFile.empty() && !switchFrames_.writeLog(options_.frameLogFile, error)) {
        std::fprintf(stderr, "dropshaft: --frame-log: %s\n", error.c_str());
        code = 1;
    }
    if (!options_.reportFile.empty() && !writeReport(options_.reportFile, error)) {
        std::fprintf(stderr, "dropshaft: report failed: %s\n", error.c_str());
        code = 1;
    }
    return code;
}

std::string App::reportJson() const {
    nlohmann::json j;
    auto& world = engine_->world();
    j["sceneIndex"] = world.sceneIndex();
    j["sceneName"] = world.sceneName();
    j["frames"] = framesRun_;
    auto timeStats = [](const FrameTimes& t, const char* measures) {
        return nlohmann::json{{"meanMs", t.meanMs()}, {"p99Ms", t.percentileMs(0.99)}, {"maxMs", t.maxMs()},
                              {"measures", measures}};
    };
    j["frameTime"] = timeStats(frameMs_, "update plus physics");
    j["wholeFrameTime"] = timeStats(wholeFrameMs_, "events, update, render and present, without the frame-rate cap's sleep");
    j["settledFrameTime"] = timeStats(settledFrameMs_, "as wholeFrameTime, from the 121st frame on (after the first scene's start and fade-in)");
    // Cold start: start() entry to the end of the first frame (null if no frame ran).
    j["startupMs"] = startupMs_ >= 0.0 ? nlohmann::json(startupMs_) : nlohmann::json(nullptr);
    // From the exec of the process, for a program started on its own (in a test's process it
    // counts the test's life too).
    j["execToFirstFrameMs"] = execToFirstFrameMs_ >= 0.0 ? nlohmann::json(execToFirstFrameMs_) : nlohmann::json(nullptr);
    // The same up to the first presented frame that drew every image it showed (null if the run
    // ended before one, and in a run that draws nothing).
    j["execToFirstFullFrameMs"] =
        execToFirstFullFrameMs_ >= 0.0 ? nlohmann::json(execToFirstFullFrameMs_) : nlohmann::json(nullptr);
    // The longest scene change after the first scene: reading, building and swapping in a
    // scene and presenting its first frame, without the fade around it (0 if the run stayed in
    // its first scene).
    j["sceneSwitchMs"] = longestSwitchMs_;
    // Frame by frame around each change (the first scene's start included): the longest
    // frame, which frame it was, and what the renderer still made once the new scene showed.
    nlohmann::json changes = nlohmann::json::array();
    for (const SwitchFrames::Change& c : switchFrames_.changes()) {
        changes.push_back({{"from", c.fromScene < 0 ? nlohmann::json(nullptr) : nlohmann::json(c.fromScene)},
                           {"to", c.scene},
                           {"firstFrame", c.firstFrame},
                           {"swapFrame", c.swapFrame},
                           {"frames", c.frames},
                           {"longestFrameMs", c.longestMs},
                           {"longestFrame", c.longestFrame},
                           {"spriteTexturesAfterSwap", c.spriteTexturesAfter},
                           {"textLinesAfterSwap", c.textLinesAfter},
                           {"settled", c.settled}});
    }
    j["sceneChanges"] = changes;
    j["firstSceneMs"] = firstSceneMs_;
    j["peakResidentKb"] = procstats::peakResidentKb();
    // As the report is written: beside the peak, it shows whether the peak was the run's steady
    // level or something passing (the start-up check).
    j["residentKb"] = procstats::residentKb();
    const procstats::CodeResidency code = procstats::codeResidency();
    j["codeResidentKb"] = code.residentKb;
    j["codeMappedKb"] = code.mappedKb;
    if (auto* rs = engine_->renderSystem()) {
        j["drawCalls"] = rs->stats().drawCalls;
    }
    nlohmann::json prefs = nlohmann::json::object();
    for (const auto& [k, v] : engine_->prefs().all()) prefs[k] = v;
    j["prefs"] = prefs;
    addGameReport(world, runWatch_, j);
    if (bot_) {
        const BotPilot& pilot = bot_->pilot();
        j["bot"] = {{"deaths", pilot.deaths()},
                    {"revives", pilot.revives()},
                    {"wins", pilot.wins()},
                    {"coinsTaken", pilot.coinsTaken()},
                    {"runOver", pilot.runOver()}};
    }
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(stateHash(world, &engine_->prefs())));
    j["stateHash"] = hash;
    return j.dump(2);
}

bool App::writeReport(const std::string& path, std::string& error) const {
    // stdio, not a stream: the stream and locale code would be mapped for this one write, at the
    // end of the run, when the memory in use is at its highest.
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        error = "cannot write '" + path + "'";
        return false;
    }
    const std::string text = reportJson() + "\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // A full disk shows only when the buffer is written out.
    if (std::fclose(out) != 0 || !written) {
        error = "cannot write '" + path + "' whole";
        return false;
    }
    return true;
}

int runMain(const std::vector<std::string>& args) {
    ParseResult parsed = parseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "dropshaft: %s\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::printf("dropshaft %s\n", DS_VERSION);
        return 0;
    }
    if (parsed.options.listComponents) {
        std::fputs(eng::componentReference().c_str(), stdout);
        return 0;
    }
    if (const char* env = std::getenv(eng::kAdModeVariable); env && parsed.options.adsMode.empty()) {
        // The variable stands for --ads and is held to the same rules.
        eng::AdSettings settings;
        std::string why;
        if (!eng::parseAdMode(env, settings, why)) {
            std::fprintf(stderr, "dropshaft: %s: %s\n", eng::kAdModeVariable, why.c_str());
            return 2;
        }
    }
    if (std::string problem = checkOptionPaths(parsed.options); !problem.empty()) {
        std::fprintf(stderr, "dropshaft: %s\n", problem.c_str());
        return 2;
    }
    if (parsed.options.stressSaves) return runSaveStress(parsed.options);
#ifdef __EMSCRIPTEN__
    // In a browser the page's animation frames drive the game (app/WebLoop.cpp); headless runs
    // go on below as everywhere.
    if (!parsed.options.headless) return runInBrowser(parsed.options);
#endif
    App app(parsed.options);
    std::string error;
    if (!app.start(error)) {
        std::fprintf(stderr, "dropshaft: %s\n", error.c_str());
        return app.failedOnArgument() ? 2 : 1;
    }
    return app.run();
}

}  // namespace app
