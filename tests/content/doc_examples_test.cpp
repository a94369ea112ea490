// The examples a designer copies from must work: every complete object example in
// engine/scene/README.md loads as a scene, and the registration examples in the registry's
// headers name fields and operations their component really registers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "engine/scene/AssetRoot.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/SceneLoader.h"

namespace {

namespace fs = std::filesystem;
const fs::path kSource = fs::path(DS_ASSET_DIR).parent_path();

std::string readText(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DocExamples, EveryObjectExampleInTheSceneReadmeLoads) {
    const std::string text = readText(kSource / "engine" / "scene" / "README.md");
    const std::regex block("```json\\n([\\s\\S]*?)```");
    int loaded = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), block); it != std::sregex_iterator(); ++it) {
        const std::string body = (*it)[1];
        const auto j = nlohmann::json::parse(body, nullptr, false);
        // Outlines with placeholders ("<object>") and fragments are not objects.
        if (j.is_discarded() || !j.is_object() || !(j.contains("components") || j.contains("template"))) continue;
        eng::SceneLoader loader("README example", eng::defaultAssetRoot());
        loader.setText(nlohmann::json{{"name", "Example"}, {"objects", nlohmann::json::array({j})}}.dump());
        EXPECT_TRUE(loader.loadAll()) << loader.error() << "\n" << body;
        ++loaded;
    }
    EXPECT_GE(loaded, 2) << "the object and the template instance examples";
}

// The registration examples in the registry's headers: the component is registered, and each
// t.field / t.method line of the example stands, as written, in a real registration (so the
// member it names exists too, which the registry alone cannot tell).
TEST(DocExamples, TheRegistrationExamplesNameRealMembers) {
    std::string registrations;
    for (const char* dir : {"engine", "game"}) {
        for (const auto& f : fs::recursive_directory_iterator(kSource / dir)) {
            if (f.path().extension() == ".cpp") registrations += readText(f.path());
        }
    }
    for (const char* header : {"engine/scene/Reflect.h", "engine/reflect.h"}) {
        SCOPED_TRACE(header);
        const std::string text = readText(kSource / header);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, std::regex("ENG_REGISTER_COMPONENT\\((\\w+), \\[\\]\\(auto& t\\) \\{")));
        const eng::TypeInfo* info = eng::TypeRegistry::global().component(m[1]);
        ASSERT_NE(info, nullptr) << m[1] << " is not a registered component";
        const std::regex member("t\\.(field|method)\\(\"(\\w+)\", &(\\w+)::(\\w+)\\);");
        int named = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), member); it != std::sregex_iterator(); ++it) {
            const std::string kind = (*it)[1], name = (*it)[2];
            if (kind == "field") {
                EXPECT_NE(info->field(name), nullptr) << info->name << " has no field " << name;
            } else {
                EXPECT_NE(info->method(name), nullptr) << info->name << " has no operation " << name;
            }
            EXPECT_EQ((*it)[3], info->name);
            EXPECT_NE(registrations.find(it->str()), std::string::npos) << "no registration reads " << it->str();
            ++named;
        }
        EXPECT_GE(named, 2);
    }
}

}  // namespace
