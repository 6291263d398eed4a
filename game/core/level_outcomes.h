#pragma once
// LevelOutcomes: how each level played in this run ended, for --report json:
//   "levels": [{"buildIndex": 0, "outcome": "won", "seconds": 21.4, "frame": 1290}, ...]
// outcome is "won" (the player's win), "lost" (the player's death) or "escaped"
// (the crowd filled the truck); seconds are real seconds from the level's load to
// that moment, frame the world's frame count then. The first ending of a level
// counts; a level still running at exit is not listed. A game system
// (game/game_systems.cpp), reached as GetWorld().Service<LevelOutcomes>().

#include <cstdint>
#include <string>
#include <vector>

#include "platform/app/system.h"

namespace platform {
class Engine;
class World;
}  // namespace platform

namespace game {

class LevelOutcomes : public platform::System {
public:
    enum class Outcome { Won, Lost, Escaped };
    struct Entry {
        int buildIndex;
        Outcome outcome;
        double seconds;
        int64_t frame;
    };

    explicit LevelOutcomes(platform::Engine& engine);

    // The level now loaded ended so; ignored when it already ended.
    void Record(Outcome outcome);
    const std::vector<Entry>& Entries() const { return entries_; }
    static constexpr size_t ENTRY_ROOM = 64;  // a session's levels before the record grows
    // The ending of the level now loaded, or nothing while it is still being played.
    const Entry* Ending() const { return ended_ && !entries_.empty() ? &entries_.back() : nullptr; }
    static const char* Name(Outcome outcome);

    void AfterSceneLoad() override;
    void AddToReport(nlohmann::json& report) override;

private:
    platform::Engine& engine_;
    std::vector<Entry> entries_;
    double loadedAt_ = 0;
    bool ended_ = false;
};

// Records an ending through the world's LevelOutcomes, when there is one.
void RecordLevelOutcome(platform::World& world, LevelOutcomes::Outcome outcome);

}  // namespace game
