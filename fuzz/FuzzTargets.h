#pragma once
// What each fuzzer does with one input, shared by the libFuzzer programs in this folder and by
// the unit test that replays the inputs kept under fuzz/regressions/. Each function feeds the
// bytes through the program's real reading path and returns an empty string when everything
// held, or what went wrong when the reader broke one of its own promises (a crash, a leak or
// undefined behaviour is left to the sanitizers).
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/App.h"
#include "app/Options.h"
#include "engine/ads/AdSettings.h"
#include "engine/core/SceneObject.h"
#include "engine/input/InputScript.h"
#include "engine/scene/AssetRoot.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/Template.h"
#include "engine/scene/TemplateLibrary.h"

namespace fuzz {

// Where the inputs pretend to live: under the asset root, so their references to shipped
// templates, sprites and clips resolve as a shipped file's would. Neither file exists.
inline constexpr const char* kSceneFile = "scenes/fuzz_input.json";
inline constexpr const char* kTemplateFile = "templates/fuzz_input.json";

inline size_t countTree(const eng::SceneObject& o) {
    size_t n = 1;
    for (size_t i = 0; i < o.childCount(); ++i) n += countTree(*o.child(i));
    return n;
}

// The real program, headless, once per process: what a fuzzer loads is swapped in as a level
// scene and runs a few frames, so its bodies are built by the physics engine and every component
// starts and updates with the values it was given.
inline app::App& runningGame() {
    static app::App* game = [] {
        app::Options o;
        o.headless = true;
        o.adsMode = "never";
        o.dataDir = (std::filesystem::temp_directory_path() / ("ds-fuzz-" + std::to_string(getpid()))).string();
        std::error_code ec;
        std::filesystem::create_directories(o.dataDir, ec);
        auto* a = new app::App(o);
        std::string error;
        if (!a->start(error)) {
            std::fprintf(stderr, "fuzz: the game does not start: %s\n", error.c_str());
            std::abort();
        }
        static const std::string folder = o.dataDir;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return a;
    }();
    return *game;
}

inline constexpr int kFramesRun = 8;

inline void runFrames(std::vector<std::unique_ptr<eng::SceneObject>> roots) {
    app::App& game = runningGame();
    eng::World& world = game.engine().world();
    world.loadScene(1, "Fuzz", [&roots](eng::World& w) {
        for (auto& r : roots) w.adopt(std::move(r));
    });
    for (int i = 0; i < kFramesRun; ++i) game.engine().frame(1.0f / 60.0f);
    world.loadScene(0, "Empty", [](eng::World&) {});
}

inline bool hasLabel(const std::string& error, const std::string& label) {
    return error.rfind(label + ": ", 0) == 0 && error.find('\n') == std::string::npos;
}

// The scene text loaded in one go and again in single-object steps, as a background load
// does: both must agree, a refusal must name the file, and a success must hand over every
// object it counted.
inline std::string runScene(std::string_view data) {
    const std::string text(data);
    eng::SceneLoader whole(kSceneFile);
    whole.setText(text);
    const bool ok = whole.loadAll();

    eng::SceneLoader steps(kSceneFile);
    steps.setText(text);
    bool stepOk = steps.parse();
    float last = steps.fraction();
    while (stepOk && !steps.done()) {
        stepOk = steps.buildSome(1);
        const float f = steps.fraction();
        if (f < last || f > 1.0f)
            return "progress went from " + std::to_string(last) + " to " + std::to_string(f);
        last = f;
    }

    if (ok != stepOk)
        return "loading at once and in steps disagree: '" + whole.error() + "' / '" +
               steps.error() + "'";
    if (!ok) {
        if (!hasLabel(whole.error(), whole.label()))
            return "a refusal without the file's name: " + whole.error();
        if (whole.error() != steps.error())
            return "different refusals: '" + whole.error() + "' / '" + steps.error() + "'";
        if (!whole.takeRoots().empty()) return "a refused scene handed out objects";
        return {};
    }
    for (eng::SceneLoader* loader : {&whole, &steps}) {
        size_t built = 0;
        std::vector<std::unique_ptr<eng::SceneObject>> roots = loader->takeRoots();
        for (const auto& root : roots) built += countTree(*root);
        if (built < loader->objectCount()) {
            return "built " + std::to_string(built) + " objects of " +
                   std::to_string(loader->objectCount());
        }
        if (loader == &whole) runFrames(std::move(roots));
    }
    return {};
}

// The template text checked as a first load checks a template file; a template that passes
// must build again, as later copies do. The library forgets it afterwards, so every input
// stands alone.
inline std::string runTemplate(std::string_view data) {
    eng::TemplateLibrary& library = eng::TemplateLibrary::global();
    struct Forget {
        eng::TemplateLibrary& library;
        ~Forget() { library.forget(kTemplateFile, eng::defaultAssetRoot()); }
    } forget{library};
    std::string error;
    auto tmpl = library.loadText(kTemplateFile, data, eng::defaultAssetRoot(), error);
    if (!tmpl) {
        if (error.empty()) return "refused without a message";
        // Files are named from the asset folder's own name on ("dropshaft/templates/...").
        const std::string folder = std::filesystem::path(eng::defaultAssetRoot()).filename().string();
        if (!hasLabel(error, folder + "/" + std::string(kTemplateFile)))
            return "a refusal without the file's name: " + error;
        return {};
    }
    for (int copy = 0; copy < 2; ++copy) {
        std::string again;
        std::unique_ptr<eng::SceneObject> root = tmpl->build(again);
        if (!root) return "a checked template did not build again: " + again;
        if (copy == 1) {
            std::vector<std::unique_ptr<eng::SceneObject>> roots;
            roots.push_back(std::move(root));
            runFrames(std::move(roots));
        }
    }
    return {};
}

// An input script parsed, written back and parsed again: the second reading must be the first.
inline std::string runInputScript(std::string_view data) {
    eng::InputScript script;
    std::string error;
    if (!eng::InputScript::parse(data, "fuzz.txt", script, error)) {
        if (error.rfind("fuzz.txt:", 0) != 0)
            return "a refusal without the source's name: " + error;
        return {};
    }
    const std::string text = script.toText();
    eng::InputScript again;
    if (!eng::InputScript::parse(text, "written.txt", again, error))
        return "its own text does not read back: " + error;
    if (again.screenSize.x != script.screenSize.x || again.screenSize.y != script.screenSize.y ||
        again.endFrame != script.endFrame || again.records.size() != script.records.size()) {
        return "the written script reads back different:\n" + text;
    }
    for (size_t i = 0; i < script.records.size(); ++i) {
        const eng::InputRecord& a = script.records[i];
        const eng::InputRecord& b = again.records[i];
        if (a.frame != b.frame || !(a.state == b.state))
            return "record " + std::to_string(i) + " changed:\n" + text;
    }
    if (script.length() < 0) return "negative length";
    for (const eng::InputRecord& r : script.records) {
        if (!(script.stateAt(r.frame) == r.state))
            return "the state of frame " + std::to_string(r.frame) + " is not its record";
    }
    return {};
}

// A command line, one argument per line of the input, read as the program reads its own; an
// advertising mode it names goes on to that mode's reader, as the app passes it on.
inline std::string runCommandLine(std::string_view data) {
    std::vector<std::string> args;
    size_t pos = 0;
    while (pos <= data.size()) {
        size_t nl = data.find('\n', pos);
        if (nl == std::string_view::npos) nl = data.size();
        args.emplace_back(data.substr(pos, nl - pos));
        pos = nl + 1;
    }
    if (!args.empty() && args.back().empty()) args.pop_back();
    const app::ParseResult r = app::parseOptions(args);
    if (!r.error.empty()) {
        if (r.error.find('\n') != std::string::npos)
            return "a message of more than one line: " + r.error;
        return {};
    }
    const app::Options& o = r.options;
    if (o.screenWidth < 64 || o.screenWidth > 8192 || o.screenHeight < 64 ||
        o.screenHeight > 8192) {
        return "accepted a screen of " + std::to_string(o.screenWidth) + "x" +
               std::to_string(o.screenHeight);
    }
    if ((o.scene && *o.scene < 0) || (o.frames && *o.frames < 0))
        return "accepted a negative scene or frame count";
    if (!o.adsMode.empty()) {
        eng::AdSettings settings;
        std::string error;
        if (eng::parseAdMode(o.adsMode, settings, error)) {
            for (float v :
                 {settings.readyDelay, settings.rewardedLength, settings.interstitialLength}) {
                if (!std::isfinite(v) || v < 0.0f)
                    return "advert mode '" + o.adsMode + "' gave a time of " + std::to_string(v);
            }
        } else if (error.empty()) {
            return "advert mode '" + o.adsMode + "' refused without a message";
        }
    }
    return {};
}

}  // namespace fuzz
