#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/targets.h"
#include "game/core/game_systems.h"
#include "platform/app/engine.h"
#include "platform/app/engine_systems.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_check.h"
#include "platform/services/log.h"

namespace fuzz {
namespace fs = std::filesystem;

namespace {

// A private copy of the game's assets with a folder for the input, so that the
// input can name every real template and be named by them, while the source
// tree stays untouched.
struct FuzzAssets {
    fs::path root;
    fs::path data;
    FuzzAssets() {
        const fs::path base = fs::temp_directory_path() / ("blastline-fuzz-" + std::to_string(::getpid()));
        fs::remove_all(base);
        root = base / "assets";
        data = base / "data";
        fs::create_directories(base);
        fs::copy(BLASTLINE_ASSET_DIR, root, fs::copy_options::recursive);
        fs::create_directories(root / "fuzz");
        fs::create_directories(data);
        platform::Assets::SetRoot(root);
        platform::Log::SetQuietBelow(3);
    }
    ~FuzzAssets() {
        std::error_code ec;
        fs::remove_all(root.parent_path(), ec);
    }
};

FuzzAssets& Folder() {
    static FuzzAssets folder;
    return folder;
}

void Write(const fs::path& file, const uint8_t* data, size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A scene that passed the checker runs: its objects are made, started and stepped.
void Play(const std::string& scene) {
    platform::EngineConfig cfg;
    cfg.headless = true;
    cfg.assetDir = Folder().root.string();
    cfg.dataDir = Folder().data.string();
    cfg.frames = 3;
    platform::Engine engine(cfg);
    platform::AddEngineSystems(engine);
    game::AddGameSystems(engine);
    if (engine.Scenes().LoadPathNow(scene)) return;
    engine.Run();
}

void CheckAndPlay(const std::string& scene) {
    platform::Assets::ClearCache();
    if (platform::CheckScene(scene).empty()) Play(scene);
}

}  // namespace

void SceneInput(const uint8_t* data, size_t size) {
    FuzzAssets& folder = Folder();
    // As a scene.
    Write(folder.root / "fuzz/scene.json", data, size);
    CheckAndPlay("fuzz/scene.json");
    // As a template, used once by a scene.
    static const char usingScene[] = R"({"objects": [{"use": "fuzz/template.json", "name": "Used"}]})";
    Write(folder.root / "fuzz/template.json", data, size);
    Write(folder.root / "fuzz/uses.json", reinterpret_cast<const uint8_t*>(usingScene), sizeof usingScene - 1);
    CheckAndPlay("fuzz/uses.json");
}

}  // namespace fuzz
