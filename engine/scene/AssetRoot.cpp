/*
 * Holds one process-wide asset folder, read from dataDir() on first use, and strips such a folder
 * from full paths.
 */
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

std::string assetRelativePath(const std::string& path, const std::string& root) {
    // The closing slash stops root "data" from matching "data2/a.svg", while "data/a.svg" becomes
    // "a.svg".
    const std::string prefix = root.empty() || root.back() == '/' ? root : root + "/";
    if (!prefix.empty() && path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) {
        return path.substr(prefix.size());
    }
    return path;
}

}  // namespace eng
