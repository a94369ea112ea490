#include "engine/audio/OpenAlBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#define DS_AL_LOOPBACK 1
#else
// An OpenAL without the extensions header (Emscripten's, on Web Audio) has no loopback devices.
#define DS_AL_LOOPBACK 0
#endif

#include <atomic>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace eng {

namespace {
// Clips longer than this (about three seconds of stereo) get their device buffer when first
// played rather than when set on a voice.
constexpr size_t kUploadOnPlayBytes = 512 * 1024;

// Buffer storage the program writes into in place (OpenAL Soft's map_buffer extension; the
// names are not in every alext.h yet).
using BufferStorageFn = void (*)(ALuint, ALenum, const ALvoid*, ALsizei, ALsizei, unsigned int);
using MapBufferFn = void* (*)(ALuint, ALsizei, ALsizei, unsigned int);
using UnmapBufferFn = void (*)(ALuint);
constexpr unsigned int kMapWriteBit = 0x00000002;
}  // namespace

struct OpenAlBackend::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    void (*renderSamples)(ALCdevice*, ALCvoid*, ALCsizei) = nullptr;
    std::string name;

    struct Buffer {
        ALuint id = 0;
        std::shared_ptr<const AudioClip> clip;
    };
    struct Source {
        ALuint id = 0;
        const AudioClip* clip = nullptr;
        // A long clip set but not played yet: its buffer is made at the first play.
        std::shared_ptr<const AudioClip> pending;
        // Played while its pending clip was still being read: it starts once the samples are in.
        bool startWhenRead = false;
    };
    std::unordered_map<const AudioClip*, Buffer> buffers;
    std::unordered_map<VoiceId, Source> sources;
    VoiceId nextId = 1;
    bool paused = false;
    // While paused: voices that resume (or start) when play resumes.
    std::unordered_set<VoiceId> held;
    bool warnedSourceFailure = false;

    // A long clip read on use is decoded by a thread of its own straight into its device
    // buffer, mapped for writing, so the decoded track is held once (by the device) and never
    // also by the clip.
    BufferStorageFn bufferStorage = nullptr;
    MapBufferFn mapBuffer = nullptr;
    UnmapBufferFn unmapBuffer = nullptr;
    struct Filling {
        ALuint id = 0;
        std::shared_ptr<const AudioClip> clip;
        std::thread thread;
        std::atomic<bool> done{false};
        bool ok = false;
        std::string error;
    };
    std::unordered_map<const AudioClip*, std::unique_ptr<Filling>> filling;
    // Clips whose in-place decoding failed: they take the clip's own read instead.
    std::unordered_set<const AudioClip*> fillFailed;

    void findMapBuffer() {
        if (!alIsExtensionPresent("AL_SOFT_map_buffer") && !alIsExtensionPresent("AL_SOFTX_map_buffer")) return;
        bufferStorage = reinterpret_cast<BufferStorageFn>(alGetProcAddress("alBufferStorageSOFT"));
        mapBuffer = reinterpret_cast<MapBufferFn>(alGetProcAddress("alMapBufferSOFT"));
        unmapBuffer = reinterpret_cast<UnmapBufferFn>(alGetProcAddress("alUnmapBufferSOFT"));
        if (!bufferStorage || !mapBuffer || !unmapBuffer) bufferStorage = nullptr;
    }
    // Starts decoding clip into a mapped buffer; false when this device cannot (the caller
    // falls back to the clip's own read).
    bool startFilling(const std::shared_ptr<const AudioClip>& clip) {
        if (filling.count(clip.get())) return true;
        if (!bufferStorage || fillFailed.count(clip.get())) return false;
        const size_t bytes = clip->frameCount() * size_t(clip->channels()) * sizeof(int16_t);
        if (bytes > size_t(1) << 30) return false;
        ALuint id = 0;
        alGetError();
        alGenBuffers(1, &id);
        const ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        bufferStorage(id, format, nullptr, ALsizei(bytes), clip->sampleRate(), kMapWriteBit);
        void* out = alGetError() == AL_NO_ERROR ? mapBuffer(id, 0, ALsizei(bytes), kMapWriteBit) : nullptr;
        if (!out || alGetError() != AL_NO_ERROR) {
            if (id) alDeleteBuffers(1, &id);
            fillFailed.insert(clip.get());
            return false;
        }
        auto f = std::make_unique<Filling>();
        f->id = id;
        f->clip = clip;
        Filling* raw = f.get();
        auto work = [raw, out] {
            raw->ok = raw->clip->decodeInto(static_cast<int16_t*>(out), raw->error);
            raw->done.store(true, std::memory_order_release);
        };
        try {
            f->thread = std::thread(work);
        } catch (const std::system_error&) {
            work();  // no threads here: decoded in this frame
        }
        filling.emplace(clip.get(), std::move(f));
        return true;
    }
    // Hands finished decodings to the buffer cache (wait: block until each is done).
    void finishFilling(bool wait) {
        for (auto it = filling.begin(); it != filling.end();) {
            Filling& f = *it->second;
            if (!wait && !f.done.load(std::memory_order_acquire)) {
                ++it;
                continue;
            }
            if (f.thread.joinable()) f.thread.join();
            bind();
            unmapBuffer(f.id);
            if (f.ok && alGetError() == AL_NO_ERROR) {
                buffers.emplace(f.clip.get(), Buffer{f.id, f.clip});
            } else {
                logWarning("audio: clip '" + f.clip->name() + "' read again the usual way: " + f.error);
                alDeleteBuffers(1, &f.id);
                fillFailed.insert(f.clip.get());
                AudioClip::prefetch(f.clip);
            }
            it = filling.erase(it);
        }
    }
    // A long clip waiting to play is ready once its buffer or its samples are.
    bool ready(const std::shared_ptr<const AudioClip>& clip) const {
        return buffers.count(clip.get()) || (!filling.count(clip.get()) && clip->samplesLoaded());
    }

    void startPlaying(VoiceId voice, Source& source);

    void bind() const {
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }
    ALuint source(VoiceId v) const {
        auto it = sources.find(v);
        return it == sources.end() ? 0 : it->second.id;
    }
    ALuint bufferFor(const std::shared_ptr<const AudioClip>& clip) {
        auto it = buffers.find(clip.get());
        if (it != buffers.end()) return it->second.id;
        ALuint id = 0;
        alGetError();
        alGenBuffers(1, &id);
        const ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        alBufferData(id, format, clip->samples().data(),
                     ALsizei(clip->samples().size() * sizeof(int16_t)), clip->sampleRate());
        if (alGetError() != AL_NO_ERROR) {
            logWarning("audio: could not upload clip '" + clip->name() + "'");
            if (id != 0) alDeleteBuffers(1, &id);
            return 0;
        }
        buffers.emplace(clip.get(), Buffer{id, clip});
        return id;
    }

    ~Impl() {
        if (context) {
            finishFilling(true);
            bind();
            for (auto& [v, s] : sources) {
                if (s.id) {
                    alSourceStop(s.id);
                    alSourcei(s.id, AL_BUFFER, 0);
                    alDeleteSources(1, &s.id);
                }
            }
            for (auto& [c, b] : buffers) alDeleteBuffers(1, &b.id);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }
};

