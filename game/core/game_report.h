#pragma once
// GameReport: the game's lines of --report json, beside the engine's:
//   coins    the coin total in the save store at exit (null when none is stored)
//   haptics  the haptic ids the game played, in order (the haptics service's
//            pattern names move to hapticPatterns)
//   bursts   how many explosives burst (the engine's audio.byClip counts their sound)
// The analytics events are the services' own `analytics` lines. After its own lines it
// tells Reporting (game_events.h): the shop adds the shop's, the interface the pause panel's.
// A game system (game/game_systems.cpp, after the services it reads), reached by the
// game's components as GetWorld().Service<GameReport>().

#include <vector>

#include "platform/app/system.h"

namespace platform {
class Engine;
}

namespace game {

class GameReport : public platform::System {
public:
    explicit GameReport(platform::Engine& engine);
    ~GameReport() override;

    static constexpr size_t HAPTIC_ROOM = 1024;  // a long session's pulses before the record grows
    void RecordHaptic(int id) { haptics_.push_back(id); }
    const std::vector<int>& Haptics() const { return haptics_; }
    void RecordBurst() { ++bursts_; }
    int64_t Bursts() const { return bursts_; }

    void AddToReport(nlohmann::json& report) override;

private:
    platform::Engine& engine_;
    std::vector<int> haptics_;
    int64_t bursts_ = 0;
};

}  // namespace game
