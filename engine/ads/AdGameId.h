#pragma once
// The game's identifier with the advertising service is a deployment setting, never part of
// the code. Looked up in this order:
//   1. the environment variable DROPSHAFT_AD_GAME_ID,
//   2. the string "adGameId" in a JSON settings file (an object at the top level),
//   3. kDefaultAdGameId, a placeholder that the local stand-in service accepts.
// A value that is not a string of decimal digits is skipped with a warning.
#include <map>
#include <string>

namespace eng {

inline constexpr const char* kAdGameIdVariable = "DROPSHAFT_AD_GAME_ID";
inline constexpr const char* kAdModeVariable = "DROPSHAFT_ADS";
inline constexpr const char* kDefaultAdGameId = "0000000";

// env holds the environment variables to consult (name to value); a missing settings file is
// not an error.
std::string adGameIdFromSettings(const std::map<std::string, std::string>& env,
                                 const std::string& settingsFilePath);

// The advertising variables (kAdGameIdVariable, kAdModeVariable) of this process's
// environment, for the call above and for reading the ads mode.
std::map<std::string, std::string> adEnvironment();

}  // namespace eng