OpenAlBackend::OpenAlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OpenAlBackend::~OpenAlBackend() = default;

std::unique_ptr<OpenAlBackend> OpenAlBackend::open(std::string& error,
                                                   const std::string& deviceName) {
    auto impl = std::make_unique<Impl>();
    impl->device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!impl->device) {
        error = deviceName.empty() ? "no audio output device could be opened"
                                   : "audio device '" + deviceName + "' could not be opened";
        return nullptr;
    }
    impl->context = alcCreateContext(impl->device, nullptr);
    if (!impl->context || !alcMakeContextCurrent(impl->context)) {
        error = "could not create an OpenAL context";
        return nullptr;
    }
    const ALCchar* name = alcGetString(impl->device, ALC_DEVICE_SPECIFIER);
    impl->name = name ? name : "";
    impl->findMapBuffer();
    return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(std::move(impl)));
}

std::unique_ptr<OpenAlBackend> OpenAlBackend::openLoopback(int sampleRate, std::string& error) {
#if !DS_AL_LOOPBACK
    (void)sampleRate;
    error = "this OpenAL has no loopback devices (no ALC_SOFT_loopback)";
    return nullptr;
#else
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        error = "OpenAL has no loopback devices (ALC_SOFT_loopback)";
        return nullptr;
    }
    auto openLoop = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoop || !formatSupported || !render) {
        error = "OpenAL loopback functions are missing";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->device = openLoop(nullptr);
    if (!impl->device) {
        error = "could not open an OpenAL loopback device";
        return nullptr;
    }
    if (!formatSupported(impl->device, sampleRate, ALC_STEREO_SOFT, ALC_SHORT_SOFT)) {
        error = "loopback device does not render 16-bit stereo at " + std::to_string(sampleRate);
        return nullptr;
    }
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                            ALC_STEREO_SOFT,
                            ALC_FORMAT_TYPE_SOFT,
                            ALC_SHORT_SOFT,
                            ALC_FREQUENCY,
                            sampleRate,
                            0};
    impl->context = alcCreateContext(impl->device, attrs);
    if (!impl->context || !alcMakeContextCurrent(impl->context)) {
        error = "could not create an OpenAL loopback context";
        return nullptr;
    }
    impl->loopback = true;
    impl->renderSamples = render;
    impl->name = "loopback";
    impl->findMapBuffer();
    return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(std::move(impl)));
