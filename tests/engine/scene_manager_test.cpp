// The build list, loading by name or index at the end of the frame, and background loading
// with held activation.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/core/Log.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateLibrary.h"
#include "scene_test_types.h"
#include "support/scratch_dir.h"

namespace {

using namespace scenetest;

const std::string kRoot = std::string(DS_TEST_DATA) + "/scenes";
constexpr float kDt = 1.0f / 60.0f;

class SceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        events().clear();
        tickerSteps() = 0;
        ASSERT_TRUE(scenes.loadBuildList("build_list.json"));
        ASSERT_TRUE(scenes.loadSceneNow(0));
        events().clear();
    }
    std::vector<std::string> rootNames() const {
        std::vector<std::string> names;
        for (size_t i = 0; i < world.rootCount(); ++i) names.push_back(world.root(i)->name);
        return names;
    }
    eng::World world;
    eng::SceneManager scenes{world, kRoot};
};

TEST_F(SceneManagerTest, BuildListLookups) {
    EXPECT_EQ(world.service<eng::SceneManager>(), &scenes);
    EXPECT_EQ(scenes.sceneCount(), 4);
    EXPECT_EQ(scenes.sceneNameAt(0), "Menu");
    EXPECT_EQ(scenes.sceneNameAt(2), "Level 2");
    EXPECT_EQ(scenes.sceneNameAt(4), "");
    EXPECT_EQ(scenes.sceneNameAt(-1), "");
    EXPECT_EQ(scenes.indexOf("Level 1"), 1);
    EXPECT_EQ(scenes.indexOf("level 1"), -1);
    EXPECT_EQ(scenes.indexOf("Level 9"), -1);
    EXPECT_EQ(world.sceneIndex(), 0);
    EXPECT_EQ(world.sceneName(), "Menu");
}

TEST(BuildListFile, MalformedListsAreRefusedAtTheirPath) {
    struct Case {
        const char* json;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"index": 0})", "list.json: $: expected a list"},
        {R"([{"index": 0, "name": "Menu"}])", "list.json: [0]: a build list entry needs \"file\""},
        {R"([{"index": 0, "name": "Menu", "file": "m.json", "scene": 1}])", "list.json: [0].scene: unknown key"},
        {R"([{"index": "0", "name": "Menu", "file": "m.json"}])", "list.json: [0].index: expected a whole number"},
        {R"([{"index": 0, "name": "A", "file": "a"}, {"index": 0, "name": "B", "file": "b"}])",
         "list.json: [1].index: index 0 is already used by entry 0"},
        {R"([{"index": 0, "name": "A", "file": "a"}, {"index": 1, "name": "A", "file": "b"}])",
         "list.json: [1].name: name 'A' is already used"},
        {R"([{"index": 0, "name": "A", "file": "a"}, {"index": 2, "name": "B", "file": "b"}])",
         "list.json: $: index 1 is missing"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto list = eng::BuildList::parse(eng::Json::parse(c.json), "list.json", error);
        EXPECT_FALSE(list) << c.json;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
    }
    std::string error;
    auto ok = eng::BuildList::parse(
        eng::Json::parse(R"([{"index": 1, "name": "Level 1", "file": "l"}, {"index": 0, "name": "Menu", "file": "m"}])"),
        "list.json", error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->at(0)->name, "Menu");
    EXPECT_EQ(ok->find("Level 1")->index, 1);
}

TEST_F(SceneManagerTest, LoadByNameReplacesTheSceneAtTheEndOfTheFrame) {
    eng::SceneObject& keeper = world.createObject("Keeper");
    world.keepAcrossScenes(keeper);
    eng::ObjectHandle menuRoot = world.find("MenuRoot")->handle();

    ASSERT_TRUE(scenes.loadScene("Level 1"));
    // Nothing changes until the frame ends.
    EXPECT_EQ(world.sceneName(), "Menu");
    EXPECT_TRUE(menuRoot);
    EXPECT_TRUE(events().empty());

    world.frame(kDt);
    EXPECT_EQ(world.sceneIndex(), 1);
    EXPECT_EQ(world.sceneName(), "Level 1");
    EXPECT_FALSE(menuRoot);
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"Keeper", "LevelRoot"}));
    // The menu ran its last frame, then went; the level was created and started.
    EXPECT_EQ(events(), (std::vector<std::string>{"MenuRoot:frame", "MenuRoot:destroy", "LevelRoot:create",
                                                  "LevelRoot:start"}));
}

