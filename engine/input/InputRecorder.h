#pragma once
// Writes the frames that Input reads into an input script (the format of InputScript.h), a line
// only when the state changes or a key is pressed. With a file the lines are written as they
// come, so a recording survives a crash; finish() adds the "end" line.
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/input/InputFrame.h"
#include "engine/input/InputScript.h"

namespace eng {

class InputRecorder {
public:
    explicit InputRecorder(Vec2 screenSize);
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Also writes to a file from now on; false (and an error) if it cannot be opened.
    bool open(const std::string& path, std::string& error);

    // One call per frame, in order (Input::update calls it).
    void record(const InputFrame& frame);
    // Marks the end of the run (the number of frames recorded) and flushes the file.
    void finish();
    // True once a write to the file failed (a full disk, /dev/full): the recording is not whole.
    bool writeFailed() const { return writeFailed_; }

    int64_t frameCount() const { return frames_; }
    // Everything recorded so far, as the script it would parse to.
    const InputScript& script() const { return script_; }
    std::string text() const { return script_.toText(); }

private:
    void writeLine(const std::string& line);
    InputScript script_;
    std::ofstream file_;
    InputFrame last_;
    int64_t frames_ = 0;
    bool finished_ = false;
    bool writeFailed_ = false;
};

}  // namespace eng