#endif
}

VoiceId OpenAlBackend::createVoice() {
    impl_->bind();
    const VoiceId id = impl_->nextId++;
    ALuint s = 0;
    alGetError();
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) {
        s = 0;
        if (!impl_->warnedSourceFailure) {
            logWarning("audio: out of OpenAL sources; further voices stay silent");
            impl_->warnedSourceFailure = true;
        }
    } else {
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
    }
    impl_->sources.emplace(id, Impl::Source{s, nullptr, nullptr});
    return id;
}

void OpenAlBackend::destroyVoice(VoiceId voice) {
    auto it = impl_->sources.find(voice);
    if (it == impl_->sources.end()) return;
    impl_->bind();
    if (it->second.id) {
        alSourceStop(it->second.id);
        alSourcei(it->second.id, AL_BUFFER, 0);
        alDeleteSources(1, &it->second.id);
    }
    impl_->held.erase(voice);
    impl_->sources.erase(it);
}

void OpenAlBackend::setClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) {
    auto it = impl_->sources.find(voice);
    if (it == impl_->sources.end() || !it->second.id) return;
    impl_->bind();
    const ALuint s = it->second.id;
    alSourceStop(s);
    impl_->held.erase(voice);
    it->second.pending.reset();
    it->second.startWhenRead = false;
    // The device keeps its own copy of every uploaded clip. Long clips (music) are uploaded
    // when first played, so the tracks a scene sets up but never plays cost no second copy.
    if (clip && clip->frameCount() * size_t(clip->channels()) * sizeof(int16_t) > kUploadOnPlayBytes &&
        impl_->buffers.find(clip.get()) == impl_->buffers.end()) {
        alSourcei(s, AL_BUFFER, 0);
        it->second.clip = clip.get();
        it->second.pending = std::move(clip);
        return;
    }
    const ALuint buffer = clip ? impl_->bufferFor(clip) : 0;
    alSourcei(s, AL_BUFFER, ALint(buffer));
    it->second.clip = buffer ? clip.get() : nullptr;
}

