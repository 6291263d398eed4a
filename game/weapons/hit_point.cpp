#include "game/weapons/hit_point.h"

namespace game {
BLASTLINE_COMPONENT(HitPoint);
}  // namespace game
