#pragma once
// The libFuzzer entry points around one function of FuzzTargets.h: the log is silenced, and a
// broken promise is printed and aborts, so libFuzzer keeps the input as a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/Log.h"

#define DS_FUZZ_TARGET(run)                                                           \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {                              \
        eng::setLogToStderr(false);                                                   \
        return 0;                                                                     \
    }                                                                                 \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {         \
        const std::string problem = run({reinterpret_cast<const char*>(data), size}); \
        if (!problem.empty()) {                                                       \
            std::fprintf(stderr, "fuzz: %s\n", problem.c_str());                      \
            std::abort();                                                             \
        }                                                                             \
        return 0;                                                                     \
    }
