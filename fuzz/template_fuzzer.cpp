// libFuzzer program for the template loader.
#include "fuzz/FuzzMain.h"
#include "fuzz/FuzzTargets.h"

DS_FUZZ_TARGET(fuzz::runTemplate)
