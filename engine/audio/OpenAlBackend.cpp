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
#if __has_include(<AL/efx.h>)
#include <AL/efx.h>
#endif
// Last of the OpenAL headers: from here on the calls go through the library's table.
#include "engine/audio/OpenAlLibrary.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace eng {

namespace {
// Clips longer than this (about three seconds of stereo) get their device buffer when first
// played rather than when set on a voice.
constexpr size_t kUploadOnPlayBytes = 512 * 1024;

// A clip read on use (music) plays from this many buffers of this many frames, refilled from
// its decoder as they are played: 4 x 8192 frames hold 0.74 s at 44.1 kHz, so a frame may
// take that long before the voice runs dry (and then it carries on at the next update).
constexpr int kStreamBuffers = 4;
constexpr size_t kStreamFrames = 8192;

// Context attributes. The engine sends nothing to effect slots, and OpenAL Soft sizes every
// voice it allocates for the sends it is asked for (two by default).
#ifdef ALC_MAX_AUXILIARY_SENDS
#define DS_AL_NO_SENDS ALC_MAX_AUXILIARY_SENDS, 0,
#else
#define DS_AL_NO_SENDS
#endif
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
    // A voice playing a clip in pieces from a few buffers queued on its source.
    struct Streaming {
        std::shared_ptr<const AudioClip> clip;
        std::unique_ptr<AudioClip::Stream> reader;  // opened at the first play
        ALuint buffers[kStreamBuffers] = {};
        std::vector<int16_t> piece;  // one buffer's frames, decoded before the upload
        bool active = false;         // started and not yet played to its end or stopped
        bool ended = false;          // the reader reached the end and the voice does not loop
    };
    struct Source {
        ALuint id = 0;
        const AudioClip* clip = nullptr;
        // A long clip set but not played yet: its buffer is made at the first play.
        std::shared_ptr<const AudioClip> pending;
        // Played while its pending clip was still being read: it starts once the samples are in.
        bool startWhenRead = false;
        bool looping = false;
        std::unique_ptr<Streaming> stream;
    };
    std::unordered_map<const AudioClip*, Buffer> buffers;
    std::unordered_map<VoiceId, Source> sources;
    VoiceId nextId = 1;
    bool paused = false;
    // While paused: voices that resume (or start) when play resumes.
    std::unordered_set<VoiceId> held;
    bool warnedSourceFailure = false;

    bool warnedStreamFailure = false;

    // Decodes the stream's next piece into buffer b: false when nothing is left to play (the end
    // of a clip that does not loop, or a read fault). A looping voice reads on from the first
    // frame within the same piece, so the loop has no seam.
    bool fillPiece(Source& source, ALuint b) {
        Streaming& st = *source.stream;
        const AudioClip& clip = *st.clip;
        const size_t ch = size_t(clip.channels());
        size_t got = 0;
        bool rewound = false;
        while (got < kStreamFrames && !st.ended) {
            const size_t n = st.reader->read(st.piece.data() + got * ch, kStreamFrames - got);
            got += n;
            if (n > 0) rewound = false;
            if (got == kStreamFrames) break;
            // At the end: a looping voice starts over (a clip with no frames at all ends).
            if (!source.looping || rewound || !st.reader->rewind()) {
                st.ended = true;
            } else {
                rewound = true;
            }
        }
        if (got == 0) return false;
        const ALenum format = ch == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        alBufferData(b, format, st.piece.data(), ALsizei(got * ch * sizeof(int16_t)), clip.sampleRate());
        return true;
    }
    // From the first frame: opens the reader at the first play, fills and queues every buffer.
    bool startStream(Source& source) {
        Streaming& st = *source.stream;
        alSourceStop(source.id);
        alSourcei(source.id, AL_BUFFER, 0);
        st.active = st.ended = false;
        std::string error;
        if (st.reader ? !st.reader->rewind() : !(st.reader = st.clip->openStream(error))) {
            if (error.empty()) error = "cannot go back to its start";
            st.reader.reset();
            if (!warnedStreamFailure) logWarning("audio: clip '" + st.clip->name() + "' plays silent: " + error);
            warnedStreamFailure = true;
            return false;
        }
        if (!st.buffers[0]) {
            alGetError();
            alGenBuffers(kStreamBuffers, st.buffers);
            if (alGetError() != AL_NO_ERROR) {
                std::fill(std::begin(st.buffers), std::end(st.buffers), 0u);
                return false;
            }
            st.piece.resize(kStreamFrames * size_t(st.clip->channels()));
        }
        for (ALuint b : st.buffers) {
            if (!fillPiece(source, b)) break;
            alSourceQueueBuffers(source.id, 1, &b);
        }
        st.active = true;
        return true;
    }
    // Refills the buffers the voice has played; restarts a voice that ran dry (a frame longer
    // than what was queued); a voice whose last piece has played is done.
    void pumpStream(Source& source) {
        Streaming& st = *source.stream;
        ALint processed = 0;
        alGetSourcei(source.id, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0; --processed) {
            ALuint b = 0;
            alSourceUnqueueBuffers(source.id, 1, &b);
            if (fillPiece(source, b)) alSourceQueueBuffers(source.id, 1, &b);
        }
        ALint state = AL_STOPPED;
        alGetSourcei(source.id, AL_SOURCE_STATE, &state);
        if (state != AL_STOPPED) return;
        ALint queued = 0;
        alGetSourcei(source.id, AL_BUFFERS_QUEUED, &queued);
        if (queued > 0 && !paused) {
            alSourcePlay(source.id);
        } else if (queued == 0) {
            st.active = false;
        }
    }
    // Takes the voice's stream off its source (the source is left with no buffer).
    void dropStream(Source& source) {
        if (!source.stream) return;
        alSourceStop(source.id);
        alSourcei(source.id, AL_BUFFER, 0);
        if (source.stream->buffers[0]) alDeleteBuffers(kStreamBuffers, source.stream->buffers);
        source.stream.reset();
    }

