#pragma once
// Plays the game's sounds by name. One manager lives for the whole process: the first one
// created takes `instance` and survives scene loads; a copy brought by a later scene removes
// itself. Each Sound gets its own audio source, so a sound never overlaps itself: playing it
// again restarts it.
#include <string>
#include <vector>

#include "engine/core.h"
#include "game/services/Sound.h"

class AudioManager : public eng::Component {
public:
    static eng::Instance<AudioManager> instance;

    // First record wins when two share a name.
    std::vector<Sound> sounds;

    void onCreate() override;
    void onSceneStart() override;

    // Restarts the sound with a slightly varied volume and pitch.
    void Play(const std::string& sound);
    // Restarts the sound at its own volume and pitch times `pitch`, without variance: for
    // sounds whose pitch tells something (a streak that climbs).
    void PlayAtPitch(const std::string& sound, float pitch);
    void Stop(const std::string& sound);
    // Stops every sound, effects included.
    void StopAllSong();

    // The music track of a scene index: the menu, then three bands of levels.
    static const char* musicForScene(int sceneIndex);

    // The record of that name (first match), or nullptr.
    Sound* find(const std::string& sound);

private:
    Sound* lookup(const std::string& sound);
};
