#pragma once
// OpenAL, reached through this table. On the desktop the library is opened with the first sound
// device (OpenAlBackend::open or openLoopback): a headless run, which records its sounds instead,
// never maps it (nor sndio behind it). The web build links Emscripten's in.
//
// OpenAlBackend.cpp includes this after the OpenAL headers; on the desktop the names below then
// call through the table, which the backend opens before its first call.
#include <AL/al.h>
#include <AL/alc.h>

#include <string>

#define DS_OPENAL_CALLS(X)                                                                              \
    X(alBufferData) X(alDeleteBuffers) X(alDeleteSources) X(alGenBuffers) X(alGenSources) X(alGetError) \
    X(alGetSourcei) X(alSource3f) X(alSourcePause) X(alSourcePlay) X(alSourceQueueBuffers)              \
    X(alSourceRewind) X(alSourceStop) X(alSourceUnqueueBuffers) X(alSourcef) X(alSourcei)              \
    X(alcCloseDevice) X(alcCreateContext) X(alcDestroyContext) X(alcGetCurrentContext)                 \
    X(alcGetProcAddress) X(alcGetString) X(alcIsExtensionPresent) X(alcMakeContextCurrent)             \
    X(alcOpenDevice)

namespace eng {

struct OpenAlLibrary {
#define DS_OPENAL_FIELD(name) decltype(&::name) name;
    DS_OPENAL_CALLS(DS_OPENAL_FIELD)
#undef DS_OPENAL_FIELD

    // The table, opened on the first call; null with the reason in error when the library or
    // one of its functions is missing, and again on later calls.
    static const OpenAlLibrary* get(std::string& error);
    // The table once get() has returned it.
    static const OpenAlLibrary& calls() { return *opened_; }

private:
    static const OpenAlLibrary* opened_;
};

}  // namespace eng

#if !defined(__EMSCRIPTEN__) && !defined(DS_OPENAL_LIBRARY_ITSELF)
#define alBufferData (::eng::OpenAlLibrary::calls().alBufferData)
#define alDeleteBuffers (::eng::OpenAlLibrary::calls().alDeleteBuffers)
#define alDeleteSources (::eng::OpenAlLibrary::calls().alDeleteSources)
#define alGenBuffers (::eng::OpenAlLibrary::calls().alGenBuffers)
#define alGenSources (::eng::OpenAlLibrary::calls().alGenSources)
#define alGetError (::eng::OpenAlLibrary::calls().alGetError)
#define alGetSourcei (::eng::OpenAlLibrary::calls().alGetSourcei)
#define alSource3f (::eng::OpenAlLibrary::calls().alSource3f)
#define alSourcePause (::eng::OpenAlLibrary::calls().alSourcePause)
#define alSourcePlay (::eng::OpenAlLibrary::calls().alSourcePlay)
#define alSourceQueueBuffers (::eng::OpenAlLibrary::calls().alSourceQueueBuffers)
#define alSourceRewind (::eng::OpenAlLibrary::calls().alSourceRewind)
#define alSourceStop (::eng::OpenAlLibrary::calls().alSourceStop)
#define alSourceUnqueueBuffers (::eng::OpenAlLibrary::calls().alSourceUnqueueBuffers)
#define alSourcef (::eng::OpenAlLibrary::calls().alSourcef)
#define alSourcei (::eng::OpenAlLibrary::calls().alSourcei)
#define alcCloseDevice (::eng::OpenAlLibrary::calls().alcCloseDevice)
#define alcCreateContext (::eng::OpenAlLibrary::calls().alcCreateContext)
#define alcDestroyContext (::eng::OpenAlLibrary::calls().alcDestroyContext)
#define alcGetCurrentContext (::eng::OpenAlLibrary::calls().alcGetCurrentContext)
#define alcGetProcAddress (::eng::OpenAlLibrary::calls().alcGetProcAddress)
#define alcGetString (::eng::OpenAlLibrary::calls().alcGetString)
#define alcIsExtensionPresent (::eng::OpenAlLibrary::calls().alcIsExtensionPresent)
#define alcMakeContextCurrent (::eng::OpenAlLibrary::calls().alcMakeContextCurrent)
#define alcOpenDevice (::eng::OpenAlLibrary::calls().alcOpenDevice)
#endif
