#pragma once
// The desktop: an SDL2 window with OpenGL, OpenAL sound, controller rumble, the
// per-user folder SDL names. Included by platform/app/host.h only.

namespace platform {
inline constexpr HostTraits HOST{
    .window = true, .threads = true, .pacesFrames = true, .fileLocks = true, .installs = true, .page = false};
}  // namespace platform
