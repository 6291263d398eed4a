/*
 * Turns an enemy kind's JSON file into shared, read-only data. Describe names the fields and their
 * allowed ranges, and LoadAsset reads through that table, then fills in the end-zone speed and
 * name where needed.
 */
#include "game/characters/enemy_data.h"

#include <nlohmann/json.hpp>

namespace game {

void EnemyData::Describe(platform::FieldTable<EnemyData>& t) {
    t.Field("name", &EnemyData::name)
        .Field("MoveSpeed", &EnemyData::MoveSpeed, platform::Above(0))
        .Field("EndZoneSpeed", &EnemyData::EndZoneSpeed, platform::Above(0))
        .Field("RunAnimationSpeed", &EnemyData::RunAnimationSpeed, platform::AtLeast(0))
        .Field("Point", &EnemyData::Point, platform::AtLeast(0))
        .Field("HP", &EnemyData::HP, platform::AtLeast(1))
        .Field("Name", &EnemyData::Name)
        .Field("EnemyID", &EnemyData::EnemyID, platform::AtLeast(0))
        .Field("DeadSFX", &EnemyData::DeadSFX);
}

std::shared_ptr<const EnemyData> EnemyData::LoadAsset(const platform::AssetSource& src) {
    const platform::Json j = src.ReadJson();
    if (!j.is_object()) src.Fail("", "expected an enemy kind object");
    auto data = std::make_shared<EnemyData>();
    platform::ReadContext ctx(src.path, "", nullptr, nullptr);
    platform::FieldCodec<EnemyData>::Read(j, *data, ctx);
    // Asks the JSON, not the member, whether a speed was given. It must follow Read, because the
    // default is worked out from the loaded MoveSpeed.
    if (!j.contains("EndZoneSpeed")) data->EndZoneSpeed = DefaultEndZoneSpeed(data->MoveSpeed);
    // An unnamed kind takes its file's name: runner.json gives "runner".
    if (data->name.empty()) data->name = std::filesystem::path(src.path).stem().string();
    if (data->HP < 1) src.Fail("/HP", "an enemy kind needs at least 1 hit point");
    data->assetPath = src.path;
    return data;
}

}  // namespace game
