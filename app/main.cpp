#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/App.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // A fixed threshold for handing big blocks to mmap. Left to itself glibc raises it to the
    // largest block freed so far: once a screen-sized image (8-9 MB) is freed, every later block
    // up to that size (textures the GL driver makes, the next images) comes from the heap, whose
    // freed space is not handed back, and the peak grows by about 3 MB.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Fixing it also fixes the heap's top to be handed back past 128 KB free: the start's
    // allocations then give pages back and fault them in again, 15-30 ms more to the first
    // whole frame. The raised threshold would have made it 17 MB; the sprite cache asks for the
    // free room back once the big images are made instead (malloc_trim).
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    return app::runMain(args);
}
