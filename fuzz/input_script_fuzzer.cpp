// libFuzzer program for the input script reader.
#include "fuzz/FuzzMain.h"
#include "fuzz/FuzzTargets.h"

DS_FUZZ_TARGET(fuzz::runInputScript)
