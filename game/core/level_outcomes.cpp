/*
 * Keeps one entry per level that ended and puts them in the run's report. AfterSceneLoad starts
 * the clock and reopens the record, the first Record closes it until the next load, and
 * AddToReport lists the entries in the order the levels ended.
 */
#include "game/core/level_outcomes.h"

#include <nlohmann/json.hpp>

#include "platform/app/engine.h"

namespace game {

LevelOutcomes::LevelOutcomes(platform::Engine& engine) : engine_(engine) {
    engine.GetWorld().SetService<LevelOutcomes>(this);
    // Until 64 entries are stored push_back moves nothing, so pointers from Ending() stay valid.
    entries_.reserve(ENTRY_ROOM);
}

const char* LevelOutcomes::Name(Outcome outcome) {
    switch (outcome) {
        case Outcome::Won:
            return "won";
        case Outcome::Lost:
            return "lost";
        case Outcome::Escaped:
            return "escaped";
    }
    return "";
}

void LevelOutcomes::AfterSceneLoad() {
    loadedAt_ = engine_.GetWorld().Time().UnscaledTimeSeconds();
    ended_ = false;
}

void LevelOutcomes::Record(Outcome outcome) {
    // A second ending in the same load, such as a death after the win, is dropped here.
    if (ended_) return;
    ended_ = true;
    const double now = engine_.GetWorld().Time().UnscaledTimeSeconds();
    entries_.push_back(
        {engine_.Scenes().ActiveBuildIndex(), outcome, now - loadedAt_, engine_.GetWorld().Time().FrameCount()});
}

void LevelOutcomes::AddToReport(nlohmann::json& report) {
    nlohmann::json levels = nlohmann::json::array();
    for (const Entry& e : entries_) {
        levels.push_back(
            {{"buildIndex", e.buildIndex}, {"outcome", Name(e.outcome)}, {"seconds", e.seconds}, {"frame", e.frame}});
    }
    report["levels"] = levels;
}

void RecordLevelOutcome(platform::World& world, LevelOutcomes::Outcome outcome) {
    if (auto* outcomes = world.Service<LevelOutcomes>()) outcomes->Record(outcome);
}

}  // namespace game
