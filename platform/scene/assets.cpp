#include "platform/scene/assets.h"

#include <fstream>
#include <sstream>

namespace platform {
namespace fs = std::filesystem;

namespace {
fs::path& RootStorage() {
    static fs::path root = BLASTLINE_ASSET_DIR;
    return root;
}
}  // namespace

fs::path Assets::Root() {
    std::lock_guard<std::mutex> lock(Mutex());
    return RootStorage();
}

void Assets::SetRoot(const fs::path& root) {
    {
        std::lock_guard<std::mutex> lock(Mutex());
        RootStorage() = fs::weakly_canonical(root);
    }
    ClearCache();
}

std::mutex& Assets::Mutex() {
    static std::mutex m;
    return m;
}

std::unordered_map<std::string, std::shared_ptr<const void>>& Assets::Cache() {
    static std::unordered_map<std::string, std::shared_ptr<const void>> cache;
    return cache;
}

void Assets::ClearCache() {
    std::lock_guard<std::mutex> lock(Mutex());
    Cache().clear();
}

fs::path Assets::Resolve(const std::string& path, const std::string& referrer, const std::string& pointer) {
    const std::string who = referrer.empty() ? path : referrer;
    if (path.empty()) throw SceneError(who, pointer, "empty asset path");
    const fs::path p(path);
    if (p.is_absolute() || path.find('\\') != std::string::npos) {
        throw SceneError(who, pointer, "asset path \"" + path + "\" must be relative to assets/");
    }
    const fs::path root = fs::weakly_canonical(Root());
    const fs::path full = fs::weakly_canonical(root / p);
    // The canonical path must stay inside the root (no "..", no link out of it).
    auto rootIt = root.begin();
    auto fullIt = full.begin();
    for (; rootIt != root.end(); ++rootIt, ++fullIt) {
        if (fullIt == full.end() || *rootIt != *fullIt) {
            throw SceneError(who, pointer, "asset path \"" + path + "\" leaves assets/");
        }
    }
    std::error_code ec;
    if (!fs::is_regular_file(full, ec)) {
        throw SceneError(who, pointer, "no asset file \"" + path + "\"");
    }
    return full;
}

Json Assets::ParseJsonFile(const fs::path& full, const std::string& shownPath) {
    std::ifstream in(full, std::ios::binary);
    if (!in) throw SceneError(shownPath, "", "cannot open the file");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        // Turn the byte offset into a line and column a designer can find.
        size_t line = 1, col = 1;
        const size_t end = std::min<size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
        for (size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        std::string what = e.what();
        const size_t cut = what.find("parse error");
        if (cut != std::string::npos) what = what.substr(cut);
        throw SceneError(shownPath, "line " + std::to_string(line) + ", column " + std::to_string(col),
                         "not valid JSON: " + what);
    }
}

Json AssetSource::ReadJson() const { return Assets::ParseJsonFile(fullPath, path); }

std::string AssetSource::ReadText() const {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) throw SceneError(path, "", "cannot open the file");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace platform
