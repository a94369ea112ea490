// A malformed scene is refused whole: one logged error "file: json-path: message", nothing
// added to the world, no callbacks for what was built before the fault.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateLibrary.h"
#include "scene_test_types.h"

namespace {

using namespace scenetest;
namespace fs = std::filesystem;

// One row of the table. The members are bare pointers, so whatever they point at must live as long
// as the tests: string literals do, and so do the two namespace-level strings built by nested().
struct BadCase {
    const char* json;
    const char* where;    // expected json-path, right after "file: "
    const char* message;  // fragment of what follows
};

// A chain of objects, each the only child of the one before.
std::string nested(int depth, bool json) {
    // The same depth gives either the file text or the json-path of its innermost object, which
    // keeps the two in step. For depth 1 the text is {"objects": [{"name": "N", "children":
    // [{"name": "Leaf"}]}]} and the path is objects[0].children[0].
    std::string text = json ? R"({"objects": [)" : "objects[0]";
    for (int i = 0; i < depth; ++i) text += json ? R"({"name": "N", "children": [)" : ".children[0]";
    if (json) {
        text += R"({"name": "Leaf"})";
        // One "]}" closes the children list and the object of a level; the last one, after the
        // loop, closes the objects list and the scene itself.
        for (int i = 0; i < depth; ++i) text += "]}";
        text += "]}";
    }
    return text;
}
// With depth 65 the leaf has 65 objects above it, and the expected path ends at the leaf. Its
// parent, with 64 above it, must therefore still be accepted, which pins the limit exactly. Both
// strings have to be defined before kCases, because the table takes their c_str() while it is
// being initialised, and they must stay unchanged for those pointers to hold.
const std::string kTooDeep = nested(65, true);
const std::string kTooDeepWhere = nested(65, false);

// Every object below carries a SceneLog first, so a half-built scene would show up in events().
const BadCase kCases[] = {
    // Numbers a float cannot hold, and nesting past the limit.
    {R"({"objects": [{"name": "A", "position": [1e39, -10]}]})", "objects[0].position",
     "the number 1e+39 at index 0 is too large"},
    {R"({"objects": [{"name": "A", "rotation": -1e39}]})", "objects[0].rotation", "too large"},
    {R"({"objects": [{"name": "A", "scale": 1e39}]})", "objects[0].scale", "too large"},
    {kTooDeep.c_str(), kTooDeepWhere.c_str(), "objects are nested more than 64 deep"},
    {R"({"objects": [ {"name": "A",, } ]})", "line 1, column 28", "syntax error"},
    {"", "line 1, column 1", "unexpected end of input"},
    {R"([])", "$", "expected {\"name\""},
    {R"({"objects": [], "extra": 1})", "extra", "unknown key for a scene"},
    {R"({"name": "x"})", "$", "a scene needs \"objects\""},
    {R"({"objects": {}})", "objects", "expected a list of objects"},
    {R"({"objects": [3]})", "objects[0]", "expected an object"},
    {R"({"objects": [{"name": "A", "colour": 1}]})", "objects[0].colour", "unknown key for an object"},
    {R"({"objects": [{"name": "A", "layer": 40}]})", "objects[0].layer", "a layer is 0 to 31"},
    {R"({"objects": [{"name": "A", "position": [1]}]})", "objects[0].position", "expected a list of 2 or 3"},
    {R"({"objects": [{"name": 7}]})", "objects[0].name", "expected a string"},
    {R"({"objects": [{"name": "A", "scale": "big"}]})", "objects[0].scale", "expected a number or a list"},
    {R"({"objects": [{"name": "A", "children": {}}]})", "objects[0].children", "expected a list of objects"},
    {R"({"objects": [{"name": "A", "components": [{"type": "SceneLog"}, {"type": "Nope"}]}]})",
     "objects[0].components[1].type", "unknown component type 'Nope'"},
    {R"({"objects": [{"name": "A", "components": [{"count": 1}]}]})", "objects[0].components[0]",
     "a component needs a \"type\""},
    {R"({"objects": [{"components": [{"type": "SceneProbe", "sped": 1}]}]})", "objects[0].components[0].sped",
     "SceneProbe has no field 'sped'"},
    {R"({"objects": [{"components": [{"type": "SceneProbe", "count": 1.5}]}]})",
     "objects[0].components[0].count", "expected a whole number"},
    {R"({"objects": [{"components": [{"type": "SceneProbe", "speed": "fast"}]}]})",
     "objects[0].components[0].speed", "expected a number"},
    {R"({"objects": [{"components": [{"type": "SceneProbe", "flag": 1}]}]})", "objects[0].components[0].flag",
     "expected true or false"},
    {R"({"objects": [{"components": [{"type": "SceneProbe", "label": null}]}]})",
     "objects[0].components[0].label", "expected a string"},
    {R"({"objects": [{"components": [{"type": "SceneProbe", "mood": "Sad"}]}]})",
     "objects[0].components[0].mood", "unknown enumeration member 'Sad'"},
    {R"({"objects": [{"components": [{"type": "SceneProbe", "offset": [1]}]}]})",
     "objects[0].components[0].offset", "expected a list of 2 numbers"},
    {R"({"objects": [{"components": [{"type": "SceneProbe", "tint": "#12"}]}]})", "objects[0].components[0].tint",
     "expected a colour"},
    {R"({"objects": [{"components": [{"type": "SceneProbe", "values": [1, "x"]}]}]})",
     "objects[0].components[0].values[1]", "expected a number"},
    {R"({"objects": [{"components": [{"type": "SceneProbe", "best": {"item": "x", "cost": 3}}]}]})",
     "objects[0].components[0].best.cost", "ScenePrice has no field 'cost'"},
    {R"({"objects": [{"components": [{"type": "SceneProbe", "prices": [{}, {"coins": "x"}]}]}]})",
     "objects[0].components[0].prices[1].coins", "expected a whole number"},
    {R"({"objects": [{"components": [{"type": "SceneProbe", "other": "Nowhere"}]}]})",
     "objects[0].components[0].other", "no object at 'Nowhere'"},
    {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe", "target": "A"}]}]})",
     "objects[0].components[0].target", "object 'A' has no SceneTarget"},
    {R"({"objects": [{"components": [{"type": "SceneProbe", "spawn": "templates/missing.json"}]}]})",
     "objects[0].components[0].spawn", "template 'templates/missing.json' cannot be used"},
    {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe", "onClick": [
        {"target": "A", "component": "Nope", "method": "ping"}]}]}]})",
     "objects[0].components[0].onClick[0].component", "unknown component type 'Nope'"},
    {R"({"objects": [{"name": "A", "components": [{"type": "SceneTarget"}, {"type": "SceneProbe", "onClick": [
        {"target": "A", "component": "SceneTarget", "method": "pong"}]}]}]})",
     "objects[0].components[1].onClick[0].method", "SceneTarget has no operation 'pong' (it has: ping, pick)"},
    {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe", "onClick": [
        {"target": "A", "component": "SceneTarget", "method": "pick"}]}]}]})",
     "objects[0].components[0].onClick[0]", "SceneTarget.pick takes an int"},
    {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe", "onClick": [
        {"target": "A", "component": "SceneTarget", "method": "ping", "arg": 2}]}]}]})",
     "objects[0].components[0].onClick[0].arg", "SceneTarget.ping takes no argument"},
    {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe", "onClick": [
        {"target": "A", "component": "SceneTarget"}]}]}]})",
     "objects[0].components[0].onClick[0]", "a binding needs \"method\""},
    {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe", "onClick": [
        {"target": "Ghost", "component": "SceneTarget", "method": "ping"}]}]}]})",
     "objects[0].components[0].onClick[0].target", "no object at 'Ghost'"},
    {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe", "onClick": [
        {"target": "A", "component": "SceneTarget", "method": "ping"}]}]}]})",
     "objects[0].components[0].onClick[0].target", "object 'A' has no SceneTarget"},
    {R"({"objects": [{"name": "A", "children": [{"name": "B"},
        {"name": "C", "components": [{"type": "SceneProbe", "count": "x"}]}]}]})",
     "objects[0].children[1].components[0].count", "expected a whole number"},
    {R"({"objects": [{"template": "templates/nope.json"}]})", "objects[0].template",
     "template 'templates/nope.json' cannot be used: "},
    {R"({"objects": [{"template": "templates/bad_count.json"}]})", "objects[0].template",
     "bad_count.json: object.components[0].count: expected a whole number"},
    {R"({"objects": [{"template": "templates/loop.json"}]})", "objects[0].template",
     "contains an instance of itself"},
    {R"({"objects": [{"template": "templates/good.json", "colour": 2}]})", "objects[0].colour",
     "unknown key for a template instance"},
    {R"({"objects": [{"template": "templates/good.json", "overrides": {"./Ghost": {"SceneTarget": {}}}}]})",
     "objects[0].overrides[\"./Ghost\"]", "the template has no object at './Ghost'"},
    {R"({"objects": [{"template": "templates/good.json", "overrides": {".": {"SceneProbe": {"count": 1}}}}]})",
     "objects[0].overrides[\".\"].SceneProbe", "object '.' of the template has no SceneProbe"},
    {R"({"objects": [{"template": "templates/good.json", "overrides": {".": {"SceneTarget": {"lastArg": []}}}}]})",
     "objects[0].overrides[\".\"].SceneTarget.lastArg", "expected a whole number"},
};

