#pragma once
// Where the game's data lives: the folder holding scenes/, templates/, sprites/ and audio/.
//
// It is found from the running program, not compiled in, so an installed game and a build tree
// both work wherever they are: the first of <dir>/share/dropshaft for <dir> the program's own
// folder, its parent and its grandparent that holds scenes/build_list.json. An installed
// <prefix>/bin/dropshaft finds <prefix>/share/dropshaft; the build mirrors that layout in its
// own folder. Empty when nothing is found.
#include <string>

namespace eng {

const std::string& dataDir();

// The search itself, from a given program folder (for tests).
std::string findDataDir(const std::string& programDir);

}  // namespace eng
