// Records which of the program's functions run, in the order they are first entered, for
// scripts/code-order. Linked only into a build configured with -DDS_RECORD_CODE_ORDER=ON, whose
// code is compiled with -finstrument-functions-after-inlining: every function that is still a
// function after inlining calls __cyg_profile_func_enter on entry.
//
// At exit the list goes to the file named by DS_CODE_ORDER_OUT (one line per function: its
// offset from the program's load address, in hex). Without that variable nothing is written.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#define DS_SLOTS (1u << 18) // well over the number of functions in the program

extern const char __ehdr_start; // the ELF header: where the program is loaded

static uintptr_t seen[DS_SLOTS];      // open addressing on the function's address; 0 = free
static uintptr_t order[DS_SLOTS];     // offsets, first entered first
static unsigned count;

__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* fn, void* site) {
    (void)site;
    uintptr_t a = (uintptr_t)fn;
    unsigned i = (unsigned)((a >> 4) * 2654435761u) & (DS_SLOTS - 1);
    for (;;) {
        uintptr_t cur = __atomic_load_n(&seen[i], __ATOMIC_ACQUIRE);
        if (cur == a) return;
        if (cur == 0) {
            uintptr_t expected = 0;
            if (__atomic_compare_exchange_n(&seen[i], &expected, a, 0, __ATOMIC_ACQ_REL,
                                            __ATOMIC_ACQUIRE)) {
                unsigned n = __atomic_fetch_add(&count, 1, __ATOMIC_ACQ_REL);
                if (n < DS_SLOTS) order[n] = a - (uintptr_t)&__ehdr_start;
                return;
            }
            if (expected == a) return;
        }
        i = (i + 1) & (DS_SLOTS - 1);
    }
}

__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void* fn, void* site) {
    (void)fn;
    (void)site;
}

__attribute__((no_instrument_function, destructor)) static void dsWriteCodeOrder(void) {
    const char* path = getenv("DS_CODE_ORDER_OUT");
    if (!path || !*path) return;
    FILE* f = fopen(path, "w");
    if (!f) return;
    unsigned n = __atomic_load_n(&count, __ATOMIC_ACQUIRE);
    if (n > DS_SLOTS) n = DS_SLOTS;
    for (unsigned k = 0; k < n; ++k) fprintf(f, "%lx\n", (unsigned long)order[k]);
    fclose(f);
}
