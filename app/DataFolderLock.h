#pragma once
// One copy of the game per data folder. Two copies on one folder would each bank into their own
// idea of the coins and the later write would win, so the second copy refuses to start. The
// lock is an advisory lock (flock) on "dropshaft.lock" in the folder: the kernel drops it when
// the holder ends in any way, a kill included, so a crash never leaves the folder locked.
#include <string>

namespace app {

class DataFolderLock {
public:
    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // False, with a one-line message naming the folder, when another copy holds it. A folder
    // where no lock file can be made (read-only) cannot be written by either copy and is not
    // locked.
    bool acquire(const std::string& folder, std::string& error);

private:
    int fd_ = -1;
};

}  // namespace app
