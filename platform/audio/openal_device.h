#pragma once
// The OpenAL Soft side of Audio: one device and context, a buffer per clip
// (uploaded once, 16-bit mono) and a source per playing voice. Private to
// platform/audio; no AL type appears here.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace platform {

class OpenAlDevice {
public:
    // Opens the default device; null (with `error` set) when there is none.
    static std::unique_ptr<OpenAlDevice> Open(std::string& error);
    ~OpenAlDevice();
    OpenAlDevice(const OpenAlDevice&) = delete;
    OpenAlDevice& operator=(const OpenAlDevice&) = delete;

    const std::string& Name() const { return name_; }
    // Starts a clip; returns a source handle (0 when none is free).
    uint32_t Play(const std::shared_ptr<const AudioClip>& clip, float gain, float pitch, bool loop);
    void Update(uint32_t source, float gain, float pitch, bool loop);
    void Stop(uint32_t source);
    void SetListenerGain(float gain);
    // Stops the whole device where it is (no sound leaves it, nothing is lost) and
    // starts it again: ALC_SOFT_pause_device (the browser's audio context suspended
    // and resumed), else every source paused and played on.
    void Suspend(bool suspended);

private:
    OpenAlDevice() = default;
    uint32_t BufferFor(const std::shared_ptr<const AudioClip>& clip);

    void* device_ = nullptr;   // ALCdevice*
    void* context_ = nullptr;  // ALCcontext*
    void (*pauseDevice_)(void*) = nullptr;   // alcDevicePauseSOFT, where the device has it
    void (*resumeDevice_)(void*) = nullptr;  // alcDeviceResumeSOFT
    bool suspended_ = false;
    bool devicePaused_ = false;
    float listenerGain_ = 1;
    std::vector<uint32_t> pausedSources_;  // without the extension: the sources Suspend paused
    std::string name_;
    struct Buffer {
        std::shared_ptr<const AudioClip> clip;  // keeps the samples' owner alive while AL holds a copy
        uint32_t id;
    };
    std::unordered_map<const AudioClip*, Buffer> buffers_;
    std::vector<uint32_t> freeSources_;
    std::vector<uint32_t> allSources_;
};

}  // namespace platform
