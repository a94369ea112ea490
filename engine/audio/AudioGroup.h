#pragma once

namespace eng {

// Mixer groups with a master volume each; the settings menu turns them up, down, on and off.
enum class AudioGroup { Music, Effects };

inline constexpr int kAudioGroupCount = 2;

}  // namespace eng
