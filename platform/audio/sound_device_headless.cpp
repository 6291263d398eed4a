// Headless: no sound device; Audio keeps every voice on its clock as ever, and
// nothing is heard.

#include "platform/audio/sound_device.h"

namespace platform {

std::unique_ptr<SoundDevice> OpenSoundDevice(std::string& error) {
    error = "this is a headless build: it has no sound device";
    return nullptr;
}

}  // namespace platform
