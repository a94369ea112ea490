#pragma once
// The folder that asset paths in scene data are relative to ("sprites/ball.svg",
// "templates/coin.json"). Defaults to the source tree's assets/ folder.
#include <string>

namespace eng {

const std::string& defaultAssetRoot();
void setDefaultAssetRoot(std::string root);

}  // namespace eng
