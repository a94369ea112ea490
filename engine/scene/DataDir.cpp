#include "engine/scene/DataDir.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <system_error>

#include "engine/core/PathOps.h"

namespace eng {

std::string findDataDir(const std::string& programDir) {
    std::string dir = programDir;
    for (int up = 0; up < 3 && !dir.empty(); ++up) {
        const std::string candidate = path::joined(path::joined(dir, "share"), "dropshaft");
        if (path::isRegularFile(candidate + "/scenes/build_list.json")) {
            // The program's own folder (from /proc) is normal already; any other is made so.
            if (path::isNormal(candidate)) return candidate;
            return std::filesystem::path(candidate).lexically_normal().string();
        }
        const std::string parent = path::parentOf(dir);
        if (parent.empty() || parent == dir) break;
        dir = parent;
    }
    return {};
}

const std::string& dataDir() {
    static const std::string dir = [] {
#ifdef DS_DATA_DIR
        // A platform without a program file of its own (the browser) names its data folder.
        return std::string(DS_DATA_DIR);
#else
        std::string self(PATH_MAX, '\0');  // not on the stack: this runs deep in the first scene's load
        const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
        if (n <= 0 || static_cast<size_t>(n) >= self.size()) return std::string();
        self.resize(static_cast<size_t>(n));
        return findDataDir(path::parentOf(self));
#endif
    }();
    return dir;
}

}  // namespace eng
