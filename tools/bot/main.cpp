// ds_bot --scene N [--die-once-then-win | --die-twice] [--script FILE] [--attempts N] [--shots DIR --every N]
//        [--verbose]
//
// Plays level scene N headless until it finds an input script that wins it, replays that script
// through the program's --input path on a fresh run, and exits 0 only if the replay wins too.
// --script writes the winning script (the same format as --input and --record); --shots saves
// PNGs of the winning run every N frames.
//
// --die-once-then-win looks for the revive story instead: steer into the level's first hazard,
// revive through the rewarded video, win, tap on to the next level (the end-to-end revive test
// replays a script made this way). Its replay must also bank both scores into "Coin".
// --die-twice: the same up to the revive, then into the next hazard, ending on the second
// defeat screen, which no longer offers the video.
// --one-pass SEED plays the level once the way `dropshaft --headless --bot --seed SEED` does, and
// exits 0 on a win without a death; with --verbose it describes each death on stderr.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "tools/bot/BotPlayer.h"

namespace {

int usage() {
    std::fputs("usage: ds_bot --scene N [--die-once-then-win | --die-twice | --one-pass SEED] [--script FILE] "
               "[--attempts N] [--shots DIR --every N] [--verbose]\n",
               stderr);
    return 2;
}

bool readInt(const char* text, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end && *end == '\0' && end != text;
}

}  // namespace

int main(int argc, char** argv) {
    bot::BotOptions options;
    std::string scriptPath;
    bool story = false;
    bool onePass = false;
    unsigned long long seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        long n = 0;
        if (a == "--scene" && hasValue && readInt(argv[i + 1], n)) {
            options.scene = static_cast<int>(n);
            ++i;
        } else if (a == "--attempts" && hasValue && readInt(argv[i + 1], n) && n > 0) {
            options.maxAttempts = static_cast<int>(n);
            ++i;
        } else if (a == "--every" && hasValue && readInt(argv[i + 1], n) && n > 0) {
            options.screenshotEvery = n;
            ++i;
        } else if (a == "--script" && hasValue) {
            scriptPath = argv[++i];
        } else if (a == "--shots" && hasValue) {
            options.screenshotDir = argv[++i];
        } else if (a == "--die-once-then-win") {
            story = true;
        } else if (a == "--die-twice") {
            story = true;
            options.dieTwice = true;
        } else if (a == "--one-pass" && hasValue && readInt(argv[i + 1], n) && n >= 0) {
            onePass = true;
            seed = static_cast<unsigned long long>(n);
            ++i;
        } else if (a == "--verbose") {
            options.verbose = true;
        } else {
            std::fprintf(stderr, "ds_bot: bad argument '%s'\n", a.c_str());
            return usage();
        }
    }
    if (!options.screenshotDir.empty()) {
        if (options.screenshotEvery == 0) options.screenshotEvery = 120;
        std::error_code mk;
        std::filesystem::create_directories(options.screenshotDir, mk);
    }

    std::error_code ec;
    const auto scratch = std::filesystem::temp_directory_path(ec) /
                         ("ds_bot_" + std::to_string(options.scene) + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch, ec);
    if (ec) {
        std::fprintf(stderr, "ds_bot: cannot make a scratch folder: %s\n", ec.message().c_str());
        return 1;
    }
    options.dataDir = scratch.string();

    if (story && !options.screenshotDir.empty()) {
        std::fputs("ds_bot: --shots is not available with the die-once stories\n", stderr);
        return usage();
    }
    if (onePass) {
        const bot::OnePassResult r = bot::playOnePass(options.scene, seed, options.dataDir, options.verbose);
        std::filesystem::remove_all(scratch, ec);
        if (!r.failure.empty()) {
            std::fprintf(stderr, "ds_bot: %s\n", r.failure.c_str());
            return 1;
        }
        std::printf("{\"scene\": %d, \"seed\": %llu, \"won\": %s, \"deaths\": %d, \"frames\": %ld, \"score\": %d, "
                    "\"coinsTaken\": %d}\n",
                    options.scene, seed, r.won ? "true" : "false", r.deaths, r.frames, r.score, r.coinsTaken);
        return r.won && r.deaths == 0 ? 0 : 1;
    }
    const bot::BotResult r = story ? bot::playDieOnceThenWin(options) : bot::playLevel(options);
    std::filesystem::remove_all(scratch, ec);
    if (r.won && !scriptPath.empty()) {
        std::string error;
        if (!r.script.save(scriptPath, error)) std::fprintf(stderr, "ds_bot: %s\n", error.c_str());
    }
    std::printf("{\"scene\": %d, \"won\": %s, \"verified\": %s, \"attempts\": %d, \"deaths\": %d, "
                "\"winFrame\": %ld, \"score\": %d%s%s%s}\n",
                options.scene, r.won ? "true" : "false", r.verified ? "true" : "false", r.attempts, r.deaths,
                r.winFrame, r.score, r.failure.empty() ? "" : ", \"failure\": \"", r.failure.c_str(),
                r.failure.empty() ? "" : "\"");
    if (story) {
        std::printf("{\"deathFrame\": %ld, \"scoreAtDeath\": %d, \"reviveTapFrame\": %ld, \"reviveFrame\": %ld, "
                    "\"winFrame\": %ld, \"scoreAtWin\": %d, \"moveOnTapFrame\": %ld, \"nextLevelFrame\": %ld, "
                    "\"secondDeathFrame\": %ld, \"scoreAtSecondDeath\": %d}\n",
                    r.deathFrame, r.scoreAtDeath, r.reviveTapFrame, r.reviveFrame, r.winFrame, r.score,
                    r.moveOnTapFrame, r.nextLevelFrame, r.secondDeathFrame, r.scoreAtSecondDeath);
    }
    return r.won && r.verified ? 0 : 1;
}
