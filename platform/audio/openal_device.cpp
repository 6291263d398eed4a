/*
 * Plays clips through OpenAL sources fed from one cached buffer per clip. Play uploads a clip's
 * samples on first use, takes a source from the free list or creates one up to the limit, and
 * returns it as the handle for Update and Stop. Stop puts the source back on the free list.
 * Suspend mutes the listener first, then halts either the whole device or each playing source;
 * suspended_ also steers Play and SetListenerGain in the meantime.
 */
#include "platform/audio/openal_device.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr size_t MAX_SOURCES = 64;
ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Ctx(void* p) { return static_cast<ALCcontext*>(p); }
}  // namespace

std::unique_ptr<OpenAlDevice> OpenAlDevice::Open(std::string& error) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        error = "no sound device";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        error = "cannot create a context on the sound device";
        // A context that was created but could not be made current has to go before its device is
        // closed.
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    std::unique_ptr<OpenAlDevice> out(new OpenAlDevice());
    out->device_ = device;
    out->context_ = context;
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    out->name_ = name ? name : "default";
    // Every sound is heard as it is, not placed in space.
    alDistanceModel(AL_NONE);
    if (alcIsExtensionPresent(device, "ALC_SOFT_pause_device")) {
        out->pauseDevice_ = reinterpret_cast<void (*)(void*)>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
        out->resumeDevice_ = reinterpret_cast<void (*)(void*)>(alcGetProcAddress(device, "alcDeviceResumeSOFT"));
        // Both or neither: Suspend and Play test pauseDevice_ alone, so a pause without its resume
        // must not remain.
        if (!out->pauseDevice_ || !out->resumeDevice_) out->pauseDevice_ = out->resumeDevice_ = nullptr;
    }
    return out;
}

void OpenAlDevice::Suspend(bool suspended) {
    // A repeated suspend must stop here: without the extension it would find no source playing,
    // clear pausedSources_ and leave nothing to resume.
    if (suspended == suspended_) return;
    suspended_ = suspended;
    // Silent at once; the device itself stops a moment later, once the silence has
    // left it (a browser's audio context holds what it last played).
    alListenerf(AL_GAIN, suspended ? 0.0f : listenerGain_);
    if (pauseDevice_) {
        if (!suspended) {
            // devicePaused_ is still false when the sound comes back before a delayed pause was
            // due; the device then never stopped and needs no resume.
            if (devicePaused_) resumeDevice_(device_);
            devicePaused_ = false;
            return;
        }
        PauseWhenSilent();
        return;
    }
    if (suspended) {
        pausedSources_.clear();
        for (ALuint s : allSources_) {
            ALint state = 0;
            alGetSourcei(s, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING) {
                alSourcePause(s);
                pausedSources_.push_back(s);
            }
        }
    } else {
        for (ALuint s : pausedSources_) alSourcePlay(s);
        pausedSources_.clear();
    }
}

void OpenAlDevice::PauseNow() {
    if (!suspended_ || devicePaused_) return;
    pauseDevice_(device_);
    devicePaused_ = true;
}

OpenAlDevice::~OpenAlDevice() {
    // Sources go before the buffers, since OpenAL refuses to delete a buffer still attached to a
    // source; the context goes before its device.
    for (ALuint s : allSources_) alSourceStop(s);
    if (!allSources_.empty()) alDeleteSources(static_cast<ALsizei>(allSources_.size()), allSources_.data());
    for (auto& [clip, b] : buffers_) alDeleteBuffers(1, &b.id);
    alcMakeContextCurrent(nullptr);
    if (context_) alcDestroyContext(Ctx(context_));
    if (device_) alcCloseDevice(Dev(device_));
}

// Returns 0 when the upload fails, and caches nothing then, so a later Play tries again. A cached
// entry owns a reference to its clip, so the address used as the key cannot pass to another clip.
uint32_t OpenAlDevice::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    auto it = buffers_.find(clip.get());
    if (it != buffers_.end()) return it->second.id;
    std::vector<int16_t> pcm(clip->SampleCount());
    const auto& s = clip->Samples();
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(s[i], -1.0f, 1.0f) * 32767.0f));
    ALuint id = 0;
    alGenBuffers(1, &id);
    alBufferData(id, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
                 clip->SampleRate());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        return 0;
    }
    buffers_[clip.get()] = Buffer{clip, id};
    return id;
}

uint32_t OpenAlDevice::Play(const std::shared_ptr<const AudioClip>& clip, float gain, float pitch, bool loop) {
    // SampleCount() renders a clip whose samples still wait, so its first Play can take longer.
    if (!clip || clip->SampleCount() == 0) return 0;
    const ALuint buffer = BufferFor(clip);
    if (!buffer) return 0;
    ALuint source = 0;
    if (!freeSources_.empty()) {
        source = freeSources_.back();
        freeSources_.pop_back();
    } else if (allSources_.size() < MAX_SOURCES) {
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) return 0;
        allSources_.push_back(source);
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0, 0, 0);
    } else {
        // All 64 sources are taken: the new sound is refused and no other is cut for it.
        return 0;
    }
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    Update(source, gain, pitch, loop);
    if (suspended_ && !pauseDevice_) {
        // Started while the sound is suspended: it is heard once the sound comes back.
        alSourcePlay(source);
        alSourcePause(source);
        pausedSources_.push_back(source);
    } else {
        alSourcePlay(source);
    }
    return source;
}

void OpenAlDevice::Update(uint32_t source, float gain, float pitch, bool loop) {
    if (!source) return;
    alSourcef(source, AL_GAIN, std::max(0.0f, gain));
    alSourcef(source, AL_PITCH, std::clamp(pitch, 0.01f, 4.0f));
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void OpenAlDevice::Stop(uint32_t source) {
    if (!source) return;
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    // A source stopped during a suspension must leave this list, or resuming would start it again
    // after it was freed or given to another voice.
    std::erase(pausedSources_, source);
    freeSources_.push_back(source);
}

void OpenAlDevice::SetListenerGain(float gain) {
    listenerGain_ = std::max(0.0f, gain);
    // While suspended the new gain is only remembered; Suspend(false) applies it.
    if (!suspended_) alListenerf(AL_GAIN, listenerGain_);
}

}  // namespace platform
