#include "platform/scene/scene_manager.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/app/host.h"
#include "platform/scene/world.h"
#include "platform/services/log.h"

namespace platform {
namespace fs = std::filesystem;

SceneManager::SceneManager(World& world) : world_(world) {}

SceneManager::~SceneManager() {
    if (async_.valid()) async_.wait();
}

void SceneManager::LoadBuildList() {
    build_.clear();
    repeatFrom_ = -1;
    std::error_code ec;
    if (!fs::is_regular_file(Assets::Root() / "build.json", ec)) return;
    const Json j = Assets::ParseJsonFile(Assets::Root() / "build.json", "build.json");
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
        throw SceneError("build.json", "/scenes", "expected a list of scene paths");
    }
    for (size_t i = 0; i < j["scenes"].size(); ++i) {
        const Json& s = j["scenes"][i];
        if (!s.is_string()) throw SceneError("build.json", "/scenes/" + std::to_string(i), "expected a scene path");
        build_.push_back(s.get<std::string>());
    }
    if (j.contains("repeatFrom")) {
        const Json& r = j["repeatFrom"];
        if (!r.is_number_integer() || r.get<int64_t>() < 0 || r.get<int64_t>() >= static_cast<int64_t>(build_.size()))
            throw SceneError("build.json", "/repeatFrom", "expected the build index of one of its scenes");
        repeatFrom_ = r.get<int>();
    }
}

int SceneManager::BuildIndexAt(int position) const {
    const int count = SceneCountInBuild();
    if (position < 0) return -1;
    if (position < count) return position;
    if (repeatFrom_ < 0) return -1;
    return repeatFrom_ + (position - count) % (count - repeatFrom_);
}

SceneDesc SceneManager::Parse(const std::string& path) {
    try {
        std::error_code ec;
        const fs::path p(path);
        if (p.is_absolute() || (fs::is_regular_file(p, ec) && !fs::is_regular_file(Assets::Root() / p, ec))) {
            // A scene named on the command line: taken as it is; its references still live under assets/.
            if (!fs::is_regular_file(p, ec)) throw SceneError(path, "", "no such scene file");
            return ParseSceneFile(path, p);
        }
        return ParseSceneFile(path, Assets::Resolve(path, path, ""));
    } catch (const SceneError&) {
        throw;
    } catch (const std::exception& e) {
        // File system or memory trouble: still one error naming the scene, never a crash.
        throw SceneError(path, "", e.what());
    }
}

void SceneManager::LoadScene(int buildIndex) { pending_ = buildIndex; }

void SceneManager::LoadSceneAsync(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= SceneCountInBuild()) {
        Log::Error("no scene at build index " + std::to_string(buildIndex));
        return;
    }
    StartAsync(buildIndex, build_[static_cast<size_t>(buildIndex)]);
}

void SceneManager::ReloadAsync() {
    if (activePath_.empty()) {
        Log::Error("no scene to load again");
        return;
    }
    StartAsync(activeIndex_, activePath_);
}

void SceneManager::StartAsync(int buildIndex, const std::string& path) {
    if (async_.valid()) return;  // one background load at a time
    asyncIndex_ = buildIndex;
    asyncPath_ = path;
    // Without threads (the browser) the scene is read at the end of this frame
    // (EndOfFrame waits for it), while the screen is covered.
    constexpr auto policy = HOST.threads ? std::launch::async : std::launch::deferred;
    async_ = std::async(policy, [path]() -> std::shared_ptr<SceneDesc> {
        return std::make_shared<SceneDesc>(Parse(path));
    });
}

std::optional<SceneError> SceneManager::LoadNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= SceneCountInBuild()) {
        SceneError e("build.json", "/scenes", "no scene at build index " + std::to_string(buildIndex));
        lastError_ = e;
        return e;
    }
    const std::string& path = build_[static_cast<size_t>(buildIndex)];
    try {
        Swap(Parse(path), buildIndex, path);
    } catch (const SceneError& e) {
        lastError_ = e;
        return e;
    }
    return std::nullopt;
}

namespace {
// The file a scene path names, for comparing paths written differently
// ("scenes/a.json" and "/home/me/blastline/assets/scenes/a.json").
fs::path SceneFile(const std::string& path) {
    std::error_code ec;
    const fs::path p(path);
    const fs::path underAssets = Assets::Root() / p;
    const fs::path file = p.is_absolute() || !fs::exists(underAssets, ec) ? p : underAssets;
    const fs::path canonical = fs::weakly_canonical(file, ec);
    return ec ? file : canonical;
}
}  // namespace

std::optional<SceneError> SceneManager::LoadPathNow(const std::string& path) {
    // A scene of the build named by any path keeps its build index.
    int index = -1;
    const fs::path file = SceneFile(path);
    for (size_t i = 0; i < build_.size() && index < 0; ++i) {
        if (build_[i] == path || SceneFile(build_[i]) == file) index = static_cast<int>(i);
    }
    try {
        Swap(Parse(path), index, path);
    } catch (const SceneError& e) {
        lastError_ = e;
        return e;
    }
    return std::nullopt;
}

void SceneManager::Swap(const SceneDesc& desc, int buildIndex, const std::string& path) {
    // Build the new scene's objects before the old ones go, so a broken scene
    // leaves the running one untouched; activate only after the unload.
    std::vector<const ObjectDesc*> descs;
    for (const auto& r : desc.roots) descs.push_back(&r);
    std::vector<SceneObject*> roots = BuildObjects(world_, descs, nullptr, false);
    if (beforeUnload) beforeUnload();
    world_.DestroyUnkeptRoots();
    activeIndex_ = buildIndex;
    activePath_ = path;
    ++loads_;
    world_.FinishBuild(roots);
    if (afterLoad) afterLoad();
}

void SceneManager::EndOfFrame() {
    // On the virtual clock a background parse is waited for at the end of the frame
    // that asked for it, so a headless run stays a pure function of its input.
    if (async_.valid() && (waitForBackgroundLoads || !HOST.threads)) async_.wait();
    if (async_.valid() && async_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        std::shared_ptr<SceneDesc> desc;
        try {
            desc = async_.get();
            Swap(*desc, asyncIndex_, asyncPath_);
            pending_.reset();  // the background scene wins over a plain request of the same frame
        } catch (const SceneError& e) {
            lastError_ = e;
            Log::Error(e.what());
        }
        return;
    }
    if (pending_) {
        const int index = *pending_;
        pending_.reset();
        if (auto err = LoadNow(index)) Log::Error(err->what());
    }
}

}  // namespace platform
