#include "engine/core/PlainFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace eng {
namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

// O_NONBLOCK: opening a pipe for reading must not wait for a writer.
int openPlain(const std::string& path, std::string& problem, bool missingIsFine) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (!(missingIsFine && errno == ENOENT)) problem = std::string("cannot be opened: ") + std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = std::string("is ") + kindOf(st.st_mode) + ", not a file that can be read";
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::string plainFileProblem(const std::string& path, bool missingIsFine) {
    std::string problem;
    const int fd = openPlain(path, problem, missingIsFine);
    if (fd >= 0) ::close(fd);
    return problem;
}

int openPlainFile(const std::string& path, std::string& error) {
    std::string problem;
    const int fd = openPlain(path, problem, false);
    if (fd < 0) {
        error = "'" + path + "' " + problem;
        return -1;
    }
    // A plain file does not block; back to blocking reads so none comes back short with EAGAIN.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool readPlainFile(const std::string& path, std::string& out, std::string& error, size_t maxBytes) {
    const int fd = openPlainFile(path, error);
    if (fd < 0) return false;
    // Read straight into the string, sized for the whole file and one byte more (so the end is
    // seen without growing it): a scene's text is not held twice while the string doubles.
    struct stat st {};
    const size_t expected = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    size_t used = 0;
    out.assign(std::min(expected, maxBytes) + 1, '\0');
    for (;;) {
        if (used == out.size()) {
            if (used > maxBytes) break;
            out.resize(std::min(std::max<size_t>(used * 2, 4096), maxBytes + 1));
        }
        const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "'" + path + "' cannot be read: " + std::strerror(errno);
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    if (used > maxBytes) {
        error = "'" + path + "' is larger than " + std::to_string(maxBytes >> 10) + " kB";
        out.clear();
        return false;
    }
    out.resize(used);
    return true;
}

}  // namespace eng
