#pragma once
// The folder that asset paths in scene data are relative to ("sprites/ball.svg",
// "templates/coin.json"). Defaults to the game's data folder (DataDir.h).
#include <string>

namespace eng {

const std::string& defaultAssetRoot();
void setDefaultAssetRoot(std::string root);

// A full path as scene data writes it: relative to root when it lies under it, else unchanged.
std::string assetRelativePath(const std::string& path, const std::string& root);

}  // namespace eng
