// libFuzzer program for the scene loader.
#include "fuzz/FuzzMain.h"
#include "fuzz/FuzzTargets.h"

DS_FUZZ_TARGET(fuzz::runScene)
