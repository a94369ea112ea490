// What one process shares between its scenes is the same in every scene, and it is what
// tools/shared/facts.json says. An object kept across scene loads (the sound table, the chosen
// ball) belongs to whichever scene created it first, so a menu and a level that disagreed would
// give a player who starts in the menu one game and a run started with --scene N another.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "app/App.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "shared/Facts.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kAssets = DS_ASSET_DIR;

json readJson(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in);
}

// The names of the root objects the game keeps across scene loads once scene `index` runs.
std::set<std::string> keptObjects(int index) {
    testsupport::ScratchDir dir{"ds-shared"};
    app::Options o;
    o.headless = true;
    o.scene = index;
    o.frames = 1L << 30;
    o.dataDir = dir.str();
    app::App a(o);
    std::string error;
    EXPECT_TRUE(a.start(error)) << error;
    a.step();
    std::set<std::string> names;
    eng::World& w = a.engine().world();
    for (size_t i = 0; i < w.rootCount(); ++i) {
        if (w.root(i)->keptAcrossScenes()) names.insert(w.root(i)->name);
    }
    return names;
}

const json* rootObject(const json& scene, const std::string& name) {
    for (const json& o : scene.at("objects")) {
        if (o.value("name", "") == name) return &o;
    }
    return nullptr;
}

// Kept objects are matched by the component types they carry (the menu and the levels name
// the objects differently).
std::string kindOf(const json& object) {
    std::string kind;
    for (const json& c : object.value("components", json::array())) kind += c.value("type", "") + " ";
    return kind;
}

TEST(SharedFacts, EveryScenesKeptObjectsAgreeAndFollowTheFactsFile) {
    eng::setLogToStderr(false);
    const json buildList = readJson(kAssets / "scenes" / "build_list.json");
    std::map<std::string, std::pair<std::string, json>> first;  // kind -> (scene, components)
    int scenesWithKeptObjects = 0;
    for (const json& entry : buildList) {
        const int index = entry.at("index").get<int>();
        const std::string file = entry.at("file").get<std::string>();
        const json scene = readJson(kAssets / file);
        const std::set<std::string> kept = keptObjects(index);
        if (!kept.empty()) ++scenesWithKeptObjects;
        for (const std::string& name : kept) {
            const json* object = rootObject(scene, name);
            ASSERT_NE(object, nullptr) << file << ": kept object '" << name << "' is not a root of the file";
            const std::string kind = kindOf(*object);
            const json& components = object->at("components");
            auto [it, inserted] = first.emplace(kind, std::make_pair(file, components));
            if (!inserted) {
                EXPECT_EQ(components, it->second.second)
                    << file << " and " << it->second.first << " disagree on their '" << kind << "' object";
            }
        }
    }
    eng::setLogToStderr(true);
    EXPECT_EQ(scenesWithKeptObjects, static_cast<int>(buildList.size())) << "every scene can be the first";

    // The sound table is the facts file's, in its order.
    auto sounds = first.find("AudioManager ");
    ASSERT_NE(sounds, first.end());
    const json& table = sounds->second.second.at(0).at("sounds");
    ASSERT_EQ(table.size(), facts::kSounds.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const facts::Sound& s = facts::kSounds[i];
        SCOPED_TRACE(s.name);
        EXPECT_EQ(table[i].at("name"), s.name);
        EXPECT_FLOAT_EQ(table[i].at("volume").get<float>(), s.volume);
        EXPECT_EQ(table[i].at("loop"), s.loop);
        EXPECT_EQ(table[i].at("mixerGroup"), s.group);
        EXPECT_FLOAT_EQ(table[i].at("volumeVariance").get<float>(), s.volumeVariance);
        EXPECT_FLOAT_EQ(table[i].at("pitchVariance").get<float>(), s.pitchVariance);
    }
    // The ball every scene starts with is the catalogue's first.
    auto ball = first.find("ChosenBall ");
    ASSERT_NE(ball, first.end());
    EXPECT_EQ(ball->second.second.at(0).at("ballSkin").at("BallName"), facts::kSkins[0].name);
}

// The menu's catalogue is the facts file's, name for name and price for price.
TEST(SharedFacts, TheMenuCatalogueIsTheFactsFiles) {
    const json menu = readJson(kAssets / "scenes" / "menu.json");
    const json* skins = nullptr;
    const json none = json::array();
    std::function<void(const json&)> search = [&](const json& o) {
        for (const json& c : o.contains("components") ? o.at("components") : none) {
            if (c.contains("ballSkins") && !c.at("ballSkins").empty()) skins = &c.at("ballSkins");
        }
        for (const json& ch : o.contains("children") ? o.at("children") : none) search(ch);
    };
    for (const json& o : menu.at("objects")) search(o);
    ASSERT_NE(skins, nullptr);
    ASSERT_EQ(skins->size(), facts::kSkins.size());
    for (size_t i = 0; i < skins->size(); ++i) {
        EXPECT_EQ((*skins)[i].at("BallName"), facts::kSkins[i].name);
        EXPECT_EQ((*skins)[i].at("CoinPrice"), facts::kSkins[i].price);
    }
}

}  // namespace
