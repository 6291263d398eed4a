#include "platform/scene/assets.h"

#include "platform/app/host.h"
#include "platform/scene/fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>
#include <sstream>

namespace platform {
namespace fs = std::filesystem;

namespace {
fs::path DefaultRoot() {
    const fs::path installed = Assets::InstalledData();
    return installed.empty() ? fs::path(BLASTLINE_ASSET_DIR) : installed / "assets";
}

// Kept canonical, so that resolving a file does not walk the root's folders again each time.
fs::path& RootStorage() {
    static fs::path root = [] {
        std::error_code ec;
        const fs::path found = DefaultRoot();
        const fs::path canonical = fs::weakly_canonical(found, ec);
        return ec ? found : canonical;
    }();
    return root;
}

// The canonical form of each folder asset paths have gone through, by the
// canonical folder it sits in and its name ("<canonical parent>/<name>"), and of
// each folder part as paths spell it under the root ("prefabs/../levels"). A path then costs one
// look-up and one status of its file, plus a readlink only for folders not seen
// before, not a readlink for every folder of the path each time. Emptied with the
// root and the asset cache.
std::mutex& FolderMutex() {
    static std::mutex m;
    return m;
}

std::unordered_map<std::string, fs::path>& Folders() {
    static std::unordered_map<std::string, fs::path> folders;
    return folders;
}

std::unordered_map<std::string, fs::path>& SpeltFolders() {
    static std::unordered_map<std::string, fs::path> spelt;
    return spelt;
}

void ClearFolders() {
    std::lock_guard<std::mutex> lock(FolderMutex());
    Folders().clear();
    SpeltFolders().clear();
}
}  // namespace

fs::path Assets::InstalledData() {
    if (!HOST.installs) return {};  // the page's files are packed at the asset folder it was built with
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty()) return {};
    const fs::path share = program.parent_path().parent_path() / "share" / "blastline";
    return fs::is_regular_file(share / "assets" / "build.json", ec) ? share : fs::path();
}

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
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Cache().clear();
    }
    ClearFolders();
}

namespace {
// The canonical path of root / p as weakly_canonical gives it, walking the folders
// through the cache; `regular` tells whether it is known to be a plain file already.
// Empty when a folder or the file is missing or cannot be read: the caller then
// asks weakly_canonical itself, which also says why.
fs::path CanonicalThroughFolders(const fs::path& root, const fs::path& p, bool& regular) {
    regular = false;
    const fs::path name = p.filename();
    if (name.empty() || name == "." || name == ".." || !root.is_absolute() || !root.has_filename()) return {};
    const fs::path spelt = p.parent_path();
    std::string speltKey = root.native();
    speltKey += '\0';
    speltKey += spelt.native();
    fs::path dir = root;
    std::lock_guard<std::mutex> lock(FolderMutex());
    const auto known = SpeltFolders().find(speltKey);
    if (known != SpeltFolders().end()) {
        dir = known->second;
    } else {
        for (const fs::path& part : spelt) {
            if (part.empty() || part == ".") continue;
            if (part == "..") {
                dir = dir.parent_path();  // the parent of the folder the links led to, as the system takes it
                continue;
            }
            std::string key = dir.native();
            key += '/';
            key += part.native();
            auto it = Folders().find(key);
            if (it == Folders().end()) {
                std::error_code ec;
                const fs::path canonical = fs::canonical(dir / part, ec);
                if (ec || !fs::is_directory(canonical, ec)) return {};
                it = Folders().emplace(std::move(key), canonical).first;
            }
            dir = it->second;
        }
        SpeltFolders().emplace(std::move(speltKey), dir);
    }
    std::error_code ec;
    const fs::path file = dir / name;
    const fs::file_status st = fs::symlink_status(file, ec);
    if (ec) return {};
    if (!fs::is_symlink(st)) {
        regular = fs::is_regular_file(st);
        return file;
    }
    const fs::path target = fs::canonical(file, ec);  // a linked file: where it leads
    return ec ? fs::path() : target;
}
}  // namespace

fs::path Assets::Resolve(const std::string& path, const std::string& referrer, const std::string& pointer) {
    const std::string who = referrer.empty() ? path : referrer;
    if (path.empty()) throw SceneError(who, pointer, "empty asset path");
    const fs::path p(path);
    if (p.is_absolute() || path.find('\\') != std::string::npos) {
        throw SceneError(who, pointer, "asset path \"" + path + "\" must be relative to assets/");
    }
    std::error_code ec;
    const fs::path root = Root();
    bool regular = false;
    fs::path full = CanonicalThroughFolders(root, p, regular);
    if (full.empty()) {
        full = fs::weakly_canonical(root / p, ec);
        if (ec) throw SceneError(who, pointer, "asset path \"" + path + "\": " + ec.message());
    }
    // The canonical path must stay inside the root (no "..", no link out of it).
    auto rootIt = root.begin();
    auto fullIt = full.begin();
    for (; rootIt != root.end(); ++rootIt, ++fullIt) {
        if (fullIt == full.end() || *rootIt != *fullIt) {
            throw SceneError(who, pointer, "asset path \"" + path + "\" leaves assets/");
        }
    }
    if (!regular && !fs::is_regular_file(full, ec)) {
        throw SceneError(who, pointer, "no asset file \"" + path + "\"");
    }
    return full;
}

