#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/targets.h"
#include "game/game_systems.h"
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
        const fs::path base = ScratchFolder("scene");
        root = base / "assets";
        data = base / "data";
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

fs::path ScratchFolder(const std::string& name) {
    const std::string prefix = "blastline-fuzz-" + name + "-";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec)) {
        const std::string leaf = e.path().filename().string();
        if (leaf.rfind(prefix, 0) != 0) continue;
        const std::string pid = leaf.substr(prefix.size());
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
    }
    const fs::path folder = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    return folder;
}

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
