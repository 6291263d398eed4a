#pragma once
// Scene management: the build list (assets/build.json: {"scenes": [paths]}), the
// active scene's build index, and scene changes. A change requested during a
// frame happens at the end of that frame: every object that is not kept is
// destroyed, then the new scene is built and activated. A background load parses
// on a worker thread while the current scene runs, and swaps at the end of the
// first frame in which the parse is ready.

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/scene_error.h"
#include "platform/scene/template.h"

namespace platform {

class World;

class SceneManager {
public:
    explicit SceneManager(World& world);
    ~SceneManager();

    // Reads assets/build.json (an empty build when there is none). Throws SceneError.
    void LoadBuildList();
    const std::vector<std::string>& BuildList() const { return build_; }
    int SceneCountInBuild() const { return static_cast<int>(build_.size()); }
    // Where the build goes on after its last scene: build.json's "repeatFrom", a build
    // index; -1 when the build names none (it then starts over at its first scene).
    int RepeatFrom() const { return repeatFrom_; }
    // The build index that plays at `position` of the build's endless order: the scene
    // itself inside the build, past its end the scenes from RepeatFrom() on, over and
    // over. -1 for a negative position, or one past the end of a build without a repeat.
    int BuildIndexAt(int position) const;
    // Build index of the active scene; -1 for a scene loaded by path that is not in the build.
    int ActiveBuildIndex() const { return activeIndex_; }
    const std::string& ActiveScenePath() const { return activePath_; }
    int ScenesLoaded() const { return loads_; }

    // Requests a change at the end of this frame.
    void LoadScene(int buildIndex);
    void LoadSceneAsync(int buildIndex);
    // Loads the active scene's file again in the background (also one outside the build).
    void ReloadAsync();
    bool IsLoadPending() const { return pending_.has_value() || async_.valid(); }

    // Loads at once (start-up, tests). Returns the error, or nothing on success.
    std::optional<SceneError> LoadNow(int buildIndex);
    std::optional<SceneError> LoadPathNow(const std::string& path);

    // Called by the engine at the end of the frame.
    void EndOfFrame();

    // Hooks around a change (the engine points these at its systems).
    std::function<void()> beforeUnload;
    std::function<void()> afterLoad;

    // True on the virtual clock: a background load swaps at the end of the frame
    // that requested it (the parse is waited for), never at a wall-clock moment.
    bool waitForBackgroundLoads = false;

    // The last failed load's error.
    const std::optional<SceneError>& LastError() const { return lastError_; }

    // Parses a scene path the way loads do (relative paths are under assets/;
    // other existing files are taken as they are).
    static SceneDesc Parse(const std::string& path);

private:
    void Swap(const SceneDesc& desc, int buildIndex, const std::string& path);
    void StartAsync(int buildIndex, const std::string& path);

    World& world_;
    std::vector<std::string> build_;
    int repeatFrom_ = -1;
    int activeIndex_ = -1;
    std::string activePath_;
    int loads_ = 0;
    std::optional<int> pending_;
    std::future<std::shared_ptr<SceneDesc>> async_;
    std::string asyncPath_;
    int asyncIndex_ = -1;
    std::optional<SceneError> lastError_;
};

}  // namespace platform
