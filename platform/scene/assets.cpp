#include "platform/scene/assets.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>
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
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(Root(), ec);
    const fs::path full = ec ? fs::path() : fs::weakly_canonical(root / p, ec);
    if (ec) throw SceneError(who, pointer, "asset path \"" + path + "\": " + ec.message());
    // The canonical path must stay inside the root (no "..", no link out of it).
    auto rootIt = root.begin();
    auto fullIt = full.begin();
    for (; rootIt != root.end(); ++rootIt, ++fullIt) {
        if (fullIt == full.end() || *rootIt != *fullIt) {
            throw SceneError(who, pointer, "asset path \"" + path + "\" leaves assets/");
        }
    }
    if (!fs::is_regular_file(full, ec)) {
        throw SceneError(who, pointer, "no asset file \"" + path + "\"");
    }
    return full;
}

namespace {

// Follows a parse as far as it gets and remembers the JSON pointer of the value
// it was in when the text broke off, so that a truncated scene names the object
// that is cut short ("/objects/3/components") and not only a line and column.
class PointerTracker : public nlohmann::json_sax<Json> {
public:
    std::string pointerAtError;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override {
        frames_.push_back({false, 0, {}, false});
        return true;
    }
    bool key(string_t& k) override {
        frames_.back().key = k;
        frames_.back().haveKey = true;
        return true;
    }
    bool end_object() override { return End(); }
    bool start_array(std::size_t) override {
        frames_.push_back({true, 0, {}, false});
        return true;
    }
    bool end_array() override { return End(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        for (const Frame& f : frames_) {
            if (f.array) {
                pointerAtError += "/" + std::to_string(f.count);
            } else if (f.haveKey) {
                pointerAtError += "/";
                for (char c : f.key) pointerAtError += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
            } else {
                break;
            }
        }
        return false;
    }

private:
    struct Frame {
        bool array;
        size_t count;
        std::string key;
        bool haveKey;
    };
    bool Value() {
        if (!frames_.empty()) {
            if (frames_.back().array) {
                ++frames_.back().count;
            } else {
                frames_.back().haveKey = false;
            }
        }
        return true;
    }
    bool End() {
        frames_.pop_back();
        return Value();
    }
    std::vector<Frame> frames_;
};

}  // namespace

Json Assets::ParseJsonFile(const fs::path& full, const std::string& shownPath) {
    std::ifstream in(full, std::ios::binary | std::ios::ate);
    if (!in) throw SceneError(shownPath, "", "cannot open the file");
    std::string text(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        throw SceneError(shownPath, "", "cannot read the file");
    }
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
        const size_t cut = what.find(": ", what.find("parse error"));
        if (cut != std::string::npos) what = what.substr(cut + 2);
        PointerTracker tracker;
        Json::sax_parse(text, &tracker);
        throw SceneError(shownPath, tracker.pointerAtError,
                         "not valid JSON (line " + std::to_string(line) + ", column " + std::to_string(col) +
                             "): " + what);
    }
}

void RequireKnownKeys(const Json& j, std::initializer_list<const char*> allowed, const std::string& file,
                      const std::string& pointer) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* a : allowed) known = known || it.key() == a;
        if (!known) throw SceneError(file, pointer + "/" + it.key(), "unknown key \"" + it.key() + "\"");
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
