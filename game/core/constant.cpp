#include "game/core/constant.h"

#include <cstdint>
#include <string_view>

namespace game {
namespace {
// The animator's name-to-id function (a 32-bit FNV-1a of the parameter name).
int ParameterId(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}
}  // namespace

const int Constant::ANIMATOR_HASH_IDLE = ParameterId("Idle");
const int Constant::ANIMATOR_HASH_RUNTOIDLE = ParameterId("RunToIdle");
const int Constant::ANIMATOR_HASH_CHARGE = ParameterId("Charge");
const int Constant::ANIMATOR_HASH_MOVE = ParameterId("Move");
const int Constant::ANIMATOR_HASH_RUN = ParameterId("Run");
const int Constant::ANIMATOR_HASH_IMPACT = ParameterId("Impact");
const int Constant::ANIMATOR_HASH_ATTACK = ParameterId("Attack");
const int Constant::ANIMATOR_HASH_FIRE = ParameterId("Fire");
const int Constant::ANIMATOR_HASH_JUMP1 = ParameterId("Jump1");
const int Constant::ANIMATOR_HASH_JUMP2 = ParameterId("Jump2");
const int Constant::ANIMATOR_HASH_SCALE = ParameterId("scale");
const int Constant::ANIMATOR_HASH_EXTRACTION = ParameterId("extraction");
const int Constant::ANIMATOR_HASH_DANCE = ParameterId("Dance");
const int Constant::ANIMATOR_HASH_MOVESPEED = ParameterId("MoveSpeed");

}  // namespace game
