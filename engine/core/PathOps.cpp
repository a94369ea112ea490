/*
 * Splits and joins path text by looking at characters alone, and wraps a few POSIX calls that ask
 * the system about files or change them. No state is kept between calls. Functions that take an ec
 * clear it on entry and fill it on failure, so a caller can test it without resetting it first.
 * The layers build on each other: absolute uses joined, and makeDirectories climbs with parentOf.
 */
#include "engine/core/PathOps.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>

namespace eng::path {

namespace {
bool onlySeparators(const std::string& p) { return p.find_first_not_of('/') == std::string::npos; }
}  // namespace

std::string parentOf(const std::string& p) {
    if (p.empty() || onlySeparators(p)) return p;  // "/" and "//" are their own parents
    size_t end;
    if (p.back() == '/') {
        // Text made only of separators has returned already, so a character is always found: in
        // "a/b//" it is b at 2, end is 3 and the result is "a/b".
        end = p.find_last_not_of('/') + 1;  // the empty file name after the last separators
        return p.substr(0, end);
    }
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return {};
    // Steps back over a whole run of separators: for "a//b" slash is 2, the last other character
    // is at 0, and "a" is returned. For "/a" nothing precedes the slash, which gives the root.
    end = p.find_last_not_of('/', slash);
    return end == std::string::npos ? std::string("/") : p.substr(0, end + 1);
}

std::string fileNameOf(const std::string& p) {
    if (p.empty() || p.back() == '/') return {};
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string joined(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    return a.back() == '/' ? a + b : a + "/" + b;
}

std::string absolute(const std::string& p, std::error_code& ec) {
    ec.clear();
    if (p.empty() || p.front() == '/') return p;
    std::string cwd(PATH_MAX, '\0');
    if (!::getcwd(cwd.data(), cwd.size())) {
        ec.assign(errno, std::generic_category());
        return {};
    }
    // Cuts the buffer at the terminator; otherwise joined would append after the padding zeros.
    cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    return joined(cwd, p);
}

bool isNormal(const std::string& p) {
    if (p.empty()) return true;
    if (p == "/") return true;
    if (p.back() == '/' || p.find("//") != std::string::npos) return false;
    size_t from = p.front() == '/' ? 1 : 0;
    while (from <= p.size()) {
        size_t to = p.find('/', from);
        if (to == std::string::npos) to = p.size();
        const std::string_view part(p.data() + from, to - from);
        // Parts cannot be empty here, since doubled and trailing separators were refused above.
        // "a/.." yields "a", then "..", and fails.
        if (part == "." || part == "..") return false;
        from = to + 1;
    }
    return true;
}

Kind kindOf(const std::string& p, bool followLinks) {
    struct stat st {};
    // Any failure of the call counts as Missing. A link whose target is gone is therefore Missing
    // when followed, but Link when not.
    if (p.empty() || (followLinks ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st)) != 0) return Kind::Missing;
    if (S_ISREG(st.st_mode)) return Kind::File;
    if (S_ISDIR(st.st_mode)) return Kind::Directory;
    if (S_ISLNK(st.st_mode)) return Kind::Link;
    return Kind::Other;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    // Inode numbers are unique only within one device, so both must match.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

uintmax_t fileSize(const std::string& p, std::error_code& ec) {
    ec.clear();
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) {
        ec.assign(errno, std::generic_category());
    } else if (S_ISDIR(st.st_mode)) {
        ec = std::make_error_code(std::errc::is_a_directory);
    } else if (!S_ISREG(st.st_mode)) {
        ec = std::make_error_code(std::errc::not_supported);
    } else {
        return static_cast<uintmax_t>(st.st_size);
    }
    // Reached only with ec set; 0 could not mark failure because an empty file has that size.
    return static_cast<uintmax_t>(-1);
}

void rename(const std::string& from, const std::string& to, std::error_code& ec) {
    ec.clear();
    if (::rename(from.c_str(), to.c_str()) != 0) ec.assign(errno, std::generic_category());
}

bool remove(const std::string& p, std::error_code& ec) {
    ec.clear();
    if (::remove(p.c_str()) == 0) return true;
    if (errno != ENOENT) ec.assign(errno, std::generic_category());
    return false;
}

bool makeDirectories(const std::string& p, std::error_code& ec) {
    ec.clear();
    if (p.empty()) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) ec = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    bool made = false;
    const std::string parent = parentOf(p);
    // The recursion stops at an existing ancestor, at the root (its own parent) or at a single
    // relative name (empty parent).
    if (!parent.empty() && parent != p) {
        made = makeDirectories(parent, ec);
        if (ec) return false;
    }
    if (::mkdir(p.c_str(), 0777) == 0) return true;
    // Saved at once, because the stat below may overwrite errno.
    const int err = errno;
    if (err == EEXIST && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return made;  // "a/" after "a"
    ec.assign(err, std::generic_category());
    return false;
}

}  // namespace eng::path
