// The browser's sound: emscripten's OpenAL over the page's audio context. A
// suspended device is silent at once and stops a moment later, once the silence
// has gone through the browser's audio graph (it holds what it last played).

#include <emscripten/emscripten.h>

#include "platform/audio/openal_device.h"

namespace platform {

namespace {
constexpr int SILENCE_MS = 150;  // the silence's way through the browser's audio graph
}

std::unique_ptr<SoundDevice> OpenSoundDevice(std::string& error) { return OpenAlDevice::Open(error); }

void OpenAlDevice::PauseWhenSilent() {
    using Watch = std::weak_ptr<OpenAlDevice*>;
    emscripten_async_call(
        [](void* watch) {
            const std::unique_ptr<Watch> w(static_cast<Watch*>(watch));
            if (const auto self = w->lock()) (*self)->PauseNow();  // unless the device went meanwhile
        },
        new Watch(self_), SILENCE_MS);
}

}  // namespace platform
