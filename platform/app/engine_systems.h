#pragma once
// The engine's systems, in frame order: the one list of them (see engine_systems.cpp).

namespace platform {

class Engine;

// Adds the engine's systems to `engine` in frame order. A game adds its own after them.
void AddEngineSystems(Engine& engine);

}  // namespace platform
