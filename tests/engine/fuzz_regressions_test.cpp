// The readers the fuzzers under fuzz/ drive: every input kept under fuzz/regressions/ is
// replayed through the fuzzers' own entry points (the sanitizer build turns a return of the
// fault into a failure), the handwritten seeds stay valid files of their format, and the
// in-memory loading the fuzzers use behaves like loading the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ads/AdGameId.h"
#include "engine/core/Log.h"
#include "engine/scene/AssetRoot.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "fuzz/FuzzTargets.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFuzzDir = fs::path(DS_ASSET_DIR) / ".." / "fuzz";

struct Target {
    const char* name;
    std::string (*run)(std::string_view);
};

const Target kTargets[] = {{"scene", fuzz::runScene},
                           {"template", fuzz::runTemplate},
                           {"input_script", fuzz::runInputScript},
                           {"command_line", fuzz::runCommandLine}};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (e.is_regular_file() && e.path().filename().string().front() != '.') {
            files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzInputs : public ::testing::Test {
protected:
    void SetUp() override { eng::setLogToStderr(false); }
    void TearDown() override { eng::setLogToStderr(true); }
};

TEST_F(FuzzInputs, KeptRegressionsPassTheirTarget) {
    size_t replayed = 0;
    for (const Target& t : kTargets) {
        for (const fs::path& file : filesIn(kFuzzDir / "regressions" / t.name)) {
            SCOPED_TRACE(file.string());
            EXPECT_EQ(t.run(readFile(file)), "");
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0u) << "no regression inputs under " << (kFuzzDir / "regressions").string();
}

TEST_F(FuzzInputs, SeedsAreValidFilesOfTheirFormat) {
    size_t seeds = 0;
    for (const Target& t : kTargets) {
        const std::vector<fs::path> files = filesIn(kFuzzDir / "corpus" / t.name);
        EXPECT_FALSE(files.empty()) << "no seeds for " << t.name;
        for (const fs::path& file : files) {
            SCOPED_TRACE(file.string());
            const std::string text = readFile(file);
            const std::string name = t.name;
            std::string error;
            if (name == "scene") {
                eng::SceneLoader loader(file.string());
                EXPECT_TRUE(loader.loadAll()) << loader.error();
            } else if (name == "template") {
                EXPECT_NE(eng::TemplateLibrary::global().loadText(fuzz::kTemplateFile, text,
                                                                  eng::defaultAssetRoot(), error),
                          nullptr)
                    << error;
                eng::TemplateLibrary::global().forget(fuzz::kTemplateFile, eng::defaultAssetRoot());
            } else if (name == "input_script") {
                eng::InputScript script;
                EXPECT_TRUE(eng::InputScript::parse(text, file.string(), script, error)) << error;
            } else {
                std::vector<std::string> args;
                std::istringstream lines(text);
                for (std::string a; std::getline(lines, a);) args.push_back(a);
                EXPECT_EQ(app::parseOptions(args).error, "");
            }
            EXPECT_EQ(t.run(text), "");
            ++seeds;
        }
    }
    EXPECT_GT(seeds, 0u);
}

// A scene given as text loads as the same file would, and is named by that file in messages.
TEST_F(FuzzInputs, SceneTextLoadsLikeItsFile) {
    struct Case {
        const char* text;
        bool loads;
        const char* error;  // the start of the message for a refusal
    };
    const Case cases[] = {
        {R"({"name": "T", "objects": [{"name": "A", "children": [{"name": "B"}]}, {"name": "C"}]})",
         true, ""},
        {R"({"objects": [{"name": "A"}], "extra": 1})", false,
         "dropshaft/scenes/fuzz_input.json: extra: unknown key for a scene (it has \"name\" and "
         "\"objects\")"},
        {R"({"objects": [)", false,
         "dropshaft/scenes/fuzz_input.json: line 1, column 14: syntax error"},
        {R"({"objects": [{"name": "A", "position": [1e400, 0]}]})", false,
         "dropshaft/scenes/fuzz_input.json: $: number overflow parsing '1e400'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        eng::SceneLoader loader(fuzz::kSceneFile);
        loader.setText(c.text);
        EXPECT_EQ(loader.loadAll(), c.loads);
        if (c.loads) {
            const auto roots = loader.takeRoots();
            ASSERT_EQ(roots.size(), 2u);
            EXPECT_EQ(roots[0]->name, "A");
            EXPECT_NE(roots[0]->find("B"), nullptr);
            EXPECT_EQ(loader.sceneName(), "T");
        } else {
            EXPECT_EQ(loader.error().rfind(c.error, 0), 0u) << loader.error();
        }
    }
}

// A template given as text is checked like a first load, kept for its path until forgotten,
// and may name itself in a template field but not contain a copy of itself.
TEST_F(FuzzInputs, TemplateTextIsKeptUntilForgotten) {
    eng::TemplateLibrary& library = eng::TemplateLibrary::global();
    const std::string root = eng::defaultAssetRoot();
    std::string error;
    auto tmpl = library.loadText(fuzz::kTemplateFile, R"({"object": {"name": "Pool", "components": [
        {"type": "GroundPool", "groundPrefab": "templates/fuzz_input.json"}]}})",
                                 root, error);
    ASSERT_NE(tmpl, nullptr) << error;
    EXPECT_EQ(library.load(fuzz::kTemplateFile, root, error), tmpl);
    std::string again;
    EXPECT_NE(tmpl->build(again), nullptr) << again;

    library.forget(fuzz::kTemplateFile, root);
    EXPECT_EQ(library.load(fuzz::kTemplateFile, root, error), nullptr);
    EXPECT_EQ(error, "dropshaft/templates/fuzz_input.json: $: cannot open the file");

    error.clear();
    EXPECT_EQ(library.loadText(fuzz::kTemplateFile, R"({"object": {"name": "Nest", "children": [
                                   {"template": "templates/fuzz_input.json"}]}})",
                               root, error),
              nullptr);
    EXPECT_NE(error.find("the template contains an instance of itself"), std::string::npos)
        << error;
    EXPECT_EQ(library.load(fuzz::kTemplateFile, root, error), nullptr)
        << "a refused text is not kept";
}

