#pragma once
// Files named by data (scenes, templates, sprites, sounds) or found in the data folder are read
// only when they are plain files. A folder, a named pipe, a device or a socket in their place is
// refused at once, without blocking: a pipe would hang the read and a device never end it.
#include <cstddef>
#include <string>

namespace eng {

// Empty when path is a plain file that can be opened for reading (or does not exist, when
// missingIsFine); else what is wrong, to follow "'<path>' ".
std::string plainFileProblem(const std::string& path, bool missingIsFine = false);

// Opens a plain file for blocking reads: its descriptor (the caller closes it), or -1 with the
// same message as readPlainFile.
int openPlainFile(const std::string& path, std::string& error);

// The whole file into out. False with a message (starting with the path in quotes) for anything
// but a plain file, or one larger than maxBytes.
bool readPlainFile(const std::string& path, std::string& out, std::string& error,
                   size_t maxBytes = size_t{256} << 20);

}  // namespace eng
