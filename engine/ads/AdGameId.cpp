/*
 * Chooses the advertising game id by trying sources in turn: the environment map, then the JSON
 * settings file, then the built-in placeholder. The first acceptable value wins, and both outside
 * sources pass the same digit check. A bad value is logged and the search moves on, so the caller
 * gets a usable id even when the settings are broken.
 */
#include "engine/ads/AdGameId.h"
#include "engine/core/PlainFile.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/PathOps.h"

namespace eng {
namespace {

constexpr size_t kMaxGameIdLength = 32;

bool isGameId(const std::string& text) {
    if (text.empty() || text.size() > kMaxGameIdLength) {
        return false;
    }
    // Compares characters directly, so a sign, a space or a decimal point is refused. The id stays
    // text, which keeps leading zeros.
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// The "adGameId" of the settings file, or empty when there is none that can be used.
std::string fromSettingsFile(const std::string& path) {
    if (path.empty() || !eng::path::exists(path)) {
        return {};
    }
    // A folder or a named pipe in its place must neither stop nor hang the start.
    std::string text, problem;
    if (!readPlainFile(path, text, problem, size_t{1} << 20)) {
        logWarning("advertising: ignoring the settings file: " + problem);
        return {};
    }
    nlohmann::json settings;
    try {
        settings = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // Syntax errors, and numbers too big for a double ("1e400").
        logWarning("advertising: ignoring the settings file '" + path + "': " + e.what());
        return {};
    }
    // Valid JSON may also be an array or a bare value; without this check the lookup would find no
    // key and the file would be passed over without a warning.
    if (!settings.is_object()) {
        logWarning("advertising: ignoring the settings file '" + path +
                   "': its top level is not an object");
        return {};
    }
    auto it = settings.find("adGameId");
    // A missing key is normal, so it is not logged.
    if (it == settings.end()) {
        return {};
    }
    // The type test must come first: get<std::string>() throws on a number, and this line is
    // outside the try block.
    if (!it->is_string() || !isGameId(it->get<std::string>())) {
        logWarning("advertising: ignoring adGameId in '" + path +
                   "': it must be a string of decimal digits");
        return {};
    }
    return it->get<std::string>();
}

}  // namespace

std::string adGameIdFromSettings(const std::map<std::string, std::string>& env,
                                 const std::string& settingsFilePath) {
    auto variable = env.find(kAdGameIdVariable);
    // A variable set to nothing counts as unset and gives no warning.
    if (variable != env.end() && !variable->second.empty()) {
        if (isGameId(variable->second)) {
            logInfo(std::string("advertising: game id from ") + kAdGameIdVariable);
            return variable->second;
        }
        logWarning(std::string("advertising: ignoring ") + kAdGameIdVariable +
                   ": it must be a string of decimal digits");
    }
    std::string fromFile = fromSettingsFile(settingsFilePath);
    if (!fromFile.empty()) {
        logInfo("advertising: game id from '" + settingsFilePath + "'");
        return fromFile;
    }
    logInfo("advertising: no game id is set; using the placeholder");
    return kDefaultAdGameId;
}

std::map<std::string, std::string> adEnvironment() {
    std::map<std::string, std::string> env;
    for (const char* name : {kAdGameIdVariable, kAdModeVariable}) {
        if (const char* value = std::getenv(name)) {
            // Copied into the map, as getenv's pointer may not survive later changes to the
            // environment. Unset variables get no entry.
            env[name] = value;
        }
    }
    return env;
}

}  // namespace eng
