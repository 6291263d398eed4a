/*
 * Gives the save store raw bytes as its save file and exercises it the way the game would. Each
 * input goes into an emptied scratch folder, a store is opened there, every entry the game lists
 * is read through all the typed getters, and one write follows. All inputs of a process share the
 * folder, so it is emptied before and after each.
 */
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/targets.h"
#include "game/core/save_keys.h"
#include "platform/services/log.h"
#include "platform/services/save_store.h"

namespace fuzz {
namespace fs = std::filesystem;

namespace {

fs::path Folder() {
    // A local static: the log threshold and the folder are set up once, on the first input.
    static const fs::path folder = [] {
        platform::Log::SetQuietBelow(3);
        return ScratchFolder("save");
    }();
    return folder;
}

// Reads one entry as the game does: a failed load is an answer, not a fault.
template <class F>
void Load(F load) {
    // Only SaveLoadError counts as an answer; any other exception leaves SaveInput.
    try {
        load();
    } catch (const platform::SaveLoadError&) {
    }
}

}  // namespace

void SaveInput(const uint8_t* data, size_t size) {
    const fs::path dir = Folder();
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    {
        // The stream closes with this block, so the bytes are written out before the store opens
        // the file.
        std::ofstream out(dir / platform::SaveStore::FILE_NAME, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        platform::SaveStore store(dir);
        for (const game::SaveEntry& entry : game::SaveEntries::ALL) {
            const std::string key = game::SaveKey(entry);
            if (!store.HasKey(key)) continue;
            // Each getter has its own Load, so a failure in one type does not skip the others.
            Load([&] { store.GetInt(key); });
            Load([&] { store.GetFloat(key); });
            Load([&] { store.GetBool(key); });
            Load([&] { store.GetString(key); });
            Load([&] { store.GetIntBoolMap(key); });
        }
        const std::string coin = game::SaveKey(game::SaveEntries::COIN);
        store.SetInt(coin, 1);
        store.GetInt(coin);
    }
    fs::remove_all(dir, ec);
}

}  // namespace fuzz
