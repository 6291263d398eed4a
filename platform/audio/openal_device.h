#pragma once
// The OpenAL side of Audio, on the desktop (OpenAL Soft) and in the browser
// (emscripten's OpenAL over the page's audio context): one device and context,
// a buffer per clip (uploaded once, 16-bit mono) and a source per playing voice.
// Private to platform/audio; no AL type appears here. The platform's backend
// (sound_device_<platform>.cpp) opens it and says how a suspended device stops.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/sound_device.h"

namespace platform {

class OpenAlDevice final : public SoundDevice {
public:
    // Opens the default device; null (with `error` set) when there is none.
    static std::unique_ptr<OpenAlDevice> Open(std::string& error);
    ~OpenAlDevice() override;
    OpenAlDevice(const OpenAlDevice&) = delete;
    OpenAlDevice& operator=(const OpenAlDevice&) = delete;

    const std::string& Name() const override { return name_; }
    uint32_t Play(const std::shared_ptr<const AudioClip>& clip, float gain, float pitch, bool loop) override;
    void Update(uint32_t source, float gain, float pitch, bool loop) override;
    void Stop(uint32_t source) override;
    void SetListenerGain(float gain) override;
    // ALC_SOFT_pause_device (the browser's audio context suspended and resumed),
    // else every source paused and played on.
    void Suspend(bool suspended) override;

private:
    OpenAlDevice() = default;
    uint32_t BufferFor(const std::shared_ptr<const AudioClip>& clip);
    // The device stops once the silence has left it: at once on the desktop, a
    // moment later in the browser, whose audio context holds what it last played
    // (the backend's; it calls PauseNow unless the device went or woke meanwhile).
    void PauseWhenSilent();
    void PauseNow();
    // Watched by a pause that comes due later: it does nothing once the device went.
    std::shared_ptr<OpenAlDevice*> self_ = std::make_shared<OpenAlDevice*>(this);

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
