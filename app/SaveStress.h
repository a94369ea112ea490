#pragma once
// The save stress run behind the hidden `--stress-saves N` option: the real game, headless, on
// the real progress file, driven through the code paths that write progress (banking a run's
// score on death and win, opening the next level, the workshop's purchases, selecting a skin,
// the developer shortcut and the reset) in a tight loop. The kill test starts it and kills it
// at random moments.
//
// Every store call is reported on stdout with one unbuffered write, so a line that was printed
// is in the pipe even if the process is killed right after:
//   loaded <value> <key>          the store as the game read it at start (one line per key)
//   ready                         the loop starts
//   begin <n> set <value> <key>   the n-th store call is about to run
//   begin <n> clear               (a reset: every key deleted)
//   done <n>                      the n-th store call has returned
//   finished                      N calls were made (N = 0 runs until the process is killed)
// The values written come from the seed (--seed) and the game's own rules.
#include "app/Options.h"

namespace app {

// Runs the stress loop for the parsed command line. Returns the exit code.
int runSaveStress(const Options& options);

}  // namespace app