// All rows share one scratch folder made for the suite. The templates, the menu and the build list
// are written once, while bad.json is rewritten by the test body for its own row.
class SceneErrorsTest : public ::testing::TestWithParam<BadCase> {
protected:
    // The process id in the folder name keeps test processes running at the same time out of each
    // other's files. Creating "templates" creates the root above it too, and this must come before
    // the writes, as an ofstream does not make folders.
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("ds_scene_errors_" + std::to_string(::getpid()));
        fs::create_directories(root_ / "templates");
        write("templates/good.json",
              R"({"object": {"name": "Good", "components": [{"type": "SceneLog"}, {"type": "SceneTarget"}]}})");
        write("templates/bad_count.json",
              R"({"object": {"name": "Bad", "components": [{"type": "SceneProbe", "count": "many"}]}})");
        // The template holds an instance of itself as a child, so building it would have no end;
        // the loader has to notice the loop and report it.
        write("templates/loop.json", R"({"object": {"name": "L", "children": [{"template": "templates/loop.json"}]}})");
        // The SceneLog on the menu's root makes its frames visible in events(), which is how the
        // test sees that the menu is still running.
        write("menu.json", R"({"objects": [{"name": "MenuRoot", "components": [{"type": "SceneLog"}]}]})");
        // The indices are what the test loads by: 0 is the good menu, 1 the file under test.
        // bad.json need not exist yet when this list is written.
        write("build_list.json", R"([{"index": 0, "name": "Menu", "file": "menu.json"},
                                     {"index": 1, "name": "Bad", "file": "bad.json"}])");
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }
    // Opening the stream truncates an existing file, so a short bad.json leaves no tail of a
    // longer one from the row before. Binary mode writes the bytes as given, so the line and
    // column numbers in the table match the text.
    static void write(const std::string& name, const std::string& text) {
        std::ofstream(root_ / name, std::ios::binary) << text;
    }
    // Static because SetUpTestSuite runs before any fixture object exists, and each row gets a
    // fixture object of its own.
    static fs::path root_;
};
fs::path SceneErrorsTest::root_;

