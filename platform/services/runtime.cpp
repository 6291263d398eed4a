#include "platform/services/runtime.h"

#include <malloc.h>

namespace platform {

void Runtime::CollectGarbage() { malloc_trim(0); }

}  // namespace platform