TEST_F(SceneManagerTest, LoadByIndexAlsoWaitsForTheEndOfTheFrame) {
    ASSERT_TRUE(scenes.loadScene(2));
    EXPECT_EQ(world.sceneIndex(), 0);
    world.frame(kDt);
    EXPECT_EQ(world.sceneIndex(), 2);
    EXPECT_EQ(world.sceneName(), "Level 2");
    ASSERT_NE(world.find("Shaft/Row11"), nullptr);
}

TEST_F(SceneManagerTest, UnknownSceneIsOneErrorAndTheSceneStays) {
    eng::LogCapture log;
    EXPECT_FALSE(scenes.loadScene("Level 46"));
    EXPECT_EQ(log.count(eng::LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("'Level 46' is not in the build list", eng::LogLevel::Error));
    log.clear();
    EXPECT_FALSE(scenes.loadScene(46));
    EXPECT_EQ(scenes.loadSceneAsync(46), nullptr);
    EXPECT_EQ(scenes.loadSceneAsync("Nowhere"), nullptr);
    EXPECT_EQ(scenes.loadSceneAsync(-1), nullptr);
    EXPECT_EQ(log.count(eng::LogLevel::Error), 4);
    EXPECT_TRUE(log.contains("scene 46 is not in the build list (it holds 0 to 3)", eng::LogLevel::Error));

    for (int i = 0; i < 3; ++i) world.frame(kDt);
    EXPECT_EQ(world.sceneIndex(), 0);
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"MenuRoot", "MenuCamera"}));
    EXPECT_EQ(log.count(eng::LogLevel::Error), 4);
}

TEST_F(SceneManagerTest, BackgroundLoadRisesToNineTenthsHoldsThenSwaps) {
    eng::SceneObject& keeper = world.createObject("Keeper");
    keeper.addComponent<SceneTicker>();
    world.keepAcrossScenes(keeper);
    world.frame(kDt);  // the keeper's routine starts
    const eng::ObjectHandle menuRoot = world.find("MenuRoot")->handle();

    scenes.setObjectsPerFrame(3);  // 14 objects: parse, then five batches
    auto load = scenes.loadSceneAsync(2);
    ASSERT_TRUE(load);
    load->allowSceneActivation = false;
    EXPECT_FLOAT_EQ(load->progress(), 0.0f);
    EXPECT_FALSE(load->isDone());

    std::vector<float> seen;
    for (int i = 0; i < 6; ++i) {
        world.frame(kDt);
        seen.push_back(load->progress());
    }
    // Parsing in the first frame, then a batch of three objects a frame, then resolved.
    const float units = 14 + 2;
    const std::vector<float> expected = {0.9f * 1 / units,  0.9f * 4 / units,  0.9f * 7 / units,
                                         0.9f * 10 / units, 0.9f * 13 / units, 0.9f};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-5) << i;
    EXPECT_TRUE(load->ready());

    // Held: the old scene goes on, nothing of the new one has run.
    const int stepsBefore = tickerSteps();
    for (int i = 0; i < 10; ++i) world.frame(kDt);
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(load->isDone());
    EXPECT_EQ(world.sceneIndex(), 0);
    EXPECT_TRUE(menuRoot);
    EXPECT_EQ(tickerSteps(), stepsBefore + 20);  // the menu's and the keeper's routines
    for (const auto& e : events()) EXPECT_EQ(e, "MenuRoot:frame");

    load->allowSceneActivation = true;
    world.frame(kDt);
    EXPECT_TRUE(load->isDone());
    EXPECT_FALSE(load->failed());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_EQ(world.sceneIndex(), 2);
    EXPECT_EQ(world.sceneName(), "Level 2");
    EXPECT_FALSE(menuRoot);
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"Keeper", "Shaft", "Camera"}));
    EXPECT_EQ(scenes.pendingLoads(), 0u);

    // The menu's routine ended with its scene; the keeper's goes on.
    const int stepsAfterSwap = tickerSteps();
    world.frame(kDt);
    world.frame(kDt);
    EXPECT_EQ(tickerSteps(), stepsAfterSwap + 2);
}

