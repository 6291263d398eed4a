#include <gtest/gtest.h>

#include "animation/animation_fixture.h"
#include "platform/animation/figure_renderer.h"

using namespace platform;
using animtest::AnimationTest;

TEST_F(AnimationTest, OneMaterialColoursTheWholeFigure) {
    auto f = MakeFigure("enemy");
    auto* figure = f.model->GetComponent<FigureRenderer>();
    ASSERT_NE(figure, nullptr);
    ASSERT_GE(figure->parts.size(), 15u);
    for (auto& p : figure->parts) ASSERT_TRUE(p) << "a part path of rigs/enemy.json names no MeshRenderer";

    // A dead colour written once reaches every part, and no other figure.
    auto other = MakeFigure("enemy", {3, 0, 0});
    figure->Material()->SetColor(Color(0.2f, 0.2f, 0.2f));
    for (auto& p : figure->parts) EXPECT_EQ(p->DrawMaterial(0).color, Color(0.2f, 0.2f, 0.2f));
    auto* otherFigure = other.model->GetComponent<FigureRenderer>();
    EXPECT_NE(otherFigure->parts.front()->DrawMaterial(0).color, Color(0.2f, 0.2f, 0.2f));

    // A material put in later is handed to the parts by the next animation pass, named as it was.
    auto gold = std::make_shared<Material>("Gold", Color(1, 0.8f, 0.1f));
    figure->SetMaterial(gold);
    Frames(1);
    for (auto& p : figure->parts) {
        EXPECT_EQ(p->DrawMaterial(0).color, Color(1, 0.8f, 0.1f));
        EXPECT_EQ(p->DrawMaterial(0).name, "Gold");
    }
    figure->Material()->SetColor(Color(1, 1, 1));
    EXPECT_EQ(figure->parts.back()->DrawMaterial(0).color, Color(1, 1, 1));
}
