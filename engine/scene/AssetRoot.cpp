#include "engine/scene/AssetRoot.h"

#include "engine/scene/DataDir.h"

namespace eng {
namespace {
std::string& rootSlot() {
    static std::string root = dataDir();
    return root;
}
}  // namespace

const std::string& defaultAssetRoot() { return rootSlot(); }

void setDefaultAssetRoot(std::string root) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    rootSlot() = std::move(root);
}

}  // namespace eng
