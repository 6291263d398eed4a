// blastline: the game's executable. Parses the command line, then plays (in a
// window, offscreen or headless) or checks scenes.

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <limits>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>

#include "game/game_systems.h"
#include "game/shop/shop_catalog.h"
#include "platform/app/engine.h"
#include "platform/app/engine_systems.h"
#include "platform/app/host.h"
#include "platform/audio/sound_bake.h"
#include "platform/scene/assets.h"
#include "platform/scene/project.h"
#include "platform/scene/scene_check.h"
#include "platform/services/data_folder_lock.h"
#include "platform/services/log.h"
#include "platform/services/services.h"

namespace {

// A path option must name something: "" would silently mean "none" (the per-user
// data folder, the windowed game, build index 0).
const CLI::Validator NamesAPath(
    [](std::string& s) { return s.empty() ? std::string("expected a path, found \"\"") : std::string(); }, "PATH");

// A whole number within [min, max], read exactly: no exponent, no fraction, no sign
// where none is allowed, nothing clamped.
template <class T>
CLI::Validator WholeNumber(T min, T max = std::numeric_limits<T>::max()) {
    // CLI11 takes an empty string from the function as acceptance and any other text as the error
    // to show. The limits are captured by value because the validator outlives this call.
    return CLI::Validator(
        [min, max](std::string& s) -> std::string {
            T value{};
            const char* end = s.data() + s.size();
            // from_chars stops at the first character it cannot use, so stop must equal end for
            // the whole text to count: "1e3" reads as 1 and stops at the e. Empty text and a
            // number too large for T come back as an error in ec, and an unsigned T accepts no
            // minus sign.
            const auto [stop, ec] = std::from_chars(s.data(), end, value);
            if (ec == std::errc() && stop == end && value >= min && value <= max) return {};
            return "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                   ", found \"" + s + "\"";
        },
        "N");
}

// Returns the process exit code: 0 when no scene has a problem, otherwise 1. An empty list passes
// with "ok: 0 scene(s)", so a caller for whom that is an error has to test for it first.
int CheckScenes(const std::vector<std::string>& paths) {
    int bad = 0;
    // A broken template that many scenes use is one problem, named once.
    std::set<std::string> said;
    for (const auto& p : paths) {
        for (const auto& problem : platform::CheckScene(p)) {
            // The second member of insert's result is true only for a text not seen before. A
            // problem shared by three scenes is printed once but adds three to bad, of which only
            // zero or non-zero matters.
            if (said.insert(problem.Text()).second) std::cout << problem.Text() << "\n";
            ++bad;
        }
    }
    if (bad == 0) std::cout << "ok: " << paths.size() << " scene(s)\n";
    return bad == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    platform::EngineConfig cfg;
    cfg.headless = false;
    game::GameOptions options;
    CLI::App app{"Blastline: hold to charge, release to throw, clear the crowd before it reaches the truck."};
    app.add_flag("--headless", cfg.headless, "No window, no GL, no audio device; virtual clock, as fast as the machine goes");
    app.add_flag("--offscreen", cfg.offscreen, "Render with no display (virtual clock), for screenshots and CI");
    app.add_option("--frames", cfg.frames, "Stop after N frames through the normal quit path")
        ->check(WholeNumber<int64_t>(0));
    app.add_option("--fps", cfg.fps,
                   "Frames a second of the virtual clock of --headless and --offscreen runs (each frame is 1/N s)")
        ->check(WholeNumber<int>(10, 1000));
    auto* sceneOpt = app.add_option("--scene", cfg.scene,
                                    "Play this scene file (one of the build becomes the level to resume)")
                         ->check(NamesAPath);
    app.add_option("--level", cfg.level, "Start at this build index (stored as the level to resume)")
        ->check(WholeNumber<int>(0))
        ->excludes(sceneOpt);
    app.add_option("--seed", cfg.seed, "Seed of the game's random draws")->check(WholeNumber<uint64_t>(0));
    app.add_option("--data-dir", cfg.dataDir, "Folder for the save store, analytics and screenshots")
        ->check(NamesAPath);
    app.add_option("--assets", cfg.assetDir, "Asset folder (default: the installed game's, else the source tree's assets/)")->check(NamesAPath);
    std::string reportKind;
    app.add_option("--report", reportKind, "Print a report as the last line of standard output at exit")
        ->check(CLI::IsMember({"json"}));
    app.add_option("--input", cfg.inputFile, "Play a scripted pointer from a JSON file")->check(NamesAPath);
    app.add_option("--screenshot", cfg.screenshotPath, "Write a PNG of the frame given by --at-frame")
        ->check(NamesAPath);
    app.add_option("--at-frame", cfg.screenshotFrames,
                   "Frame of --screenshot (default: the last); several (10,200,...) write PATH_FRAME.png each")
        ->delimiter(',')
        ->check(WholeNumber<int64_t>(0));
    app.add_flag("--mute", cfg.mute, "Start silent");
    app.add_flag("--analytics-log", cfg.analyticsLog, "Also print each analytics event");
    app.add_flag("--dev", options.dev, "Development aids (test explosions, debug keys)");
    app.add_flag("--autoplay", options.autoplay,
                 "A bot plays through the same pointer input, level after level (without --frames it stops after a full round won)");
    std::string skill = "perfect";
    app.add_option("--skill", skill,
                   "How the --autoplay bot plays: perfect, practised or new (a person's limits), random (blind holds)")
        ->check(CLI::IsMember({"perfect", "practised", "new", "random"}));
    app.add_option("--width", cfg.width, "Window width in pixels")->check(WholeNumber<int>(1, 16384));
    app.add_option("--height", cfg.height, "Window height in pixels")->check(WholeNumber<int>(1, 16384));
    app.add_option("--render-scale", cfg.renderScale,
                   "Draw the 3D scene at this share of the screen's pixels, 0.1-1 (default: chosen for the "
                   "screen and adapted to the frame time; the interface always has every pixel)")
        ->check(CLI::Range(0.1f, 1.0f));
    std::string checkScene;
    bool checkBuild = false;
    app.add_option("--check-scene", checkScene, "Load and validate one scene: exit 0, or 1 with the error")
        ->check(NamesAPath);
    app.add_flag("--check-build", checkBuild,
                 "Validate every scene of the build: a strict load, the level contract and the pool sizes");
    CLI11_PARSE(app, argc, argv);
    cfg.report = reportKind == "json";
    options.skill = game::PlayerModel::Parse(skill).value_or(game::Skill::Perfect);

#ifdef BLASTLINE_HOST_ASSETS
    // The node build reads the host's files: the source tree's assets, as the desktop build does.
    if (cfg.assetDir.empty()) cfg.assetDir = BLASTLINE_HOST_ASSETS;
    platform::sound_bake::SetFolder(BLASTLINE_HOST_SOUNDS);
#endif
    if (!cfg.assetDir.empty()) platform::Assets::SetRoot(cfg.assetDir);
    if (!checkScene.empty()) return CheckScenes({checkScene});
    if (checkBuild) {
        platform::World scratch;
        platform::SceneManager sm(scratch);
        try {
            sm.LoadBuildList();
        } catch (const platform::SceneError& e) {
            std::cout << e.what() << "\n";
            return 1;
        }
        if (sm.BuildList().empty()) {
            std::cout << "build.json: /scenes: the build has no scenes\n";
            return 1;
        }
        int code = CheckScenes(sm.BuildList());
        // The shop's looks are data of the build too.
        std::vector<std::string> shopProblems;
        std::error_code ec;
        if (std::filesystem::exists(platform::Assets::Root() / game::ShopCatalog::FILE, ec))
            game::ShopCatalog::Load(shopProblems);
        for (const std::string& p : shopProblems) std::cout << p << "\n";
        return shopProblems.empty() ? code : 1;
    }

    // The engine goes (and with it everything its systems print) before the
    // report, so that the report is always the last line of standard output.
    nlohmann::json report;
    int code = 1;
    // The systems read project.json as they are made: a broken one stops here, named.
    try {
        platform::ProjectSettings::Current();
    } catch (const platform::SceneError& e) {
        platform::Log::Error(e.what());
        return 1;
    }
    // One game per data folder: a second copy is refused before it reads or writes
    // anything there (playing on without saving would earn coins that vanish).
    // Looked up once: the engine and its services play in the folder locked here.
    const std::filesystem::path dataDir = platform::host::DataFolder(cfg.dataDir);
    cfg.dataDir = dataDir.string();
    std::string refusal;
    const auto folderLock = platform::DataFolderLock::Take(dataDir, refusal);
    if (!folderLock) {
        platform::DataFolderLock::Tell(refusal, !cfg.headless && !cfg.offscreen);
        return 3;
    }
    {
        auto engine = std::make_unique<platform::Engine>(cfg);
        platform::AddEngineSystems(*engine);
        game::AddGameSystems(*engine, options);
        if (engine->LoadStartScene()) code = engine->Run();
        if (engine->PlaysAfterRun()) {
            // A page: the browser calls the frames from here on, after main() has
            // returned, so the engine is kept for them (the page's end is the tab's).
            (void)engine.release();
            return code;
        }
        if (cfg.report) report = engine->Report();
    }
    if (cfg.report) {
        std::fflush(stderr);
        std::cout << report.dump() << std::endl;
    }
    return code;
}
