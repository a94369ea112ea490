// Every test program runs without a sound card: SDL's dummy audio driver and OpenAL Soft's
// null output, unless the caller set either already. Set here rather than as a test property,
// where a list of two variables would be split into two arguments and only the first kept.
#include <cstdlib>

namespace {

struct QuietAudio {
    QuietAudio() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
    }
} quietAudio;

}  // namespace
