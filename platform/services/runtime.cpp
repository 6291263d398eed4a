/*
 * Passes the memory-release request straight to the host layer, keeping no state.
 */
#include "platform/services/runtime.h"

#include "platform/app/host.h"

namespace platform {

void Runtime::CollectGarbage() { host::ReturnFreeMemory(); }

}  // namespace platform
