// The game's events: listeners hear in the order of their places whatever the order
// they took them in, a place is taken once, and every place of every event the game
// tells has its listener in the linked game (a listener dropped from the build shows).

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "game/core/game_events.h"

namespace game_test {
namespace {

using game::Heard;

// An event of the test's own, so that its places start empty.
struct Rung {
    static constexpr const char* NAME = "Rung";
    enum class By { First, Second, Third, Count };
    std::vector<std::string>& heard;
};

TEST(GameEvents, ListenersHearInTheOrderOfTheirPlacesAndAPlaceIsTakenOnce) {
    auto third = [](const Rung& e) { e.heard.push_back("third"); };
    auto first = [](const Rung& e) { e.heard.push_back("first"); };
    auto intruder = [](const Rung& e) { e.heard.push_back("intruder"); };
    // Taken last place first, as a link order might have it; the middle place stays empty.
    ASSERT_TRUE(Heard<Rung>::Listen(Rung::By::Third, third));
    ASSERT_TRUE(Heard<Rung>::Listen(Rung::By::First, first));
    EXPECT_FALSE(Heard<Rung>::Listen(Rung::By::First, intruder));  // the first keeps its place
    EXPECT_TRUE(Heard<Rung>::Listen(Rung::By::First, first));      // taking one's own place again is no fault
    EXPECT_FALSE(Heard<Rung>::Taken(Rung::By::Second));

    std::vector<std::string> heard;
    game::Tell(Rung{heard});
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "third"}));
}

template <class E>
std::vector<std::string> EmptyPlaces() {
    std::vector<std::string> empty;
    for (size_t i = 0; i < Heard<E>::PLACES; ++i) {
        if (!Heard<E>::Taken(static_cast<typename E::By>(i))) empty.push_back(std::string(E::NAME) + " #" + std::to_string(i));
    }
    return empty;
}

TEST(GameEvents, EveryPlaceOfEveryEventHasItsListener) {
    std::vector<std::string> empty;
    for (const auto& places :
         {EmptyPlaces<game::LevelStarted>(), EmptyPlaces<game::LevelWon>(), EmptyPlaces<game::LevelLost>(),
          EmptyPlaces<game::CannonOverrun>(), EmptyPlaces<game::CharacterStatusChanged>(),
          EmptyPlaces<game::CoinsEarned>(), EmptyPlaces<game::EnemyDied>(), EmptyPlaces<game::Impact>(),
          EmptyPlaces<game::Thrown>(), EmptyPlaces<game::ChargeToneStarted>(), EmptyPlaces<game::ScreenAsked>(),
          EmptyPlaces<game::PromptAsked>(), EmptyPlaces<game::AimHeld>(), EmptyPlaces<game::Quitting>(),
          EmptyPlaces<game::Reporting>()}) {
        empty.insert(empty.end(), places.begin(), places.end());
    }
    EXPECT_TRUE(empty.empty()) << "no listener at: " << testing::PrintToString(empty);
}

}  // namespace
}  // namespace game_test
