#pragma once
// Input scripts: the text format shared by scripted runs and recordings (see README.md).
//
//   # comment
//   screen 1080 1920
//   0 0 540 960
//   120 1 800 400
//   150 0 800 400 Escape
//   end 400
//
// After the header, each record gives a frame number, the touch count and the primary
// pointer's x y in screen pixels (origin bottom-left, y up), then any keys pressed in that
// frame. A record holds for the following frames until the next record (keys excepted: they
// are pressed in the record's own frame only). Frame numbers rise strictly. "end N" (optional,
// last) says that the run lasts N frames.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/InputFrame.h"

namespace eng {

struct InputRecord {
    int64_t frame = 0;
    InputFrame state;
};

class InputScript {
public:
    Vec2 screenSize;
    std::vector<InputRecord> records;
    int64_t endFrame = -1;  // -1: the run ends after the last record's frame

    // Parses text; on failure returns false with "source:line: what is wrong" in error and
    // leaves out untouched.
    static bool parse(std::string_view text, const std::string& source, InputScript& out, std::string& error);
    static bool load(const std::string& path, InputScript& out, std::string& error);

    std::string toText() const;
    bool save(const std::string& path, std::string& error) const;

    // The state of frame n (held from the latest record at or before n; keys only on the
    // record's own frame). Before the first record: nothing held, pointer at (0, 0).
    InputFrame stateAt(int64_t frame) const;
    // Number of frames the run lasts: endFrame, or one past the last record.
    int64_t length() const;
};

// Formats one record line ("120 1 800 400 Escape"), as the script and the recorder write it.
std::string formatInputRecord(int64_t frame, const InputFrame& state);

}  // namespace eng