TEST_F(SceneManagerTest, SmallSceneWithActivationAllowedSwapsWithinThreeFrames) {
    auto load = scenes.loadSceneAsync("Level 1");
    ASSERT_TRUE(load);
    int frames = 0;
    while (!load->isDone() && frames < 10) {
        world.frame(kDt);
        ++frames;
    }
    EXPECT_LE(frames, 3);
    EXPECT_GE(frames, 2);
    EXPECT_EQ(world.sceneName(), "Level 1");
}

TEST_F(SceneManagerTest, MalformedSceneInTheBackgroundFailsAndTheSceneStays) {
    eng::LogCapture log;
    auto load = scenes.loadSceneAsync(3);
    ASSERT_TRUE(load);
    for (int i = 0; i < 5; ++i) world.frame(kDt);
    EXPECT_TRUE(load->isDone());
    EXPECT_TRUE(load->failed());
    EXPECT_LT(load->progress(), 0.9f);
    EXPECT_EQ(log.count(eng::LogLevel::Error), 1);
    EXPECT_EQ(load->error(), "scenes/scenes/broken.json: objects[1].components[0].speed: expected a number");
    EXPECT_TRUE(log.contains(load->error(), eng::LogLevel::Error));
    EXPECT_EQ(world.sceneIndex(), 0);
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"MenuRoot", "MenuCamera"}));
    // The object built before the fault never joined the world.
    for (const auto& e : events()) EXPECT_EQ(e, "MenuRoot:frame");
    EXPECT_EQ(scenes.pendingLoads(), 0u);
}

TEST_F(SceneManagerTest, AnImmediateLoadCancelsAHeldBackgroundLoad) {
    auto load = scenes.loadSceneAsync(2);
    load->allowSceneActivation = false;
    world.frame(kDt);
    ASSERT_TRUE(scenes.loadScene("Level 1"));
    world.frame(kDt);
    EXPECT_EQ(world.sceneName(), "Level 1");
    EXPECT_TRUE(load->isDone());
    EXPECT_TRUE(load->failed());
    load->allowSceneActivation = true;
    for (int i = 0; i < 10; ++i) world.frame(kDt);
    EXPECT_EQ(world.sceneName(), "Level 1");
}

// Read on a thread of its own (a window): the scene still comes in whole, a broken file still
// fails with its place, and a load cancelled while its file is being read leaves it safely.
TEST_F(SceneManagerTest, BackgroundReadingLoadsFailsAndCancelsAsInTheFrame) {
    scenes.setBackgroundReading(true);
    auto until = [&](const std::shared_ptr<eng::AsyncLoad>& load) {
        for (int i = 0; i < 2000 && !load->isDone(); ++i) {
            world.frame(kDt);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    auto load = scenes.loadSceneAsync(2);
    ASSERT_TRUE(load);
    until(load);
    EXPECT_FALSE(load->failed()) << load->error();
    EXPECT_EQ(world.sceneName(), "Level 2");
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"Shaft", "Camera"}));

    eng::LogCapture log;
    auto broken = scenes.loadSceneAsync(3);
    until(broken);
    EXPECT_TRUE(broken->failed());
    EXPECT_EQ(broken->error(), "scenes/scenes/broken.json: objects[1].components[0].speed: expected a number");
    EXPECT_EQ(world.sceneName(), "Level 2");

    auto cancelled = scenes.loadSceneAsync(1);
    world.frame(kDt);  // its file is being read
    ASSERT_TRUE(scenes.loadScene(0));
    world.frame(kDt);
    EXPECT_TRUE(cancelled->failed());
    EXPECT_EQ(world.sceneName(), "Menu");
}

