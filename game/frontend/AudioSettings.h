#pragma once
// The music and sound switches: read from and written to the settings store (never the
// progress store), and applied as the mute flags of the audio system's Music and Effects
// groups. Without a settings store the switches still work for the session (the audio
// system's own state is the truth) but are not remembered; one warning says so.
//
//   AudioSettings(world).apply();             // at start-up and whenever a scene starts
//   AudioSettings(world).setMusicOn(false);   // stores and mutes the music group
namespace eng {
class AudioSystem;
class PrefStore;
class World;
}  // namespace eng

class AudioSettings {
public:
    static constexpr const char* kMusicKey = "MusicOn";
    static constexpr const char* kSoundKey = "SoundOn";

    explicit AudioSettings(eng::World& world);
    AudioSettings(eng::PrefStore* store, eng::AudioSystem* audio) : store_(store), audio_(audio) {}

    bool musicOn() const;
    bool soundOn() const;
    void setMusicOn(bool on);
    void setSoundOn(bool on);
    // Pushes both stored switches to the audio system.
    void apply() const;

private:
    bool read(const char* key, bool groupIsMusic) const;
    void write(const char* key, bool on, bool groupIsMusic);

    eng::PrefStore* store_ = nullptr;
    eng::AudioSystem* audio_ = nullptr;
};
