#include "platform/audio/sound_bake.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/scene/assets.h"

namespace platform::sound_bake {
namespace {

constexpr char MAGIC[8] = {'B', 'L', 'S', 'O', 'U', 'N', 'D', '1'};
// Bytes before the first sample: 8 of magic, 8 of key, 4 of rate, 4 of zero and 8 of count.
constexpr size_t HEADER = 32;
static_assert(std::endian::native == std::endian::little, "baked sounds are stored little-endian");

#ifdef BLASTLINE_SOUND_DIR
const char* const DEFAULT_FOLDER = BLASTLINE_SOUND_DIR;
#else
const char* const DEFAULT_FOLDER = "";
#endif

std::mutex& FolderMutex() {
    static std::mutex m;
    return m;
}
// An installed game reads the sounds baked with it; a build tree its own.
std::filesystem::path DefaultFolder() {
    const std::filesystem::path installed = Assets::InstalledData();
    return installed.empty() ? std::filesystem::path(DEFAULT_FOLDER) : installed / "sounds";
}

// Worked out on first use, then kept. Hold FolderMutex() while using the reference.
std::filesystem::path& FolderSetting() {
    static std::filesystem::path folder = DefaultFolder();
    return folder;
}

}  // namespace

std::filesystem::path Folder() {
    std::lock_guard<std::mutex> lock(FolderMutex());
    // Returned by value, so the caller's copy outlives the lock.
    return FolderSetting();
}

void SetFolder(const std::filesystem::path& folder) {
    std::lock_guard<std::mutex> lock(FolderMutex());
    FolderSetting() = folder;
}

uint64_t Key(std::string_view recipeText) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the version, then the text
    auto mix = [&](unsigned char b) { h = (h ^ b) * 1099511628211ull; };
    // Raising the version changes every key, so files baked by an older synthesiser are no longer
    // found.
    for (int i = 0; i < 4; ++i) mix(static_cast<unsigned char>(SYNTH_VERSION >> (8 * i)));
    for (char c : recipeText) mix(static_cast<unsigned char>(c));
    return h;
}

std::filesystem::path FileFor(const std::filesystem::path& folder, const std::string& recipePath,
                              std::string_view recipeText) {
    // Sixteen hex digits and the closing zero.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Key(recipeText)));
    return folder / (std::filesystem::path(recipePath).stem().string() + "-" + hex + ".pcm");
}

std::optional<Samples> Read(const std::filesystem::path& file, uint64_t key) {
    // Read through a buffer of a quarter megabyte: the web build's stream library
    // otherwise reads 4 KB at a time, two calls of the file system each, and under
    // node every call goes out to JavaScript (1,500 of them for the game's sounds).
    std::ifstream in;
    in.rdbuf()->pubsetbuf(nullptr, 1 << 18);
    in.open(file, std::ios::binary);
    if (!in) return std::nullopt;
    char header[HEADER];
    if (!in.read(header, HEADER) || std::memcmp(header, MAGIC, sizeof MAGIC) != 0) return std::nullopt;
    uint64_t storedKey = 0, count = 0;
    uint32_t rate = 0;
    std::memcpy(&storedKey, header + 8, 8);
    std::memcpy(&rate, header + 16, 4);
    std::memcpy(&count, header + 24, 8);
    if (storedKey != key || rate == 0 || rate > 192000 || count == 0) return std::nullopt;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size != HEADER + count * sizeof(float)) return std::nullopt;
    Samples s;
    s.sampleRate = static_cast<int>(rate);
    // Read a block at a time and appended, so the samples are written once (a resize
    // would write megabytes of zeros first, just to be overwritten).
    s.samples.reserve(count);
    constexpr size_t BLOCK = 4096;
    float block[BLOCK];
    for (uint64_t left = count; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, BLOCK));
        if (!in.read(reinterpret_cast<char*>(block), static_cast<std::streamsize>(n * sizeof(float)))) return std::nullopt;
        s.samples.insert(s.samples.end(), block, block + n);
        left -= n;
    }
    return s;
}

bool Write(const std::filesystem::path& file, uint64_t key, int sampleRate, const std::vector<float>& samples) {
    // Zeroed first, so the unused bytes 20 to 23 are the same in every file.
    char header[HEADER] = {};
    std::memcpy(header, MAGIC, sizeof MAGIC);
    const auto rate = static_cast<uint32_t>(sampleRate);
    const uint64_t count = samples.size();
    std::memcpy(header + 8, &key, 8);
    std::memcpy(header + 16, &rate, 4);
    std::memcpy(header + 24, &count, 8);
    // Written aside and renamed, so that a reader never sees half a file.
    const auto part = std::filesystem::path(file.string() + ".part");
    {
        // The stream has its own block so that it is closed before the rename.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(header, HEADER);
        out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(count * sizeof(float)));
        if (!out) return false;
    }
    std::error_code ec;
    // The temporary file lies beside the target, so the rename stays within one folder.
    std::filesystem::rename(part, file, ec);
    return !ec;
}

}  // namespace platform::sound_bake
