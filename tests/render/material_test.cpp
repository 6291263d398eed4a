/*
 * Checks that mesh renderers share a material asset until one of them asks to write. Material()
 * and Materials() swap an asset in a slot for a private copy, while SharedMaterial() and
 * SharedMaterials() only look, so the tests observe through those. An instance that is not an
 * asset is used as given, even when several renderers hold it. The remaining tests cover writing
 * component fields back to JSON and the errors reported for broken scenes.
 */
#include <ostream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/render/renderer.h"
#include "platform/scene/fields.h"
#include "render_fixture.h"

using namespace platform;
using render_test::Find;
using render_test::LoadFixture;

namespace {

TEST(Materials, WritingOneRendererLeavesTheOthersThatSharedItUnchanged) {
    auto e = LoadFixture("materials");
    ASSERT_TRUE(e);
    auto* a = Find<MeshRenderer>(*e, "A");
    auto* b = Find<MeshRenderer>(*e, "B");
    ASSERT_TRUE(a && b);
    // Held by value, so that a stray write to the shared material cannot change the expected
    // colour as well.
    const Color red = b->SharedMaterial()->color;
    ASSERT_EQ(a->SharedMaterial(), b->SharedMaterial()) << "both start on the one asset";

    std::shared_ptr<Material> own = a->Material();
    own->SetColor(Color::White());
    EXPECT_EQ(a->Material(), own) << "the copy is made once";
    EXPECT_EQ(a->SharedMaterial()->color, Color::White());
    EXPECT_EQ(b->SharedMaterial()->color, red);
    EXPECT_EQ(Assets::Get<Material>("materials/crowd_red.json")->color, red) << "the asset is untouched";

    // The second slot too: the list hands out copies and keeps every name.
    auto list = b->Materials();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->name, "CrowdRed2");
    EXPECT_EQ(list[1]->name, "trim") << "a file without a name is named for its stem";
    // Written through the returned pointer. The other renderer's second slot still refers to the
    // trim asset and would turn black if the list had handed out the asset itself.
    list[1]->color = Color::Black();
    EXPECT_NE(a->SharedMaterials()[1]->color, Color::Black());
}

TEST(Materials, ListWrittenBackKeepsNamesAndOrder) {
    auto e = LoadFixture("materials");
    ASSERT_TRUE(e);
    auto* a = Find<MeshRenderer>(*e, "A");
    auto replacement = std::make_shared<Material>("Gold", Color(1, 0.8f, 0.2f));
    auto list = a->Materials();
    // The reference matters: assigning to m must replace the entry in the list. The renderer sees
    // nothing of it until SetMaterials is called.
    for (auto& m : list) {
        if (m->name.find("Red2") != std::string::npos) m = replacement;
    }
    a->SetMaterials(list);
    const auto back = a->SharedMaterials();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->name, "Gold");
    EXPECT_EQ(back[1]->name, "trim");
    EXPECT_EQ(a->Material(), replacement) << "an instance given is used as it is";
}

TEST(Materials, AnAssetSetLaterIsCopiedAgainOnWrite) {
    auto e = LoadFixture("materials");
    ASSERT_TRUE(e);
    auto* a = Find<MeshRenderer>(*e, "A");
    auto* b = Find<MeshRenderer>(*e, "B");
    // Makes a private copy first, so the slot has already been through one copy when the asset
    // arrives. Setting an asset must make the slot copy again on the next write.
    a->Material()->color = Color::Black();
    const auto asset = Assets::Get<Material>("materials/ground.json");
    a->SetMaterial(asset);
    b->SetMaterial(asset);
    EXPECT_EQ(a->SharedMaterial(), asset);
    a->Material()->color = Color(0, 1, 0);
    EXPECT_EQ(b->SharedMaterial()->color, asset->color);
    EXPECT_EQ(a->Material()->name, "ground");
}

TEST(Materials, DeliberatelySharedInstanceChangesEveryHolder) {
    auto e = LoadFixture("materials");
    ASSERT_TRUE(e);
    auto* a = Find<MeshRenderer>(*e, "A");
    auto* b = Find<MeshRenderer>(*e, "B");
    auto* c = Find<MeshRenderer>(*e, "C");
    // Clone yields an instance separate from the cached asset. Material() therefore returns it
    // without copying, and a write through one holder reaches the other.
    auto figure = Assets::Get<Material>("materials/crowd_red.json")->Clone();
    a->SetSharedMaterial(figure);
    b->SetSharedMaterial(figure);
    a->Material()->SetColor(Color(0.2f, 0.2f, 0.2f));  // a dead figure's colour
    EXPECT_EQ(b->SharedMaterial()->color, Color(0.2f, 0.2f, 0.2f));
    EXPECT_EQ(b->Material(), figure);
    EXPECT_EQ(c->SharedMaterial()->name, "Inline");
    EXPECT_NE(c->SharedMaterial()->color, Color(0.2f, 0.2f, 0.2f));
}

TEST(Materials, FieldsWriteBackAsTheSceneSaidThem) {
    auto e = LoadFixture("materials");
    ASSERT_TRUE(e);
    auto* a = Find<MeshRenderer>(*e, "A");
    Json j = WriteComponentFields(*a);
    EXPECT_EQ(j["mesh"], "capsule");
    // Neither slot has been written to, so each still stands for its asset and is saved as a path
    // rather than as inline values.
    EXPECT_EQ(j["materials"], Json::array({"materials/crowd_red.json", "materials/trim.json"}));
    // A renderer with no material draws with the fallback and gets one on write.
    auto* bare = e->GetWorld().CreateObject("Bare")->AddComponent<MeshRenderer>();
    EXPECT_EQ(bare->SharedMaterial(), Material::Fallback());
    // The fallback is one object shared by renderers without a material, so a write must land in a
    // new copy and leave it unchanged.
    bare->Material()->color = Color::Black();
    EXPECT_NE(Material::Fallback()->color, Color::Black());
}

struct BadScene {
    const char* scene;
    const char* fragment;
};
// GoogleTest finds this overload by argument type and prints the scene name for a parameter
// instead of its raw bytes.
[[maybe_unused]] static void PrintTo(const BadScene& c, std::ostream* os) { *os << c.scene; }

class BrokenMaterialScenes : public ::testing::TestWithParam<BadScene> {};

TEST_P(BrokenMaterialScenes, FailWithFileAndPointer) {
    testsupport::ModuleEngine e(render_test::HeadlessConfig());
    auto err = e.Scenes().LoadPathNow(render_test::FIXTURES + "/scenes/" + GetParam().scene + ".json");
    // Stops here when loading unexpectedly succeeds, since the next line reads the message out of
    // the error.
    ASSERT_TRUE(err.has_value());
    EXPECT_NE(std::string(err->what()).find(GetParam().fragment), std::string::npos) << err->what();
}

// The last case expects a JSON pointer: first object, first component, first material. The other
// two look for a word in the message.
INSTANTIATE_TEST_SUITE_P(Render, BrokenMaterialScenes,
                         ::testing::Values(BadScene{"bad_mesh", "teapot"},
                                           BadScene{"bad_material", "shine"},
                                           BadScene{"missing_material", "/objects/0/components/0/materials/0"}));

}  // namespace