// The menu is loaded first as the scene to fall back on, then the bad file is asked for. The
// checks cover both sides of a refusal: what was logged, and that the world did not change.
TEST_P(SceneErrorsTest, RefusedWholeWithOneErrorAtItsPath) {
    const BadCase& c = GetParam();
    // The library is shared by the whole process, so a template kept from an earlier test could be
    // handed back without being read again.
    eng::TemplateLibrary::global().clear();
    write("bad.json", c.json);

    eng::World world;
    eng::SceneManager scenes(world, root_.string());
    {
        // This capture ends with the block, before the second one starts, so messages from loading
        // the menu do not enter the count of errors below.
        eng::LogCapture quiet;
        ASSERT_TRUE(scenes.loadBuildList("build_list.json"));
        ASSERT_TRUE(scenes.loadSceneNow(0));
    }
    // Drops what the menu logged while it was loaded. From here on a correct run adds a single
    // event, the menu's own frame.
    events().clear();

    // The message names the file by its folder and file name, not by the full path. For process
    // 4242 and the layer row it begins "ds_scene_errors_4242/bad.json: objects[0].layer: ".
    const std::string label = root_.filename().string() + "/bad.json";
    const std::string expectedStart = label + ": " + c.where + ": ";
    eng::LogCapture log;
    EXPECT_FALSE(scenes.loadScene(1));
    // A frame is run after the refusal so that a scene change left waiting, or a stray object of
    // the bad file, would show up in the checks below.
    world.frame(1.0f / 60.0f);

    // Exactly one error, so a fault may not be reported again by the callers it passes through. It
    // is an ASSERT because back() needs an entry to exist.
    ASSERT_EQ(log.count(eng::LogLevel::Error), 1);
    const std::string& error = log.entries().back().message;
    // rfind with position 0 can match only at the very start, so this is a "starts with" test: the
    // file and the path must come first, with nothing in front.
    EXPECT_EQ(error.rfind(expectedStart, 0), 0u) << error;
    // Only a fragment is looked for, so the wording around it may change without breaking the
    // table.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // The menu is still the scene, and nothing of the bad file ever ran.
    EXPECT_EQ(world.sceneIndex(), 0);
    // Stops the test here on an empty world, since root(0) needs a root.
    ASSERT_EQ(world.rootCount(), 1u);
    EXPECT_EQ(world.root(0)->name, "MenuRoot");
    // Comparing the whole list catches both faults at once: an event from the bad file adds an
    // entry, and a stopped or reloaded menu changes its own.
    EXPECT_EQ(events(), (std::vector<std::string>{"MenuRoot:frame"}));
}

// Each row becomes a test of its own with a new fixture, world and scene manager, so one failing
// row does not hide the rest.
INSTANTIATE_TEST_SUITE_P(Table, SceneErrorsTest, ::testing::ValuesIn(kCases));

}  // namespace