TEST_F(SceneManagerTest, SceneSwappedFromARoutineOfTheOldScene) {
    // A component of the menu drives the load the way the game's loading screens do.
    struct Driver : eng::Component {
        std::shared_ptr<eng::AsyncLoad>* out = nullptr;
        static eng::Routine run(eng::ObjectHandle self, std::shared_ptr<eng::AsyncLoad>* out) {
            auto* scenes = self->world()->service<eng::SceneManager>();
            auto load = scenes->loadSceneAsync(1);
            *out = load;
            load->allowSceneActivation = false;
            while (!load->isDone()) {
                if (load->progress() >= 0.9f) load->allowSceneActivation = true;
                co_await eng::nextFrame();
            }
        }
    };
    std::shared_ptr<eng::AsyncLoad> load;
    auto& d = world.find("MenuRoot")->addComponent<Driver>();
    d.startRoutine(Driver::run(d.sceneObject().handle(), &load));
    ASSERT_TRUE(load);
    for (int i = 0; i < 5 && !load->isDone(); ++i) world.frame(kDt);
    EXPECT_TRUE(load->isDone());
    EXPECT_EQ(world.sceneName(), "Level 1");
    EXPECT_EQ(world.routineCount(), 0u);
}

}  // namespace

namespace {

// Twelve scenes of two objects each; with faults, scene 4 is read and then refused and scene 9
// is not JSON.
void writeTwelveScenes(const std::filesystem::path& dir, bool faults) {
    std::filesystem::create_directories(dir / "scenes");
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < 12; ++i) {
        const std::string file = "scenes/s" + std::to_string(i) + ".json";
        std::string text = R"({"name": "S", "objects": [{"name": "One"}, {"name": "Two"}]})";
        if (faults && i == 4) text = R"({"name": "S", "objects": [{"name": "One"}], "colour": 1})";
        if (faults && i == 9) text = R"({"name": "S", "objects": [{"name": )";
        std::ofstream(dir / file, std::ios::trunc) << text;
        list.push_back({{"index", i}, {"name", "S" + std::to_string(i)}, {"file", file}});
    }
    std::ofstream(dir / "scenes/build_list.json", std::ios::trunc) << list.dump();
}

struct CheckCase {
    int first;
    int failed;
    const char* message;
};
const CheckCase kCheckCases[] = {{0, 4, "s4.json: colour: unknown key for a scene"},
                                 {9, 9, "s9.json: line 1, column 36: syntax error"},
                                 {11, 4, "s4.json: colour: "}};

// The start-up check reads the files on another thread but reports as one reader would: the
// first broken scene in its order (the first scene, then the list's), one error, whatever else is
// broken further on.
TEST(SceneCheckTest, TheFirstBrokenSceneInOrderIsTheOneReported) {
    const testsupport::ScratchDir scratch("ds_scene_check");
    const std::filesystem::path dir = scratch.path();
    writeTwelveScenes(dir, true);
    eng::World world;
    eng::SceneManager scenes(world, dir.string());
    ASSERT_TRUE(scenes.loadBuildList());

    for (const CheckCase& c : kCheckCases) {
        for (int round = 0; round < 5; ++round) {
            eng::LogCapture log;
            int failed = -1;
            EXPECT_FALSE(scenes.checkEveryScene(c.first, failed));
            EXPECT_EQ(failed, c.failed) << "first " << c.first;
            EXPECT_EQ(log.count(eng::LogLevel::Error), 1) << "first " << c.first;
            EXPECT_TRUE(log.contains(c.message, eng::LogLevel::Error)) << "first " << c.first;
        }
    }

    writeTwelveScenes(dir, false);
    eng::LogCapture log;
    int failed = -1;
    EXPECT_TRUE(scenes.checkEveryScene(3, failed));
    EXPECT_EQ(log.count(eng::LogLevel::Error), 0);
}

