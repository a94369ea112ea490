/*
 * Keeps a sparse script in memory and, once open() has a file, mirrors each new line to it.
 * record() compares a frame with the one before and appends only on a difference, while finish(),
 * which the destructor also runs, seals the script with the frame count; later frames are ignored.
 */
#include "engine/input/InputRecorder.h"

namespace eng {

InputRecorder::InputRecorder(Vec2 screenSize) { script_.screenSize = screenSize; }

InputRecorder::~InputRecorder() { finish(); }

bool InputRecorder::open(const std::string& path, std::string& error) {
    file_.open(path, std::ios::binary | std::ios::trunc);
    if (!file_) {
        error = "cannot write the input recording '" + path + "'";
        return false;
    }
    // The header and whatever was recorded before the file was opened.
    InputScript head = script_;
    // With -1 toText() leaves out the "end" line, after which parse() would refuse further
    // records.
    head.endFrame = -1;
    file_ << head.toText();
    file_.flush();
    if (!file_) {
        error = "cannot write the input recording '" + path + "'";
        return false;
    }
    return true;
}

void InputRecorder::writeLine(const std::string& line) {
    if (!file_.is_open()) return;
    file_ << line << '\n';
    file_.flush();
    if (!file_) writeFailed_ = true;
}

void InputRecorder::record(const InputFrame& frame) {
    if (finished_) return;
    // Frame 0 is recorded even when idle. A key pressed on frame 5 alone gives a record at 5 and
    // none at 6.
    const bool changed = frames_ == 0 || frame.touches != last_.touches || !(frame.pointer == last_.pointer) ||
                         frame.keysPressed != 0 || frame.steer != last_.steer;
    if (changed) {
        script_.records.push_back({frames_, frame});
        writeLine(formatInputRecord(frames_, frame));
    }
    // Keys belong to their own frame: the next frame is compared without them.
    last_ = frame;
    last_.keysPressed = 0;
    ++frames_;
}

void InputRecorder::finish() {
    if (finished_) return;
    finished_ = true;
    if (frames_ == 0) return;
    script_.endFrame = frames_;
    writeLine("end " + std::to_string(frames_));
    if (file_.is_open()) {
        file_.close();
        if (!file_) writeFailed_ = true;
    }
}

}  // namespace eng
