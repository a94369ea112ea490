/*
 * Holds an exclusive flock through a descriptor that stays open as long as the object lives. The
 * descriptor is stored only once the lock is won, so a failed attempt leaves the object holding
 * nothing.
 */
#include "app/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace app {

DataFolderLock::~DataFolderLock() {
    // Closing the descriptor releases the lock; the file itself stays in the folder.
    if (fd_ >= 0) ::close(fd_);
}

bool DataFolderLock::acquire(const std::string& folder, std::string& error) {
    const std::string path = folder + "/dropshaft.lock";
    // O_NOFOLLOW and the check below: the lock is our own plain file, never what a link names.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // flock needs no write access, so a file that can only be read still reveals another
        // holder. O_NONBLOCK keeps this open from hanging on a FIFO.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) return true;  // a read-only folder: nothing there can be written
    }
    if (fd < 0) {
        error = "cannot use the data folder '" + folder + "': cannot open '" + path + "': " +
                std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "cannot use the data folder '" + folder + "': '" + path + "' is not a plain file";
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK) {
            error = "another copy of the game is using the data folder '" + folder +
                    "'; close it first, or give this one another folder with --data-dir";
        } else {
            error = "cannot lock the data folder '" + folder + "': " + std::strerror(why);
        }
        return false;
    }
    fd_ = fd;
    return true;
}

}  // namespace app
