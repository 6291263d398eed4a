// The desktop's sound: OpenAL Soft's default device. A suspended device stops at
// once: nothing of it is still on its way to the speakers.

#include "platform/audio/openal_device.h"

namespace platform {

std::unique_ptr<SoundDevice> OpenSoundDevice(std::string& error) { return OpenAlDevice::Open(error); }

void OpenAlDevice::PauseWhenSilent() { PauseNow(); }

}  // namespace platform
