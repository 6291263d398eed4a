// Headless: no window sends events; the pointer and keys come from scripts and
// injected events only.

#include "platform/input/input.h"

namespace platform {

void Input::PollWindow() {}

}  // namespace platform
