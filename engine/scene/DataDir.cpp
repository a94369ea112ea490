#include "engine/scene/DataDir.h"

#include <filesystem>
#include <system_error>

namespace eng {

namespace fs = std::filesystem;

std::string findDataDir(const std::string& programDir) {
    std::error_code ec;
    fs::path dir = fs::path(programDir);
    for (int up = 0; up < 3 && !dir.empty(); ++up) {
        const fs::path candidate = dir / "share" / "dropshaft";
        if (fs::is_regular_file(candidate / "scenes" / "build_list.json", ec)) {
            return candidate.lexically_normal().string();
        }
        if (!dir.has_parent_path() || dir.parent_path() == dir) break;
        dir = dir.parent_path();
    }
    return {};
}

const std::string& dataDir() {
    static const std::string dir = [] {
#ifdef DS_DATA_DIR
        // A platform without a program file of its own (the browser) names its data folder.
        return std::string(DS_DATA_DIR);
#else
        std::error_code ec;
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        if (ec) return std::string();
        return findDataDir(self.parent_path().string());
#endif
    }();
    return dir;
}

}  // namespace eng
