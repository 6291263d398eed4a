/*
 * Asks the animator for the id of each animation parameter name and stores the results as
 * constants during static initialisation. The strings have to match the animator's parameters
 * letter for letter, including the lower-case "scale" and "extraction". Another file's static
 * initialiser must not rely on these ids, since C++ leaves the order between files open and they
 * might still read 0.
 */
#include "game/core/constant.h"

#include <string_view>

#include "platform/animation/animator.h"

namespace game {
namespace {
// Every id comes from the animator's own name-to-id function, once, here.
int ParameterId(std::string_view name) { return platform::Animator::ParameterId(name); }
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
