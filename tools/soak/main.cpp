// ds_soak [--runs N] [--seed N] [--warmup N] [--max-growth-kb N] [--data-dir DIR] [--record FILE]
//         [--verbose]
//
// Plays N level runs (500 by default) in this one process, headless, with the built-in bot,
// between the menu and the levels through the loading routine, losing some runs on purpose and
// taking the revive video in some of those. Fails if a run gets stuck, if the session missed a
// kind of run (a win, a deliberate death, a revive, a retry, a next level, a visit to the menu,
// a start from the level map) or if resident memory after the warm-up runs grows by the limit
// (1024 kB by default; not checked under AddressSanitizer, whose own bookkeeping grows, while
// its leak check runs at exit).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "tools/soak/SoakDriver.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DS_SOAK_ASAN 1
#endif
#endif

namespace {

int usage() {
    std::fputs("usage: ds_soak [--runs N] [--seed N] [--warmup N] [--max-growth-kb N] [--data-dir DIR] "
               "[--record FILE] [--verbose]\n",
               stderr);
    return 2;
}

bool readLong(const char* text, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end && *end == '\0' && end != text;
}

}  // namespace

int main(int argc, char** argv) {
    soak::SoakOptions options;
#ifdef DS_SOAK_ASAN
    options.maxGrowthKb = -1;
#endif
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        long n = 0;
        if (a == "--runs" && hasValue && readLong(argv[i + 1], n) && n > 0) {
            options.runs = n;
        } else if (a == "--seed" && hasValue && readLong(argv[i + 1], n) && n >= 0) {
            options.seed = static_cast<unsigned long long>(n);
        } else if (a == "--warmup" && hasValue && readLong(argv[i + 1], n) && n >= 0) {
            options.warmupRuns = n;
        } else if (a == "--max-growth-kb" && hasValue && readLong(argv[i + 1], n)) {
            options.maxGrowthKb = n;
        } else if (a == "--data-dir" && hasValue) {
            options.dataDir = argv[i + 1];
        } else if (a == "--record" && hasValue) {
            options.recordFile = argv[i + 1];
        } else if (a == "--verbose") {
            options.verbose = true;
            continue;
        } else {
            std::fprintf(stderr, "ds_soak: bad argument '%s'\n", a.c_str());
            return usage();
        }
        ++i;
    }
    eng::setLogToStderr(options.verbose);

    soak::SoakResult r = soak::runSoak(options);
    std::printf("ds_soak: %ld runs in %.1f s (%ld frames): %ld wins, %ld deaths (%ld on purpose), %ld revives, "
                "%ld retries, %ld next levels, %ld to the menu and %ld menu visits, %ld starts by Play and %ld "
                "from the map, levels up to %d; state hash %016llx\n",
                r.runs, r.seconds, r.frames, r.wins, r.deaths, r.deliberateDeaths, r.revives, r.retries,
                r.nextLevels, r.toMenu, r.menuVisits, r.playStarts, r.mapStarts, r.highestLevel,
                static_cast<unsigned long long>(r.stateHash));
    std::printf("ds_soak: resident %ld kB at the start, %ld kB after the warm-up, %ld kB at the end (%+ld kB), "
                "at most %ld kB after the warm-up%s\n",
                r.rssStartKb, r.rssWarmKb, r.rssEndKb, r.rssEndKb - r.rssWarmKb, r.rssMaxKb,
                options.maxGrowthKb < 0 ? " (growth not checked)" : "");
    if (r.ok && options.runs >= 20) {
        // A long session must have gone every way it is meant to.
        const struct {
            long count;
            const char* what;
        } kinds[] = {{r.wins, "a win"},           {r.deliberateDeaths, "a death on purpose"},
                     {r.revives, "a revive"},     {r.retries, "a retry"},
                     {r.nextLevels, "a next level"}, {r.menuVisits, "a return to the menu"},
                     {r.mapStarts, "a start from the level map"}, {r.playStarts, "a start by Play"}};
        for (const auto& k : kinds) {
            if (k.count == 0) {
                r.ok = false;
                r.failure = std::string("the session never had ") + k.what;
                break;
            }
        }
    }
    if (!r.ok) {
        std::fprintf(stderr, "ds_soak: FAILED: %s\n", r.failure.c_str());
        return 1;
    }
    std::puts("ds_soak: ok");
    return 0;
}
