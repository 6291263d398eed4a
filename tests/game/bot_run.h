#pragma once
// The shipped build played headless by the autoplay bot, level by level.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "game/tools/autoplay_bot.h"
#include "tests/game/core_run.h"

namespace game_test {

constexpr double MENU_SECONDS = 5;  // from the scene's start to the Play tap

struct BotRun {
    TempDir data;
    std::unique_ptr<platform::Engine> engine;
    game::AutoplayBot* bot = nullptr;

    // `prepare` may write the data folder (saved switches) before the game starts.
    BotRun(int level, bool touches, const std::function<void(const std::filesystem::path&)>& prepare = {},
           int fps = 60) {
        if (prepare) prepare(data.Path());
        platform::EngineConfig cfg;
        cfg.headless = true;
        cfg.fps = fps;
        cfg.assetDir = RealAssets().string();
        cfg.level = level;
        cfg.dataDir = data.Path().string();
        engine = std::make_unique<platform::Engine>(cfg);
        game::GameOptions options;
        options.autoplay = true;
        AddSystems(*engine, options);
        if (!engine->LoadStartScene()) return;
        bot = engine->Get<game::AutoplayBot>();
        if (bot) bot->SetTouches(touches);
    }
    // Steps until the level has an outcome or `seconds` of play (plus the menu) have passed.
    std::optional<game::AutoplayBot::LevelRecord> PlayFor(double seconds) {
        const int frames = static_cast<int>((seconds + MENU_SECONDS) * engine->Config().fps);
        for (int i = 0; i < frames && bot && !bot->Current(); ++i) engine->Step();
        if (!bot || !bot->Current()) return std::nullopt;
        return *bot->Current();
    }
};

}  // namespace game_test
