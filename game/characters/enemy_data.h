#pragma once
// EnemyData: one kind of enemy, shared by every enemy of that kind; an asset file
// under assets/data/enemies/:
//     {"name": "runner", "MoveSpeed": 3.6, "EndZoneSpeed": 3, "RunAnimationSpeed": 1,
//      "Point": 10, "HP": 1, "Name": "Runner", "EnemyID": 0, "DeadSFX": ["sounds/death.json"]}
// The file is the one home of the kind's numbers: an enemy of the kind runs at
// MoveSpeed, heads for the truck or the cannon at EndZoneSpeed (two thirds of
// MoveSpeed when the file gives none), takes HP hits and pays Point coins; the
// enemy's own scene values do not restate them (--check-build refuses a moveSpeed
// or hp beside a kind). `name` (default: the file's stem) becomes the enemy's
// object name; Name, EnemyID and DeadSFX are carried but not read by the game.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/scene/assets.h"
#include "platform/scene/fields.h"

namespace game {

struct EnemyData {
    std::string name;             // the asset's own name
    float MoveSpeed = 4;          // units per second, running with the crowd
    float EndZoneSpeed = 0;       // units per second toward the truck or the cannon (set by the loader)
    float RunAnimationSpeed = 1;  // playback rate of the run
    int Point = 10;               // coins at death
    int HP = 1;                   // accepted hits that kill it
    std::string Name;
    int EnemyID = 0;
    std::vector<std::shared_ptr<const platform::AudioClip>> DeadSFX;
    std::string assetPath;

    // The speed toward the truck of a figure that runs at `runSpeed` and whose kind
    // names none: two thirds of it.
    static float DefaultEndZoneSpeed(float runSpeed) { return runSpeed * 2.0f / 3.0f; }

    static void Describe(platform::FieldTable<EnemyData>& t);
    static std::shared_ptr<const EnemyData> LoadAsset(const platform::AssetSource& src);
};

}  // namespace game
