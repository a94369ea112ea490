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
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    return app::runMain(args);
}
