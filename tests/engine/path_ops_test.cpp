// The string and POSIX path helpers a start uses do what their std::filesystem namesakes do:
// std::filesystem is the oracle, on every short path text and on a small tree with a file, a
// folder, links and a dangling link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/PathOps.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
namespace path = eng::path;

TEST(PathOps, PathTextIsReadAsStdFilesystemReadsIt) {
    // Every text of up to 6 characters from 'a', '/' and '.': empty parts, "." and "..",
    // runs of separators at either end and inside.
    std::vector<std::string> all{""}, layer{""};
    for (int len = 1; len <= 6; ++len) {
        std::vector<std::string> next;
        for (const std::string& s : layer)
            for (char c : {'a', '/', '.'}) next.push_back(s + c);
        all.insert(all.end(), next.begin(), next.end());
        layer = std::move(next);
    }
    int normalKept = 0;
    for (const std::string& s : all) {
        SCOPED_TRACE("'" + s + "'");
        const fs::path p(s);
        ASSERT_EQ(path::parentOf(s), p.parent_path().string());
        ASSERT_EQ(path::fileNameOf(s), p.filename().string());
        ASSERT_EQ(path::joined(s, "share"), (p / "share").string());
        // isNormal may refuse a text lexically_normal keeps, never the other way round.
        if (path::isNormal(s)) {
            ASSERT_EQ(p.lexically_normal().string(), s);
            ++normalKept;
        }
    }
    EXPECT_GT(normalKept, 100);  // plain paths such as "a/a" and "/a.a" do count as normal
    EXPECT_TRUE(path::isNormal("/work/build/share/dropshaft"));
    EXPECT_FALSE(path::isNormal("/work//build"));
    EXPECT_FALSE(path::isNormal("/work/./build"));
    EXPECT_FALSE(path::isNormal("/work/build/.."));

    std::error_code ec;
    EXPECT_EQ(path::absolute("/x/y", ec), "/x/y");
    EXPECT_EQ(path::absolute("y/z", ec), (fs::current_path() / "y/z").string());
    EXPECT_FALSE(ec);
}

TEST(PathOps, FilesAndFoldersAreSeenAndMadeAsStdFilesystemDoes) {
    const testsupport::ScratchDir scratch("ds_path_ops");
    // Two like trees: std::filesystem works in one, our calls in the other.
    for (const char* side : {"fs", "ours"}) {
        const fs::path root = scratch.path() / side;
        fs::create_directories(root / "folder");
        std::ofstream(root / "file") << "x";
        std::ofstream(root / "empty");
        fs::create_symlink(root / "file", root / "link-to-file");
        fs::create_directory_symlink(root / "folder", root / "link-to-folder");
        fs::create_symlink(root / "nowhere", root / "dangling");
        fs::create_hard_link(root / "file", root / "hard-link");
    }
    const std::string fsRoot = (scratch.path() / "fs").string() + "/";
    const std::string ours = (scratch.path() / "ours").string() + "/";
    const char* names[] = {"file", "empty", "folder", "folder/", "link-to-file", "link-to-folder", "dangling",
                           "missing", "file/below", "hard-link", ""};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string p = ours + name;
        std::error_code ec;
        EXPECT_EQ(path::isDirectory(p), fs::is_directory(p, ec));
        EXPECT_EQ(path::isRegularFile(p), fs::is_regular_file(p, ec));
        EXPECT_EQ(path::exists(p), fs::exists(p, ec));
        EXPECT_EQ(path::kindOf(p, false) == path::Kind::Link, fs::is_symlink(fs::symlink_status(p, ec)));
        EXPECT_EQ(path::kindOf(p, false) != path::Kind::Missing, fs::exists(fs::symlink_status(p, ec)));
        std::error_code want, got;
        const uintmax_t size = fs::file_size(p, want);
        EXPECT_EQ(path::fileSize(p, got), size);
        EXPECT_EQ(got.value(), want.value());
        EXPECT_EQ(path::sameFile(p, ours + "file"), fs::equivalent(p, ours + "file", ec) && !ec);
    }
    EXPECT_EQ(path::kindOf(""), path::Kind::Missing);

    // Making folders: the result, the error and the tree left behind are std::filesystem's.
    const char* toMake[] = {"", "new", "new/a/b", "fresh/a/", "folder", "folder/", "folder/x/y",
                            "file", "file/x", "link-to-folder/z", "dangling/q", "folder//deep///er",
                            "./dot/./x", "up/../y"};
    for (const char* name : toMake) {
        SCOPED_TRACE(name);
        const bool empty = *name == '\0';
        std::error_code want, got;
        const bool made = fs::create_directories(empty ? "" : fsRoot + name, want);
        EXPECT_EQ(path::makeDirectories(empty ? "" : ours + name, got), made);
        EXPECT_EQ(got.value(), want.value()) << got.message() << " / " << want.message();
    }
    // Renaming and removing, each followed by the same call in the std::filesystem tree.
    std::error_code want, got;
    path::rename(ours + "empty", ours + "moved", got);
    fs::rename(fsRoot + "empty", fsRoot + "moved", want);
    EXPECT_EQ(got.value(), want.value());
    path::rename(ours + "missing", ours + "moved2", got);
    fs::rename(fsRoot + "missing", fsRoot + "moved2", want);
    EXPECT_EQ(got.value(), want.value());
    EXPECT_TRUE(got);
    for (const char* name : {"moved", "missing", "dangling", "folder/x/y", "folder"}) {
        SCOPED_TRACE(name);
        const bool removed = fs::remove(fsRoot + name, want);
        EXPECT_EQ(path::remove(ours + name, got), removed);
        EXPECT_EQ(got.value(), want.value());
    }
    auto tree = [](const std::string& root) {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(root))
            names.push_back(e.path().string().substr(root.size()) + (e.is_symlink() ? "@" : ""));
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(tree(ours), tree(fsRoot));
}

}  // namespace
