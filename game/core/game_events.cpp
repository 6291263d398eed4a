/*
 * Names the event and the contested place on stderr, then aborts without running static
 * destructors.
 */
#include "game/core/game_events.h"

#include <cstdio>
#include <cstdlib>

namespace game {

void PlaceTakenTwice(const char* event, const char* place) {
    std::fprintf(stderr, "blastline: two listeners take the place %s of the event %s\n", place, event);
    std::abort();
}

}  // namespace game