void OpenAlBackend::setGain(VoiceId voice, float gain) {
    if (ALuint s = impl_->source(voice)) {
        impl_->bind();
        alSourcef(s, AL_GAIN, gain);
    }
}

void OpenAlBackend::setPitch(VoiceId voice, float pitch) {
    if (ALuint s = impl_->source(voice)) {
        impl_->bind();
        alSourcef(s, AL_PITCH, pitch);
    }
}

void OpenAlBackend::setLooping(VoiceId voice, bool loop) {
    if (ALuint s = impl_->source(voice)) {
        impl_->bind();
        alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
}

void OpenAlBackend::play(VoiceId voice) {
    auto it = impl_->sources.find(voice);
    if (it == impl_->sources.end() || !it->second.id || !it->second.clip) return;
    impl_->bind();
    if (it->second.pending && !impl_->ready(it->second.pending)) {
        // Reading and decoding a music track takes longer than a frame: it happens on a thread
        // of its own, and update() starts the voice when it is done.
        if (!impl_->startFilling(it->second.pending)) AudioClip::prefetch(it->second.pending);
        it->second.startWhenRead = true;
        return;
    }
    impl_->startPlaying(voice, it->second);
}

void OpenAlBackend::Impl::startPlaying(VoiceId voice, Source& source) {
    const ALuint s = source.id;
    source.startWhenRead = false;
    if (source.pending) {
        const ALuint buffer = bufferFor(source.pending);
        source.pending.reset();
        alSourcei(s, AL_BUFFER, ALint(buffer));
        if (!buffer) {
            source.clip = nullptr;
            return;
        }
    }
    alSourceRewind(s);
    if (paused) {
        held.insert(voice);
    } else {
        alSourcePlay(s);
    }
}

void OpenAlBackend::update(double) {
    if (!impl_->filling.empty()) impl_->finishFilling(false);
    for (auto& [voice, source] : impl_->sources) {
        if (source.startWhenRead && source.pending && impl_->ready(source.pending)) {
            impl_->bind();
            impl_->startPlaying(voice, source);
        }
    }
}

void OpenAlBackend::stop(VoiceId voice) {
    auto found = impl_->sources.find(voice);
    if (found != impl_->sources.end()) found->second.startWhenRead = false;
    if (ALuint s = impl_->source(voice)) {
        impl_->bind();
        alSourceStop(s);
        alSourceRewind(s);
    }
    impl_->held.erase(voice);
}

bool OpenAlBackend::isPlaying(VoiceId voice) const {
    const ALuint s = impl_->source(voice);
    if (!s) return false;
    if (impl_->sources.at(voice).startWhenRead) return true;
    if (impl_->paused) return impl_->held.count(voice) > 0;
    impl_->bind();
    ALint state = AL_STOPPED;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void OpenAlBackend::pauseAll() {
    if (impl_->paused) return;
    impl_->bind();
    impl_->paused = true;
    for (auto& [v, s] : impl_->sources) {
        if (!s.id) continue;
        ALint state = AL_STOPPED;
        alGetSourcei(s.id, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) {
            alSourcePause(s.id);
            impl_->held.insert(v);
        }
    }
}

void OpenAlBackend::resumeAll() {
    if (!impl_->paused) return;
    impl_->bind();
    impl_->paused = false;
    for (VoiceId v : impl_->held) {
        if (ALuint s = impl_->source(v)) alSourcePlay(s);
    }
    impl_->held.clear();
}

bool OpenAlBackend::isLoopback() const { return impl_->loopback; }

bool OpenAlBackend::render(int16_t* out, int frames) {
    if (!impl_->loopback || frames < 0) return false;
    impl_->bind();
    impl_->renderSamples(impl_->device, out, frames);
    return true;
}

unsigned OpenAlBackend::nativeSource(VoiceId voice) const {
    impl_->bind();
    return impl_->source(voice);
}

const std::string& OpenAlBackend::deviceName() const { return impl_->name; }

}  // namespace eng
