#include "platform/time/routine.h"

#include <exception>
#include <string>

#include "platform/services/log.h"

namespace platform {

void Routine::promise_type::unhandled_exception() {
    // A routine that throws ends there; the game goes on.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::Error("routine ended by an unknown exception");
    }
}

}  // namespace platform
