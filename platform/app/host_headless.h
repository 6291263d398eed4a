#pragma once
// Headless: no window, no sound device, no rumble (servers, CI, bots); the game,
// its saves and its reports as on the desktop. Included by platform/app/host.h only.

namespace platform {
inline constexpr HostTraits HOST{
    .window = false, .threads = true, .pacesFrames = true, .fileLocks = true, .installs = true, .page = false};
}  // namespace platform