// Only plain files are read as scene data: a template path naming a device or a folder is
// refused at once (reading /dev/zero used to go on until memory ran out).
TEST_F(FuzzInputs, TemplatePathsThatAreNotFilesAreRefused) {
    struct Case {
        const char* path;
        const char* why;  // the end of the message
    };
    // A named pipe would hang the load: it is refused without being opened for a writer.
    testsupport::ScratchDir scratch("ds-fifo");
    const std::string fifo = scratch.file("pipe.json");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string fifoWhy = fifo + ": $: is a named pipe, not a file that can be read";
    const Case cases[] = {
        {"/dev/zero", "/dev/zero: $: is a device, not a file that can be read"},
        {"/dev/null", "/dev/null: $: is a device, not a file that can be read"},
        {"templates", "dropshaft/templates: $: is a folder, not a file that can be read"},
        {"templates/not_there.json", "dropshaft/templates/not_there.json: $: cannot open the file"},
        {fifo.c_str(), fifoWhy.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        eng::SceneLoader loader(fuzz::kSceneFile);
        loader.setText(std::string(R"({"objects": [{"template": ")") + c.path + R"("}]})");
        EXPECT_FALSE(loader.loadAll());
        EXPECT_EQ(loader.error(), std::string("dropshaft/scenes/fuzz_input.json: objects[0].template: "
                                              "template '") +
                                      c.path + "' cannot be used: " + c.why);
    }
}

// A refusal that quotes the data (a path, a key) stays one line whatever characters the data
// holds: control characters are written as escapes.
TEST_F(FuzzInputs, MessagesQuotingTheDataStayOnOneLine) {
    struct Case {
        bool scene;  // a scene text, or else a template text
        const char* text;
        const char* part;  // what the message must contain
    };
    const Case cases[] = {
        {true,
         R"({"objects": [{"name": "S", "components": [{"type": "Image", "sprite": "a\nb.svg"}]}]})",
         "objects[0].components[0].sprite: cannot open '"},
        {true, R"({"objects": [{"na\nme": 1}]})",
         R"(dropshaft/scenes/fuzz_input.json: objects[0]["na\nme"]: unknown key for an object)"},
        {true, R"({"objects": [{"template": "templates/\u0001.json"}]})",
         R"(template 'templates/\x01.json' cannot be used)"},
        {false, R"({"object": {}, "x\ty": 1})",
         R"(dropshaft/templates/fuzz_input.json: x\ty: unknown key (a template file has "object"))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        if (c.scene) {
            eng::SceneLoader loader(fuzz::kSceneFile);
            loader.setText(c.text);
            EXPECT_FALSE(loader.loadAll());
            error = loader.error();
        } else {
            EXPECT_EQ(eng::TemplateLibrary::global().loadText(fuzz::kTemplateFile, c.text,
                                                              eng::defaultAssetRoot(), error),
                      nullptr);
        }
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_NE(error.find(c.part), std::string::npos) << error;
    }
}

// A list field read twice in one file (a component added to a template copy, then an
// override of the same field) used to leave the first reading's reference fix-ups pointing
// into freed storage. The second reading wins, and each of its bindings is resolved.
TEST_F(FuzzInputs, ListFieldReadTwiceKeepsTheSecondReading) {
    struct Case {
        int first;   // bindings in the added component
        int second;  // bindings in the override
    };
    const Case cases[] = {{1, 3}, {3, 1}, {2, 2}, {0, 4}};
    auto bindings = [](int n) {
        std::string list = "[";
        for (int i = 0; i < n; ++i) {
            list += std::string(i ? ", " : "") +
                    R"({"target": "Menu", "component": "MainScreenController",
                        "method": "play_btn_click"})";
        }
        return list + "]";
    };
    for (const Case& c : cases) {
        const std::string text =
            R"({"objects": [{"name": "Menu", "components": [{"type": "MainScreenController"}]},
                {"template": "templates/coin.json", "name": "Coin",
                 "components": [{"type": "Button", "onClick": )" +
            bindings(c.first) + R"(}], "overrides": {".": {"Button": {"onClick": )" +
            bindings(c.second) + "}}}}]}";
        SCOPED_TRACE(text);
        eng::SceneLoader loader(fuzz::kSceneFile);
        loader.setText(text);
        ASSERT_TRUE(loader.loadAll()) << loader.error();
        const auto roots = loader.takeRoots();
        ASSERT_EQ(roots.size(), 2u);
        const eng::Button* button = roots[1]->getComponent<eng::Button>();
        ASSERT_NE(button, nullptr);
        ASSERT_EQ(button->clickBindings.size(), static_cast<size_t>(c.second));
        for (const eng::Binding& b : button->clickBindings) {
            EXPECT_TRUE(b.valid());
            EXPECT_EQ(b.target().get(), roots[0].get());
        }
    }
}

// A reference read twice in one file (a component added to a template copy, then an override
// of it) ends as the last reading says: an override to null used to lose to the earlier path,
// whose fix-up still ran, and an earlier path that names nothing no longer matters.
TEST_F(FuzzInputs, ReferenceReadTwiceKeepsTheLastReading) {
    struct Case {
        const char* first;
        const char* second;
        const char* expected;  // the object the reference ends on, or null
    };
    const Case cases[] = {
        {R"("A")", "null", nullptr}, {R"("A")", R"("B")", "B"},       {"null", R"("B")", "B"},
        {R"("B")", R"("A")", "A"},   {R"("Nowhere")", R"("A")", "A"}, {"null", "null", nullptr},
    };
    for (const Case& c : cases) {
        const std::string text =
            std::string(R"({"objects": [{"name": "A", "components": [{"type": "Image"}]},
                {"name": "B", "components": [{"type": "Image"}]},
                {"template": "templates/coin.json", "name": "Coin",
                 "components": [{"type": "Button", "targetGraphic": )") +
            c.first + R"(}], "overrides": {".": {"Button": {"targetGraphic": )" + c.second +
            "}}}}]}";
        SCOPED_TRACE(text);
        eng::SceneLoader loader(fuzz::kSceneFile);
        loader.setText(text);
        ASSERT_TRUE(loader.loadAll()) << loader.error();
        const auto roots = loader.takeRoots();
        ASSERT_EQ(roots.size(), 3u);
        const eng::Button* button = roots[2]->getComponent<eng::Button>();
        ASSERT_NE(button, nullptr);
        if (!c.expected) {
            EXPECT_FALSE(button->targetGraphic);
        } else {
            const eng::SceneObject* want =
                std::string(c.expected) == "A" ? roots[0].get() : roots[1].get();
            ASSERT_TRUE(button->targetGraphic);
            EXPECT_EQ(button->targetGraphic.get(), want->getComponent<eng::Image>());
        }
    }
}

// Whole numbers beyond the int range are refused instead of wrapping round: in int and
// enumeration fields, 18446744073709551615 used to read as -1 and 4294967297 as 1.
TEST_F(FuzzInputs, NumbersBeyondTheIntRangeAreRefused) {
    struct Case {
        const char* component;  // a Canvas or a CanvasScaler with one field
        const char* error;      // empty: loads
    };
    const Case cases[] = {
        {R"("type": "Canvas", "sortOrder": -2147483648)", ""},
        {R"("type": "Canvas", "sortOrder": 2147483647)", ""},
        {R"("type": "Canvas", "sortOrder": 2147483648)", "sortOrder: number out of range"},
        {R"("type": "Canvas", "sortOrder": 18446744073709551615)",
         "sortOrder: number out of range"},
        {R"("type": "Canvas", "sortOrder": -2147483649)", "sortOrder: number out of range"},
        {R"("type": "CanvasScaler", "scaleMode": 1)", ""},
        {R"("type": "CanvasScaler", "scaleMode": "ScaleWithScreenSize")", ""},
        {R"("type": "CanvasScaler", "scaleMode": 4294967297)", "scaleMode: number out of range"},
        {R"("type": "CanvasScaler", "scaleMode": -4294967295)", "scaleMode: number out of range"},
    };
    for (const Case& c : cases) {
        const std::string text =
            std::string(R"({"objects": [{"name": "UI", "components": [{)") + c.component + "}]}]}";
        SCOPED_TRACE(text);
        eng::SceneLoader loader(fuzz::kSceneFile);
        loader.setText(text);
        const bool loads = loader.loadAll();
        if (*c.error == '\0') {
            ASSERT_TRUE(loads) << loader.error();
            const auto roots = loader.takeRoots();
            if (const auto* scaler = roots[0]->getComponent<eng::CanvasScaler>()) {
                EXPECT_EQ(scaler->scaleMode, eng::ScaleMode::ScaleWithScreenSize);
            } else {
                ASSERT_NE(roots[0]->getComponent<eng::Canvas>(), nullptr);
            }
        } else {
            EXPECT_FALSE(loads);
            EXPECT_EQ(
                loader.error(),
                std::string("dropshaft/scenes/fuzz_input.json: objects[0].components[0].") + c.error);
        }
    }
}

// The advertising settings file goes through the same JSON library: a number it cannot hold
// leaves the file ignored with a warning, like a syntax error, instead of ending the program.
TEST_F(FuzzInputs, SettingsFileWithAnOverlongNumberIsIgnored) {
    testsupport::ScratchDir dir("fuzz-settings");
    const std::string path = dir.file("settings.json");
    std::ofstream(path) << R"({"adGameId": "1234567", "volume": 1e400})";
    eng::LogCapture log;
    EXPECT_EQ(eng::adGameIdFromSettings({}, path), eng::kDefaultAdGameId);
    EXPECT_TRUE(log.contains("number overflow", eng::LogLevel::Warning));
}

}  // namespace
