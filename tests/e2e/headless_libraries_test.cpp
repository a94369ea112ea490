// A headless run draws no text, so it never loads the font library (SDL_ttf, and FreeType,
// HarfBuzz and GLib behind it); a run that draws (a screenshot) loads it without a warning.
// Nor does a headless run, which records its sounds, load OpenAL; a run in a window does.
// The dynamic loader lists every library it maps, also those opened later (LD_DEBUG=files).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>

#include <filesystem>
#include <string>

#include "game_process.h"
#include "support/scratch_dir.h"

namespace {

struct LoaderLog {
    LoaderLog() { setenv("LD_DEBUG", "files", 1); }
    ~LoaderLog() { unsetenv("LD_DEBUG"); }
};

bool loaded(const std::string& output, const std::string& soname) {
    return output.find("file=" + soname) != std::string::npos;
}

TEST(HeadlessLibraries, AHeadlessRunLoadsNoFontLibraryAndADrawingRunDoes) {
    testsupport::ScratchDir scratch{"ds-headless-libs"};
    const std::string data = scratch.path().string();
    const std::string shot = (scratch.path() / "shot.png").string();
    e2e::GameRun headless, drawing;
    {
        LoaderLog log;
        headless = e2e::runGame({"--headless", "--scene", "1", "--frames", "30", "--data-dir", data});
        drawing = e2e::runGame({"--headless", "--scene", "1", "--frames", "30", "--data-dir", data, "--screenshot", shot});
    }
    ASSERT_EQ(headless.code, 0) << headless.output.substr(0, 2000);
    ASSERT_EQ(drawing.code, 0) << drawing.output.substr(0, 2000);
    ASSERT_TRUE(loaded(headless.output, "libSDL2-2.0.so.0")) << "the loader's list was read";
    for (const char* lib : {"libSDL2_ttf-2.0.so.0", "libharfbuzz.so.0", "libfreetype.so.6"}) {
        EXPECT_FALSE(loaded(headless.output, lib)) << lib;
        EXPECT_TRUE(loaded(drawing.output, lib)) << lib;
    }
    EXPECT_EQ(drawing.output.find("font library"), std::string::npos) << "no warning about the font library";
    EXPECT_GT(std::filesystem::file_size(shot), 0u);
    EXPECT_FALSE(loaded(headless.output, "libopenal.so.1"));
    EXPECT_FALSE(loaded(drawing.output, "libopenal.so.1"));
}

TEST(HeadlessLibraries, ARunInAWindowOpensOpenAlForItsSound) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no X display for the windowed run";
    testsupport::ScratchDir scratch{"ds-window-libs"};
    e2e::GameRun window;
    {
        LoaderLog log;
        window = e2e::runGame({"--scene", "1", "--frames", "30", "--data-dir", scratch.path().string()});
    }
    ASSERT_EQ(window.code, 0) << window.output.substr(0, 2000);
    EXPECT_TRUE(loaded(window.output, "libopenal.so.1"));
    EXPECT_EQ(window.output.find("without sound"), std::string::npos) << "the sound device opened";
}

}  // namespace
