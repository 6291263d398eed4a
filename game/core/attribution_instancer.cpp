/*
 * Switches on the first child of the one surviving instance; a copy that loses the claim returns
 * before touching its own child.
 */
#include "game/core/attribution_instancer.h"

#include "platform/services/log.h"

namespace game {

BLASTLINE_COMPONENT(AttributionInstancer);

void AttributionInstancer::OnCreate() {
    if (!instance.Claim(*this)) return;
    if (Object().ChildCount() == 0) {
        platform::Log::Warn("AttributionInstancer: no attribution object to start (it is the first child)");
        return;
    }
    Object().Child(0)->SetActive(true);
}

}  // namespace game
