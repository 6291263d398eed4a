/*
 * Turns tags into keys of the save store and gives each read a default in place of a failure. The
 * getters go through LoadOr and the setters write straight to the store, both with the key that
 * Key builds. OnCreate claims the single instance, fills in missing numbers, and only then lets
 * the start options replace the level to resume. The store is looked up at each call; without one,
 * reads give their defaults and writes do nothing.
 */
#include "game/core/save_controller.h"

#include <exception>
#include <map>

#include "platform/app/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/log.h"
#include "platform/services/save_store.h"

namespace game {

BLASTLINE_COMPONENT(SaveController);

namespace {
// Runs a load; any failure (no entry, another type, a broken value) yields `fallback`.
template <class V, class F>
V LoadOr(platform::SaveStore* store, const std::string& key, V fallback, F load) {
    // The missing store and the missing entry are handled here, so the loaders can take a store
    // reference and need no checks of their own.
    if (!store || !store->HasKey(key)) return fallback;
    try {
        return load(*store);
    } catch (const std::exception&) {
        return fallback;
    }
}
}  // namespace

void SaveController::OnCreate() {
    // A later copy must stop here, or it would apply the start options again and overwrite the
    // player's progress.
    if (!instance_.Claim(*this)) return;
    if (!Store()) platform::Log::Error("SaveController: no save store; progress will not be kept");
    // The test is on the value -1, so an unreadable coin entry is reset as well.
    if (getInt(CoinTag) == -1) setInt(0, CoinTag);
    if (getInt(LevelTag) == -1) setInt(0, LevelTag);
    // Started with --level N, or --scene with a scene of the build: that is the level
    // to resume, so the fade's resume check keeps the player there. A scene outside
    // the build leaves the saved level alone.
    auto* engine = GetWorld().Service<platform::Engine>();
    if (!engine) return;
    // A level number wins over a scene when both are given. It is stored without a check against
    // the build's scene count.
    if (engine->Config().level >= 0) {
        setInt(engine->Config().level, LevelTag);
    } else if (!engine->Config().scene.empty()) {
        auto* scenes = GetWorld().Service<platform::SceneManager>();
        if (scenes && scenes->ActiveBuildIndex() >= 0) setInt(scenes->ActiveBuildIndex(), LevelTag);
    }
}

platform::SaveStore* SaveController::Store() const { return GetWorld().Service<platform::SaveStore>(); }

int SaveController::getInt(const std::string& tag) const {
    const std::string& key = Key(tag);
    return LoadOr<int>(Store(), key, -1, [&](platform::SaveStore& s) { return static_cast<int>(s.GetInt(key)); });
}

float SaveController::getFloat(const std::string& tag) const {
    const std::string& key = Key(tag);
    return LoadOr<float>(Store(), key, -1.0f, [&](platform::SaveStore& s) { return s.GetFloat(key); });
}

bool SaveController::getBool(const std::string& tag) const {
    const std::string& key = Key(tag);
    return LoadOr<bool>(Store(), key, false, [&](platform::SaveStore& s) { return s.GetBool(key); });
}

std::optional<std::string> SaveController::getString(const std::string& tag) const {
    // An empty optional tells a missing entry from a stored empty string.
    const std::string& key = Key(tag);
    return LoadOr<std::optional<std::string>>(Store(), key, std::nullopt,
                                              [&](platform::SaveStore& s) { return s.GetString(key); });
}

std::optional<std::map<int, bool>> SaveController::getDicIntBool(const std::string& tag) const {
    const std::string& key = Key(tag);
    return LoadOr<std::optional<std::map<int, bool>>>(Store(), key, std::nullopt, [&](platform::SaveStore& s) {
        const auto stored = s.GetIntBoolMap(key);
        return std::map<int, bool>(stored.begin(), stored.end());
    });
}

const std::string& SaveController::Key(const std::string& tag) {
    // Callers keep references to the returned keys. Map nodes do not move when other tags are
    // added, so those references stay valid; a container that relocates its elements would break
    // them.
    static std::map<std::string, std::string, std::less<>> keys;
    auto it = keys.find(tag);
    if (it == keys.end()) it = keys.emplace(tag, SaveFileName + SpeceficSign + tag).first;
    return it->second;
}

void SaveController::setInt(int value, const std::string& tag) {
    if (auto* s = Store()) s->SetInt(Key(tag), value);
}

void SaveController::setFloat(float value, const std::string& tag) {
    if (auto* s = Store()) s->SetFloat(Key(tag), value);
}

void SaveController::setBool(bool value, const std::string& tag) {
    if (auto* s = Store()) s->SetBool(Key(tag), value);
}

void SaveController::setString(const std::string& value, const std::string& tag) {
    if (auto* s = Store()) s->SetString(Key(tag), value);
}

void SaveController::setDicIntBool(const std::map<int, bool>& value, const std::string& tag) {
    if (auto* s = Store()) {
        // The store has its own map type, so the entries are copied over here and copied back in
        // getDicIntBool.
        platform::SaveStore::IntBoolMap m(value.begin(), value.end());
        s->SetIntBoolMap(Key(tag), m);
    }
}

}  // namespace game
