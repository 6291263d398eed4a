#pragma once
// Asset files under assets/. Every path a scene names is relative to the asset
// root; a path that would leave it is refused. Loaded assets are cached by type
// and path and shared (immutable) between all users. Thread-safe: background scene
// loads read assets on a worker thread.

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "platform/scene/scene_error.h"

namespace platform {

using Json = nlohmann::json;

// What an asset type's loader gets: `path` as written, `fullPath` on disk.
struct AssetSource {
    std::string path;
    std::filesystem::path fullPath;
    // The file parsed as JSON (for .json files; throws SceneError with the position).
    Json ReadJson() const;
    std::string ReadText() const;
    [[noreturn]] void Fail(const std::string& pointer, const std::string& message) const {
        throw SceneError(path, pointer, message);
    }
};

// ParseJsonFile for text already read (`shownPath` names it in errors).
Json ParseJsonText(const std::string& text, const std::string& shownPath);

// Throws a SceneError naming the first key of object `j` that is not in `allowed`
// (asset loaders are as strict as scene files).
void RequireKnownKeys(const Json& j, std::initializer_list<const char*> allowed, const std::string& file,
                      const std::string& pointer);

// For asset loaders that read numbers by hand (clips, controllers, sound recipes,
// input scripts): `j` as a number from `min` to `max` (finite, inside the float
// range), or a SceneError naming the file and the pointer. `what` names the value
// in the message ("a key time", "a volume").
double AssetNumber(const Json& j, const std::string& file, const std::string& pointer, double min, double max,
                   const char* what = "a number");
// A SceneError when a list of `count` entries is longer than a file may ask for.
void RequireAtMost(size_t count, size_t most, const std::string& file, const std::string& pointer,
                   const char* what);

class Assets {
public:
    // The folder asset paths are relative to. Unless set: the installed game's
    // (InstalledData() / "assets"), else assets/ of the source tree it was built from.
    static std::filesystem::path Root();
    static void SetRoot(const std::filesystem::path& root);
    // The installed game's data folder, share/blastline beside the running
    // program's bin/ (it holds assets/ and the baked sounds/), or empty when the
    // program does not run from an installation (a build tree, a test).
    static std::filesystem::path InstalledData();

    // The file for an asset path, or a SceneError naming `referrer` and `pointer`
    // when the path is absolute, leaves the root or names no file.
    static std::filesystem::path Resolve(const std::string& path, const std::string& referrer,
                                         const std::string& pointer);

    // Loads (once) an asset of type T: T provides
    //     static std::shared_ptr<const T> LoadAsset(const AssetSource&);
    // which throws SceneError for a broken file.
    template <class T>
    static std::shared_ptr<const T> Get(const std::string& path, const std::string& referrer = "",
                                        const std::string& pointer = "");

    // Drops every cached asset (tests that rewrite files between loads).
    static void ClearCache();
    // Parses a JSON file; errors (broken text, numbers out of range, values nested
    // too deep) are SceneErrors naming the file, the pointer and the line and column.
    static Json ParseJsonFile(const std::filesystem::path& full, const std::string& shownPath);

private:
    static std::mutex& Mutex();
    static std::unordered_map<std::string, std::shared_ptr<const void>>& Cache();
};

template <class T>
std::shared_ptr<const T> Assets::Get(const std::string& path, const std::string& referrer,
                                     const std::string& pointer) {
    const std::string key = std::string(typeid(T).name()) + "|" + path;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        auto it = Cache().find(key);
        if (it != Cache().end()) return std::static_pointer_cast<const T>(it->second);
    }
    AssetSource src{path, Resolve(path, referrer, pointer)};
    std::shared_ptr<const T> asset = T::LoadAsset(src);
    std::lock_guard<std::mutex> lock(Mutex());
    Cache()[key] = asset;
    return asset;
}

}  // namespace platform