namespace {

// Files nest at most this deep (objects in lists in objects ...): deeper text is
// refused before it is parsed, so nothing that walks the values runs out of stack.
constexpr size_t MAX_JSON_DEPTH = 200;

// Follows a parse as far as it gets and remembers the JSON pointer of the value
// it was in when the text broke off, so that a truncated scene names the object
// that is cut short ("/objects/3/components") and not only a line and column.
class PointerTracker : public nlohmann::json_sax<Json> {
public:
    std::string pointerAtError;
    size_t byteAtError = 0;
    std::string messageAtError;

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
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) override {
        // A number out of range is reported after it is read: point at its start instead.
        byteAtError = e.id == 406 && position >= token.size() ? position - token.size() + 1 : position;
        // The library's text without its "[json.exception...] parse error at line 1, column 2: " prefix.
        messageAtError = e.what();
        size_t cut = messageAtError.find("] ");
        if (cut != std::string::npos) messageAtError = messageAtError.substr(cut + 2);
        cut = messageAtError.find(": ", messageAtError.find("parse error"));
        if (messageAtError.rfind("parse error", 0) == 0 && cut != std::string::npos) {
            messageAtError = messageAtError.substr(cut + 2);
        }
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

// The offset of the bracket that opens a value deeper than MAX_JSON_DEPTH, or npos.
size_t TooDeepAt(const std::string& text) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_JSON_DEPTH) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string::npos;
}

std::string LineAndColumn(const std::string& text, size_t end) {
    size_t line = 1, col = 1;
    end = std::min(end, text.size());
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

}  // namespace

Json ParseJsonText(const std::string& text, const std::string& shownPath) {
    const size_t deep = TooDeepAt(text);
    if (deep != std::string::npos) {
        // The pointer of the value that holds the too-deep one: the text up to it, cut short.
        PointerTracker tracker;
        Json::sax_parse(text.substr(0, deep), &tracker);
        throw SceneError(shownPath, tracker.pointerAtError,
                         "values nest more than " + std::to_string(MAX_JSON_DEPTH) + " deep (" +
                             LineAndColumn(text, deep) + ")");
    }
    Json parsed = Json::parse(text, nullptr, false);
    if (!parsed.is_discarded()) return parsed;
    // Broken text, or a number no double holds (1e999): parse again, following
    // the values, to name the place.
    PointerTracker tracker;
    Json::sax_parse(text, &tracker);
    throw SceneError(shownPath, tracker.pointerAtError,
                     "not valid JSON (" + LineAndColumn(text, tracker.byteAtError > 0 ? tracker.byteAtError - 1 : 0) +
                         "): " + tracker.messageAtError);
}

Json Assets::ParseJsonFile(const fs::path& full, const std::string& shownPath) {
    std::ifstream in(full, std::ios::binary | std::ios::ate);
    if (!in) throw SceneError(shownPath, "", "cannot open the file");
    std::string text(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        throw SceneError(shownPath, "", "cannot read the file");
    }
    return ParseJsonText(text, shownPath);
}

void RequireKnownKeys(const Json& j, std::initializer_list<const char*> allowed, const std::string& file,
                      const std::string& pointer) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* a : allowed) known = known || it.key() == a;
        if (!known) throw SceneError(file, pointer + "/" + it.key(), "unknown key \"" + it.key() + "\"");
    }
}

namespace {
std::string ShortNumber(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
}
}  // namespace

double AssetNumber(const Json& j, const std::string& file, const std::string& pointer, double min, double max,
                   const char* what) {
    if (!j.is_number()) throw SceneError(file, pointer, std::string("expected ") + what + ", found " + JsonTypeName(j));
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max() || d < min || d > max) {
        throw SceneError(file, pointer, std::string("expected ") + what + " from " + ShortNumber(min) + " to " +
                                            ShortNumber(max) + ", found " + j.dump());
    }
    return d;
}

void RequireAtMost(size_t count, size_t most, const std::string& file, const std::string& pointer,
                   const char* what) {
    if (count > most) {
        throw SceneError(file, pointer, "at most " + std::to_string(most) + " " + what + " in one file, found " +
                                            std::to_string(count));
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
