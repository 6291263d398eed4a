#pragma once
// SoundDevice: what Audio asks of the platform's sound output (private to
// platform/audio). Audio keeps the voices and their clock; a device only makes
// them heard. OpenSoundDevice is the platform's backend (sound_device_<platform>.cpp):
// OpenAL Soft on the desktop, the browser's audio through emscripten's OpenAL,
// none headless.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio_clip.h"

namespace platform {

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    virtual const std::string& Name() const = 0;
    // Starts a clip; returns a source handle (0 when none is free).
    virtual uint32_t Play(const std::shared_ptr<const AudioClip>& clip, float gain, float pitch, bool loop) = 0;
    virtual void Update(uint32_t source, float gain, float pitch, bool loop) = 0;
    virtual void Stop(uint32_t source) = 0;
    virtual void SetListenerGain(float gain) = 0;
    // Stops the whole device where it is (no sound leaves it, nothing is lost) and
    // starts it again.
    virtual void Suspend(bool suspended) = 0;
};

// The platform's default sound device; null (with `error` set) when there is none.
std::unique_ptr<SoundDevice> OpenSoundDevice(std::string& error);

}  // namespace platform
