#pragma once
// The browser (emscripten): the page's canvas with WebGL 2, the page's sound,
// navigator.vibrate, files in IndexedDB; one thread, frames paced by the browser.
// Included by platform/app/host.h only.

namespace platform {
inline constexpr HostTraits HOST{
    .window = true, .threads = false, .pacesFrames = false, .fileLocks = false, .installs = false, .page = true};
}  // namespace platform
