#pragma once
// The bodies of the fuzz programs, shared by the libFuzzer builds (fuzz_scene,
// fuzz_save) and by the test suite, which replays the checked-in inputs of
// fuzz/corpus/ through them under the normal compiler.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzz {

// The bytes as a scene file and as a template used by a scene: each is checked as
// --check-scene does, and one that passes is played for a few frames headless.
void SceneInput(const uint8_t* data, size_t size);

// The bytes as the save file of a data folder: the store is opened and every entry
// the game keeps is read, then written once.
void SaveInput(const uint8_t* data, size_t size);

// The bytes as an animation clip and as an animator controller (naming the game's
// clips): loaded, and a clip that loads is sampled; every pose must be finite.
void ClipInput(const uint8_t* data, size_t size);

// The bytes as a sound recipe: read, and a short one rendered; every sample must be finite.
void RecipeInput(const uint8_t* data, size_t size);

// The bytes as a scripted finger's input script: read, its events in time order.
void InputScriptInput(const uint8_t* data, size_t size);

// A scratch folder of this process under the temp folder ("blastline-fuzz-<name>-<pid>"),
// made empty. Folders of the same name left by processes that are gone (libFuzzer ends
// its workers without running destructors) are removed first.
std::filesystem::path ScratchFolder(const std::string& name);

}  // namespace fuzz