// At the program's start the check runs on its own thread beside the engine's start, which
// logs as it goes: the same scene is reported with its one error, no line of either thread is
// lost, and a sound list hands over its first scene built, to be swapped in as it is. A check
// not beside (headless) does the same, all of it in wait(), building the first scene last.
TEST(SceneCheckTest, BesideTheEngineStartTheSameFaultStopsItAndTheFirstSceneIsKept) {
    const testsupport::ScratchDir scratch("ds_scene_check_beside");
    const std::filesystem::path dir = scratch.path();
    writeTwelveScenes(dir, true);
    std::string error;
    const auto list = eng::BuildList::load("scenes/build_list.json", dir.string(), error);
    ASSERT_TRUE(list) << error;
    constexpr int kEngineLines = 2000;

    for (const bool beside : {true, false}) {
        SCOPED_TRACE(beside ? "beside" : "in wait()");
        for (const CheckCase& c : kCheckCases) {
            for (int round = 0; round < 5; ++round) {
                eng::LogCapture log;
                eng::SceneManager::BackgroundCheck check(*list, dir.string(), c.first, beside);
                for (int i = 0; i < kEngineLines; ++i) eng::logInfo("engine start");
                EXPECT_FALSE(check.wait());
                EXPECT_EQ(check.failedIndex(), c.failed) << "first " << c.first;
                EXPECT_EQ(log.count(eng::LogLevel::Error), 1) << "first " << c.first;
                EXPECT_TRUE(log.contains(c.message, eng::LogLevel::Error)) << "first " << c.first;
                EXPECT_EQ(log.count(eng::LogLevel::Info), kEngineLines);
            }
        }

        writeTwelveScenes(dir, false);
        eng::World world;
        eng::SceneManager scenes(world, dir.string());
        scenes.setBuildList(*list);
        eng::LogCapture log;
        eng::SceneManager::BackgroundCheck check(*list, dir.string(), 3, beside);
        ASSERT_TRUE(check.wait());
        EXPECT_EQ(log.count(eng::LogLevel::Error), 0);
        eng::SceneManager::BuiltScene first = check.takeFirst();
        ASSERT_EQ(first.roots.size(), 2u);
        const eng::SceneObject* one = first.roots[0].get();
        ASSERT_TRUE(scenes.loadSceneNow(3, std::move(first)));
        EXPECT_EQ(world.sceneIndex(), 3);
        ASSERT_EQ(world.rootCount(), 2u);
        EXPECT_EQ(world.root(0), one);
        EXPECT_EQ(world.root(1)->name, "Two");
        writeTwelveScenes(dir, true);
    }

    // Not beside, nothing is read before wait(): the files as they are then are the ones checked.
    writeTwelveScenes(dir, false);
    eng::SceneManager::BackgroundCheck check(*list, dir.string(), 0, false);
    writeTwelveScenes(dir, true);
    eng::LogCapture log;
    EXPECT_FALSE(check.wait());
    EXPECT_EQ(check.failedIndex(), 4);
}

// A loader lets go of its document as it builds (each object's part once the object is made,
// the rest when the scene is done), so a document and the scene made from it are never both
// whole: once built, the loader holds a small part of what its document took.
TEST(SceneCheckTest, ABuiltSceneKeepsNoneOfItsDocument) {
#if defined(__GLIBC__)
    std::string text = R"({"name": "Big", "objects": [)";
    for (int i = 0; i < 400; ++i) {
        text += std::string(i ? "," : "") + R"({"name": "Row )" + std::to_string(i) +
                R"(", "position": [1, )" + std::to_string(i) +
                R"(, 0], "children": [{"name": "Left cell with a long name"}, {"name": "Right"}]})";
    }
    text += "]}";
    const auto inUse = [] { return mallinfo2().uordblks; };
    auto loader = std::make_unique<eng::SceneLoader>("scenes/big.json", kRoot);
    loader->setText(std::move(text));
    const size_t before = inUse();
    loader->readDocument();
    const size_t document = inUse() - before;
    if (document == 0) GTEST_SKIP() << "this allocator (a sanitizer's) keeps no books that mallinfo2 reads";
    ASSERT_TRUE(loader->loadAll()) << loader->error();
    std::vector<std::unique_ptr<eng::SceneObject>> roots = loader->takeRoots();
    ASSERT_EQ(roots.size(), 400u);
    EXPECT_EQ(roots[399]->childCount(), 2u);
    const size_t withLoader = inUse();
    loader.reset();
    const size_t heldByLoader = withLoader - inUse();
    EXPECT_LT(heldByLoader, document / 10) << "document " << document << " bytes";
#else
    GTEST_SKIP() << "counts the C library's heap";
#endif
}

