#pragma once

namespace platform {

struct Runtime {
    // Hands memory freed by the game back to the operating system (the fade runs
    // it while the screen is covered).
    static void CollectGarbage();
};

}  // namespace platform
