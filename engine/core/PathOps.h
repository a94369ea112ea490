#pragma once
// Path text and the few file-system calls the game makes on every start (options, data folder,
// the preferences store), on plain strings and POSIX calls. Each does what its std::filesystem
// namesake does with the same text; they exist so that a run whose paths are ordinary needs none
// of the library's path and directory code mapped in. Rare paths keep std::filesystem.
#include <cstdint>
#include <string>
#include <system_error>

namespace eng::path {

// As std::filesystem::path(p).parent_path(): "a" for "a//b", "a/b" for "a/b/", "/" for "/a".
std::string parentOf(const std::string& p);
// As std::filesystem::path(p).filename(): empty when p ends in a separator.
std::string fileNameOf(const std::string& p);
// As std::filesystem::path(a) / b for a relative b.
std::string joined(const std::string& a, const std::string& b);
// As std::filesystem::absolute: p when it starts with '/', else the working folder joined with p
// (not normalised). Empty, with ec set, when the working folder cannot be read.
std::string absolute(const std::string& p, std::error_code& ec);
// True only when std::filesystem's lexically_normal would give p back unchanged: no empty, "."
// or ".." component, no separator at the end (except "/" itself). False for a few it would also
// keep ("a/", "."): the caller then asks std::filesystem.
bool isNormal(const std::string& p);

// What stat (followLinks) or lstat says is at p.
enum class Kind { Missing, File, Directory, Link, Other };
Kind kindOf(const std::string& p, bool followLinks = true);
inline bool isDirectory(const std::string& p) { return kindOf(p) == Kind::Directory; }
inline bool isRegularFile(const std::string& p) { return kindOf(p) == Kind::File; }
inline bool exists(const std::string& p) { return kindOf(p) != Kind::Missing; }
// Both there (links followed) and the same file, as std::filesystem::equivalent.
bool sameFile(const std::string& a, const std::string& b);

// As std::filesystem::file_size(p, ec): the size of a regular file (links followed); else
// static_cast<uintmax_t>(-1) with ec set.
uintmax_t fileSize(const std::string& p, std::error_code& ec);
// As std::filesystem::rename(from, to, ec).
void rename(const std::string& from, const std::string& to, std::error_code& ec);
// As std::filesystem::remove(p, ec): a file, link or empty folder; false and no error when
// nothing is there.
bool remove(const std::string& p, std::error_code& ec);

// As std::filesystem::create_directories(p, ec): true when it made a folder; false and no error
// when p is a folder already.
bool makeDirectories(const std::string& p, std::error_code& ec);

}  // namespace eng::path
