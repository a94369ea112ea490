#pragma once
// A component that plays one clip through a voice of the world's AudioSystem (the service
// World::service<AudioSystem>()). The public fields are read when play() is called and again
// every frame, so a change made while the clip sounds (a volume fade) is heard at once.
// Deactivating or destroying the object stops the sound.
#include <memory>

#include "engine/audio/AudioGroup.h"
#include "engine/core/Component.h"

namespace eng {

class AudioClip;
class AudioVoice;

class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    AudioGroup group = AudioGroup::Effects;

    // Starts the clip from the beginning (restarting it if it already sounds).
    void play();
    void stop();
    bool isPlaying() const;

    void onCreate() override;
    void onFrame() override;
    void onDisable() override;
    void onDestroy() override;

    // The voice behind the source, once the object is in a world with an AudioSystem.
    AudioVoice* voice() const { return voice_.get(); }

private:
    bool acquire();
    void sync();

    std::unique_ptr<AudioVoice> voice_;
    bool warnedNoSystem_ = false;
};

}  // namespace eng