// Loaded whole from its file or text, a scene is built as it is read: as its first object is
// made, the loader holds a small part of the document the file makes (the menu's is 1.5 MB).
// Objects that name their children before their other keys, which that order cannot follow,
// and files that do not load are read again in steps: the same objects, the same message.
TEST(SceneCheckTest, ASceneLoadedWholeIsBuiltAsItIsRead) {
#if defined(__GLIBC__)
    // Big enough that the file's 64 kB read buffer is small beside it.
    std::string text = R"({"name": "Big", "objects": [)";
    for (int i = 0; i < 2000; ++i) {
        text += std::string(i ? "," : "") + R"({"name": "Row )" + std::to_string(i) + R"(", "components": [)" +
                (i ? "" : R"({"type": "SceneHeapMark"})") + R"(], "children": [{"name": "Left cell"}, {"name": "Right"}]})";
    }
    text += "]}";
    const auto inUse = [] { return mallinfo2().uordblks; };
    size_t document = inUse();
    {
        const nlohmann::json whole = nlohmann::json::parse(text);
        document = inUse() - document;
    }
    if (document == 0) GTEST_SKIP() << "this allocator (a sanitizer's) keeps no books that mallinfo2 reads";
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "from its file" : "from its text");
        const testsupport::ScratchDir dir("ds_streamed");
        std::ofstream(dir.path() / "big.json") << text;
        eng::SceneLoader loader(fromFile ? (dir.path() / "big.json").string() : "scenes/big.json", kRoot);
        if (!fromFile) loader.setText(text);
        scenetest::heapAtFirstMark() = 0;
        const size_t before = inUse();
        ASSERT_TRUE(loader.loadAll()) << loader.error();
        ASSERT_GT(scenetest::heapAtFirstMark(), before);
        EXPECT_LT(scenetest::heapAtFirstMark() - before, document / 10) << "document " << document << " bytes";
        std::vector<std::unique_ptr<eng::SceneObject>> roots = loader.takeRoots();
        ASSERT_EQ(roots.size(), 2000u);
        EXPECT_EQ(roots[1999]->name, "Row 1999");
        EXPECT_EQ(roots[1999]->childCount(), 2u);
    }

    struct Case {
        const char* text;
        const char* expected;  // the built tree, or the message
    };
    const Case cases[] = {
        {R"({"objects": [{"children": [{"name": "B", "children": [{"name": "C"}]}], "name": "A", "layer": 3}]})",
         "A(B(C))"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B"}]}, {"name": "D"}], "name": 5})",
         "name: expected a string"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B"}]}, {"name": "D", "layer": 40}]})",
         "objects[1].layer: a layer is 0 to 31"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "layer": "x"}]}, {"name": "D"]})",
         "line 1, column"},
        {R"({"objects": [{"name": "A"}], "extra": 1})",
         "extra: unknown key for a scene"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B"}]}, {"name": "D", "position": [1e400, 0]}]})",
         "$: number overflow parsing '1e400'"},
    };
    const testsupport::ScratchDir dir("ds_streamed_cases");
    for (const Case& c : cases) {
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(std::string(c.text) + (fromFile ? " (from its file)" : " (from its text)"));
            std::ofstream(dir.path() / "case.json") << c.text;
            eng::SceneLoader loader(fromFile ? (dir.path() / "case.json").string() : "scenes/case.json", kRoot);
            if (!fromFile) loader.setText(c.text);
            if (!loader.loadAll()) {
                EXPECT_NE(loader.error().find(std::string("case.json: ") + c.expected), std::string::npos) << loader.error();
                continue;
            }
            std::function<std::string(const eng::SceneObject&)> tree = [&](const eng::SceneObject& o) {
                std::string s = o.name;
                if (o.childCount() == 0) return s;
                s += "(";
                for (size_t i = 0; i < o.childCount(); ++i) s += (i ? "," : "") + tree(*o.child(i));
                return s + ")";
            };
            std::vector<std::unique_ptr<eng::SceneObject>> roots = loader.takeRoots();
            ASSERT_EQ(roots.size(), 1u);
            EXPECT_EQ(tree(*roots[0]), c.expected);
            EXPECT_EQ(roots[0]->layer, 3);
        }
    }
#else
    GTEST_SKIP() << "counts the C library's heap";
#endif
}

}  // namespace
