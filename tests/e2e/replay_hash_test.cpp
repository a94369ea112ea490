// Recorded runs end on the state hash kept in tests/data/replay/hashes.txt, on every build that
// runs this suite (plain and sanitized; scripts/replay-check --builds adds -O0 and -O2 builds of
// the program). And the hash moves with each part of the state it is meant to cover.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/StateHash.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/Text.h"
#include "game/run/GameControl.h"
#include "support/scratch_dir.h"

namespace {

struct ReplayRow {
    std::string name;
    int scene = 0;
    unsigned long long seed = 0;
    std::string input;  // under tests/data
    std::string hash;
};

// The table's rows; a malformed row is a test failure.
std::vector<ReplayRow> readTable(const std::string& path) {
    std::vector<ReplayRow> rows;
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        ReplayRow r;
        std::string extra;
        if (!(fields >> r.name >> r.scene >> r.seed >> r.input >> r.hash) || (fields >> extra) ||
            r.hash.size() != 16) {
            ADD_FAILURE() << path << ":" << n << ": expected <name> <scene> <seed> <input> <16-digit hash>";
            continue;
        }
        rows.push_back(r);
    }
    return rows;
}

// Runs a replay as `dropshaft --headless --scene S --seed N --input FILE` does, on a fresh data
// folder, and returns the report's stateHash.
std::string replayHash(const ReplayRow& row) {
    testsupport::ScratchDir dir("ds-replay");
    app::Options o;
    o.headless = true;
    o.scene = row.scene;
    o.seed = row.seed;
    o.inputScript = std::string(DS_TEST_DATA) + "/" + row.input;
    o.dataDir = dir.str();
    app::App a(o);
    std::string error;
    if (!a.start(error)) {
        ADD_FAILURE() << error;
        return {};
    }
    while (a.step()) {
    }
    return nlohmann::json::parse(a.reportJson()).at("stateHash").get<std::string>();
}

TEST(ReplayHashes, EveryRecordedRunEndsOnItsExpectedHash) {
    eng::setLogToStderr(false);
    const std::vector<ReplayRow> rows = readTable(std::string(DS_TEST_DATA) + "/replay/hashes.txt");
    ASSERT_FALSE(rows.empty());
    for (const ReplayRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(replayHash(row), row.hash)
            << "the replay no longer ends where it did; if the game was meant to change, run "
               "scripts/replay-check --write and commit tests/data/replay/hashes.txt";
    }
    eng::setLogToStderr(true);
}

// Level 1 a little way in (the ball has dropped and is steered), then one change at a time:
// each must move the hash, and undoing it must bring the hash back.
TEST(StateHash, MovesWithEveryPartOfTheState) {
    eng::setLogToStderr(false);
    testsupport::ScratchDir dir("ds-hash");
    app::Options o;
    o.headless = true;
    o.scene = 1;
    o.seed = 1;
    o.frames = 100000;
    o.dataDir = dir.str();
    o.inputScript = std::string(DS_TEST_DATA) + "/e2e/level1_die_revive_win.txt";
    app::App a(o);
    std::string error;
    ASSERT_TRUE(a.start(error)) << error;
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(a.step());
    eng::World& world = a.engine().world();
    eng::PrefStore& progress = a.engine().prefs();
    eng::PrefStore& settings = a.engine().settings();
    GameControl* gc = GameControl::instance.get();
    ASSERT_NE(gc, nullptr);
    eng::SceneObject* ball = world.find("Player/Ball");
    ASSERT_NE(ball, nullptr);
    auto* body = ball->getComponent<eng::Rigidbody>();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(gc->playerFall) << "the ball should be falling by now";

    const uint64_t base = app::stateHash(world, &progress);
    EXPECT_EQ(app::stateHash(world, &progress), base) << "hashing changed the state";

    struct Change {
        const char* what;
        std::function<void()> apply, undo;
    };
    // One more on the store's first value, or a first key on an empty store.
    auto storeChange = [](const char* what, eng::PrefStore& store) {
        const auto before = store.all();
        const std::string key = before.empty() ? "Probe" : before.begin()->first;
        const int value = before.empty() ? 0 : before.begin()->second;
        return Change{what, [&store, key, value] { store.setInt(key, value + 1); },
                      [&store, key, value, had = !before.empty()] {
                          if (had)
                              store.setInt(key, value);
                          else
                              store.deleteAll();
                      }};
    };
    eng::Transform& pose = ball->transform();
    const eng::Vec3 at = pose.localPosition();
    const float turn = pose.localRotation();
    const eng::Vec2 v = body->velocity();
    const float scroll = gc->scrollSpeed;
    ASSERT_NE(gc->levelText.get(), nullptr);
    eng::Text& title = *gc->levelText.get();
    const bool titleShown = title.sceneObject().activeSelf();
    const Change changes[] = {
        {"the ball one float step to the right",
         [&] { pose.setLocalPosition(eng::Vec3{std::nextafter(at.x, 1e9f), at.y, at.z}); },
         [&] { pose.setLocalPosition(at); }},
        {"the ball's rotation", [&] { pose.setLocalRotation(turn + 1.0f); }, [&] { pose.setLocalRotation(turn); }},
        {"the ball's velocity", [&] { body->setVelocity({v.x, v.y + 0.5f}); }, [&] { body->setVelocity(v); }},
        {"an object switched on or off", [&] { title.sceneObject().setActive(!titleShown); },
         [&] { title.sceneObject().setActive(titleShown); }},
        {"a component disabled", [&] { title.setEnabled(false); }, [&] { title.setEnabled(true); }},
        {"the frame count", [&] { ++world.time().frameCount; }, [&] { --world.time().frameCount; }},
        {"the game-over flag", [&] { gc->gameOver = true; }, [&] { gc->gameOver = false; }},
        {"the shield flag", [&] { gc->shieldAbility = !gc->shieldAbility; },
         [&] { gc->shieldAbility = !gc->shieldAbility; }},
        {"the scroll speed", [&] { gc->scrollSpeed = scroll + 0.25f; }, [&] { gc->scrollSpeed = scroll; }},
        storeChange("a saved value", progress),
        storeChange("a setting", settings),
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        EXPECT_NE(app::stateHash(world, &progress), base);
        c.undo();
        EXPECT_EQ(app::stateHash(world, &progress), base);
    }
    // Changes that cannot be undone, checked last: the score and a draw of the gameplay random.
    gc->PlayerScored(1.0f);
    const uint64_t scored = app::stateHash(world, &progress);
    EXPECT_NE(scored, base) << "the score";
    world.gameplayRandom().nextU64();
    EXPECT_NE(app::stateHash(world, &progress), scored) << "the gameplay random generator";
    eng::setLogToStderr(true);
}

}  // namespace
