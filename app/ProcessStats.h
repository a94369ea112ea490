#pragma once
// What the process knows of itself, read from /proc the same way by the game and by the floor
// program it is measured against (bench/floor), so both sides of a comparison count alike.
// Linux only; each returns -1 where the figure cannot be read.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace procstats {

// The variable a launcher may set, just before it execs the program, to CLOCK_BOOTTIME in
// nanoseconds (bench/run_all.sh does, for both programs alike): the exec time to the
// nanosecond, where /proc only has it to a clock tick.
constexpr const char* kExecTimeVariable = "DS_EXEC_BOOTTIME_NS";

// Milliseconds since this process was started by exec; -1 if unreadable. From the launcher's
// exec time (kExecTimeVariable) when it is set and belongs to this process (not before its
// start in /proc, not in the future), else from the start time in /proc/self/stat: clock ticks
// after boot, cut down to a tick (10 ms), so that reads up to a tick long.
inline double msSinceExec() {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1.0;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // Fields after the command name (in parentheses, which may hold spaces): the 22nd field of
    // the line is the 20th after it.
    const char* p = std::strrchr(buf, ')');
    if (!p) return -1.0;
    unsigned long long start = 0;
    int field = 2;
    for (const char* q = p + 1; *q; ++q) {
        if (*q == ' ') {
            ++field;
            if (field == 22) {
                start = std::strtoull(q + 1, nullptr, 10);
                break;
            }
        }
    }
    timespec now{};
    if (start == 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1.0;
    const double nowSec = double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    const double startSec = double(start) / double(sysconf(_SC_CLK_TCK));
    if (const char* given = std::getenv(kExecTimeVariable)) {
        const double execSec = double(std::strtoull(given, nullptr, 10)) * 1e-9;
        // A value inherited from an earlier program lies before this process began.
        if (execSec >= startSec && execSec <= nowSec) return (nowSec - execSec) * 1000.0;
    }
    return (nowSec - startSec) * 1000.0;
}

// One "Name: N kB" line of /proc/self/status, read by its sscanf format; -1 if not there.
inline long statusKb(const char* format) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, format, &kb) == 1) break;
    }
    std::fclose(status);
    return kb;
}
// The process's own high-water mark of resident memory (VmHWM). getrusage's ru_maxrss is not
// it: that figure carries over across exec from a larger parent.
inline long peakResidentKb() { return statusKb("VmHWM: %ld kB"); }
// Resident memory now (VmRSS).
inline long residentKb() { return statusKb("VmRSS: %ld kB"); }

// The program's own code: how much of its executable mappings (its file's text) is resident,
// and how much is mapped, in kB, from /proc/self/smaps; {-1, -1} where unreadable. Code is
// mapped from the file in pieces as it first runs, so the first figure says how much of the
// program a run has touched.
struct CodeResidency {
    long residentKb = -1;
    long mappedKb = -1;
};
inline CodeResidency codeResidency() {
    CodeResidency r;
    char exe[4096];
    const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len <= 0) return r;
    exe[len] = '\0';
    std::FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps) return r;
    char line[4352];
    bool ours = false;
    long resident = 0, mapped = 0;
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long lo = 0, hi = 0;
        char perms[8] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &lo, &hi, perms, &pathAt) == 3 && pathAt > 0) {
            char* path = line + pathAt;
            path[std::strcspn(path, "\n")] = '\0';
            ours = perms[2] == 'x' && std::strcmp(path, exe) == 0;
            if (ours) mapped += long((hi - lo) / 1024);
            continue;
        }
        long kb = 0;
        if (ours && std::sscanf(line, "Rss: %ld kB", &kb) == 1) resident += kb;
    }
    std::fclose(smaps);
    if (mapped > 0) r = {resident, mapped};
    return r;
}

}  // namespace procstats
