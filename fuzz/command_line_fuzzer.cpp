// libFuzzer program for the command line reader.
#include "fuzz/FuzzMain.h"
#include "fuzz/FuzzTargets.h"

DS_FUZZ_TARGET(fuzz::runCommandLine)