    // A long clip waiting to play is ready once its buffer or its samples are.
    bool ready(const std::shared_ptr<const AudioClip>& clip) const {
        return buffers.count(clip.get()) || clip->samplesLoaded();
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
            bind();
            for (auto& [v, s] : sources) {
                dropStream(s);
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
    if (!OpenAlLibrary::get(error)) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!impl->device) {
        error = deviceName.empty() ? "no audio output device could be opened"
                                   : "audio device '" + deviceName + "' could not be opened";
        return nullptr;
    }
    const ALCint attrs[] = {DS_AL_NO_SENDS 0};
    impl->context = alcCreateContext(impl->device, attrs);
    if (!impl->context || !alcMakeContextCurrent(impl->context)) {
        error = "could not create an OpenAL context";
        return nullptr;
    }
    const ALCchar* name = alcGetString(impl->device, ALC_DEVICE_SPECIFIER);
    impl->name = name ? name : "";
    return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(std::move(impl)));
}

std::unique_ptr<OpenAlBackend> OpenAlBackend::openLoopback(int sampleRate, std::string& error) {
#if !DS_AL_LOOPBACK
    (void)sampleRate;
    error = "this OpenAL has no loopback devices (no ALC_SOFT_loopback)";
    return nullptr;
#else
    if (!OpenAlLibrary::get(error)) return nullptr;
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
                            DS_AL_NO_SENDS 0};
    impl->context = alcCreateContext(impl->device, attrs);
    if (!impl->context || !alcMakeContextCurrent(impl->context)) {
        error = "could not create an OpenAL loopback context";
        return nullptr;
    }
    impl->loopback = true;
    impl->renderSamples = render;
    impl->name = "loopback";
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
    Impl::Source source;
    source.id = s;
    impl_->sources.emplace(id, std::move(source));
    return id;
}

void OpenAlBackend::destroyVoice(VoiceId voice) {
    auto it = impl_->sources.find(voice);
    if (it == impl_->sources.end()) return;
    impl_->bind();
    impl_->dropStream(it->second);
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
    impl_->dropStream(it->second);
    alSourceStop(s);
    impl_->held.erase(voice);
    it->second.pending.reset();
    it->second.startWhenRead = false;
    alSourcei(s, AL_LOOPING, it->second.looping ? AL_TRUE : AL_FALSE);
    // A clip read on use plays in pieces: the device never holds the whole track. Its queue of
    // buffers must not loop on the source; the loop is made where the pieces are decoded.
    if (clip && clip->streams()) {
        alSourcei(s, AL_BUFFER, 0);
        alSourcei(s, AL_LOOPING, AL_FALSE);
        it->second.clip = clip.get();
        it->second.stream = std::make_unique<Impl::Streaming>();
        it->second.stream->clip = std::move(clip);
        return;
    }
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
    auto it = impl_->sources.find(voice);
    if (it == impl_->sources.end() || !it->second.id) return;
    it->second.looping = loop;
    impl_->bind();
    // A voice in pieces reads the flag as it decodes.
    if (!it->second.stream) alSourcei(it->second.id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void OpenAlBackend::play(VoiceId voice) {
    auto it = impl_->sources.find(voice);
    if (it == impl_->sources.end() || !it->second.id || !it->second.clip) return;
    impl_->bind();
    if (it->second.stream) {
        impl_->held.erase(voice);
        if (!impl_->startStream(it->second)) return;
        if (impl_->paused) {
            impl_->held.insert(voice);
        } else {
            alSourcePlay(it->second.id);
        }
        return;
    }
    if (it->second.pending && !impl_->ready(it->second.pending)) {
        // Reading a long WAV file takes longer than a frame: it happens on a thread of its own,
        // and update() starts the voice when it is done.
        AudioClip::prefetch(it->second.pending);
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
    for (auto& [voice, source] : impl_->sources) {
        if (source.stream && source.stream->active) {
            impl_->bind();
            impl_->pumpStream(source);
            continue;
        }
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
        if (Impl::Streaming* st = found->second.stream.get()) {
            alSourcei(s, AL_BUFFER, 0);
            st->active = false;
        }
    }
    impl_->held.erase(voice);
}

bool OpenAlBackend::isPlaying(VoiceId voice) const {
    const ALuint s = impl_->source(voice);
    if (!s) return false;
    const Impl::Source& source = impl_->sources.at(voice);
    if (source.startWhenRead) return true;
    // Until its last piece has played (update() tells), also while paused or run dry.
    if (source.stream) return source.stream->active;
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
