#include "platform/services/runtime.h"

#include <malloc.h>

namespace platform {

void Runtime::CollectGarbage() {
#ifndef __EMSCRIPTEN__
    malloc_trim(0);  // (a wasm heap only grows: nothing to hand back in the browser)
#endif
}

}  // namespace platform
