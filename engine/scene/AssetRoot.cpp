#include "engine/scene/AssetRoot.h"

namespace eng {
namespace {
std::string& rootSlot() {
    static std::string root = DS_ASSET_DIR;
    return root;
}
}  // namespace

const std::string& defaultAssetRoot() { return rootSlot(); }

void setDefaultAssetRoot(std::string root) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    rootSlot() = std::move(root);
}

}  // namespace eng
