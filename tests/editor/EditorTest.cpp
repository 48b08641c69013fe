// The level editor scene: the building area placed on a detected plane, blocks chosen in the
// palette and put down, dragged, turned and removed by touch, and the palette's look.
#include "EditorFixture.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"

namespace wreckroom::testing {
namespace {

TEST_F(EditorInRoom, TheAreaIsPlacedOnceOnTheFirstTouchThatHitsAPlaneAtTheSnappedHit) {
  pressAt(centre());  // no plane yet: nothing happens
  release();
  EXPECT_FALSE(areaPlacer().isAlreadyPlaced);

  findPlane();
  pressAt(centre());
  release();
  ASSERT_TRUE(areaPlacer().isAlreadyPlaced);
  // The area (which keeps its world pose) now stands where the screen centre meets the floor,
  // within the grid's rounding of half a unit per axis (1 unit is 1 cm).
  expectNear(roomPoint(named("BuildingArea").transform().position()), aimPoint(), 0.009f, "area");

  const engine::Vec3 placedAt = origin().transform().position();
  lookAt({0.3f, 0, 0.6f});
  step();
  pressAt(centre());
  release();
  expectNear(origin().transform().position(), placedAt, 1e-4f, "the area is never placed again");
}

TEST_F(EditorInRoom, ABlockIsCreatedAtTheTouchedGridPointThenDraggedUntilAnotherIsChosen) {
  placeArea();
  tap("wall");
  EXPECT_TRUE(placing().placingNew);
  auto& button = on<ui::Image>("wall");
  EXPECT_EQ(button.sprite, "frame");
  EXPECT_EQ(button.rect.width, 70);

  // A touch on the palette creates nothing.
  const engine::Vec2 onPalette = ui::tapPoint(on<ui::Image>("Palette")) + engine::Vec2{-400, 0};
  pressAt(onPalette);
  release();
  EXPECT_EQ(blocks().children().size(), 0u);

  pressAt(screenPointOf({10.3f, 0, 5.2f}));
  engine::SceneObject& wall = placing().placedObject.get();
  EXPECT_EQ(wall.name(), "Wall_1");
  EXPECT_EQ(wall.parent(), &blocks());
  expectNear(wall.transform().position(), {10, 0, 5}, 1e-4f, "created");
  EXPECT_EQ(wall.transform().rotation().eulerAngles().y, 0.0f);
  EXPECT_FALSE(placing().placingNew);
  EXPECT_EQ(button.sprite, "rounded");
  EXPECT_EQ(button.rect.width, 50);
  EXPECT_EQ(wall.getComponentInChildren<render::MeshRenderer>()->material, placing().MatSelection);

  // Holding and moving the finger drags it; a later touch moves it, never makes a second one.
  rt.input().movePointer(screenPointOf({-7.6f, 0, 2.5f}));
  step();
  expectNear(wall.transform().position(), {-8, 0, 2}, 1e-4f, "dragged (-7.6 and the half 2.5 rounded)");
  release();
  touch({4, 0, -12.4f});
  expectNear(wall.transform().position(), {4, 0, -12}, 1e-4f, "moved");
  EXPECT_EQ(blocks().children().size(), 1u);
  step();  // the removals of the placing happen at the end of the step
  EXPECT_EQ(wall.getComponentInChildren<physics::Rigidbody>(true), nullptr) << "placed blocks have no body";

  // Choosing again gives the old block its normal look; the next touch makes a new one.
  engine::SceneObject& corner = put("wall_L", {-20, 0, -10});
  EXPECT_NE(&corner, &wall);
  EXPECT_EQ(wall.getComponentInChildren<render::MeshRenderer>()->material, placing().MatNormal);
  expectNear(wall.transform().position(), {4, 0, -12}, 1e-4f, "the first stays");
}

TEST_F(EditorInRoom, TurningAndRemovingActOnTheSelectedBlockOnly) {
  placeArea();
  placing().RotatePlaced(90);  // nothing selected: nothing happens
  placing().RemoveSelect();
  engine::SceneObject& wall = put("wall", {0, 0, 0});
  const engine::Quat start = wall.transform().rotation();
  tap("BTN_Rotate");
  EXPECT_NEAR(wall.transform().rotation().eulerAngles().y, 90, 1e-3);
  for (int i = 0; i < 3; ++i) placing().RotatePlaced(90);
  const engine::Quat end = wall.transform().rotation();
  EXPECT_NEAR(std::abs(end.x * start.x + end.y * start.y + end.z * start.z + end.w * start.w), 1.0f, 1e-5f)
      << "four quarter turns bring it back to its first heading";
  tap("BTN_Remove");
  EXPECT_FALSE(placing().placedObject);
  EXPECT_EQ(blocks().children().size(), 0u);
  touch({5, 0, 5});  // nothing to drag
  EXPECT_EQ(blocks().children().size(), 0u);
}

TEST_F(EditorInRoom, CategoryTabsShowOnePanelAndHighlightOnlyTheFirstTwoTabs) {
  struct Case {
    int category;
    const char* shownPanel;  // none for a value outside 1-4
    float blocksTabWidth, decoTabWidth;
  } cases[] = {{1, "CatBlocks", 150, 125}, {2, "CatDeco", 125, 150}, {3, "CatBomb", 125, 125},
               {4, "CatMisc", 125, 125},   {0, nullptr, 125, 125},   {5, nullptr, 125, 125}};
  const auto font = [this](const char* tab) { return named(tab).getComponentInChildren<ui::Text>()->font; };
  for (const Case& c : cases) {
    palette().switchCategory(c.category);
    for (const char* panel : {"CatBlocks", "CatDeco", "CatBomb", "CatMisc"})
      EXPECT_EQ(shown(panel), c.shownPanel && std::string(panel) == c.shownPanel) << c.category << " " << panel;
    EXPECT_EQ(on<ui::Button>("BTN_CatBlocks").rect.width, c.blocksTabWidth) << c.category;
    EXPECT_EQ(on<ui::Button>("BTN_CatDeco").rect.width, c.decoTabWidth) << c.category;
    EXPECT_EQ(on<ui::Button>("BTN_CatDeco").rect.height, 30) << c.category;
    EXPECT_EQ(font("BTN_CatBlocks"), c.blocksTabWidth == 150 ? EditorUI::kBoldFont : EditorUI::kNormalFont);
    EXPECT_EQ(font("BTN_CatDeco"), c.decoTabWidth == 150 ? EditorUI::kBoldFont : EditorUI::kNormalFont);
  }
}

TEST_F(EditorInRoom, TheLastChosenButtonAloneIsResetAndThePublishPanelToggles) {
  placeArea();
  palette().switchCategory(1);
  tap("wall");
  tap("wall_L");
  EXPECT_EQ(on<ui::Image>("wall").rect.width, 70);
  EXPECT_EQ(on<ui::Image>("wall_L").rect.width, 70);
  touch({0, 0, 0});
  EXPECT_EQ(on<ui::Image>("wall").rect.width, 70) << "chosen before, never reset";
  EXPECT_EQ(on<ui::Image>("wall_L").rect.width, 50);
  EXPECT_EQ(rt.log().count("Changing Image"), 2u);

  EXPECT_FALSE(shown("PublishPanel"));
  tap("BTN_Publish");
  EXPECT_TRUE(shown("PublishPanel"));
  tap("BTN_ClosePublish");
  EXPECT_FALSE(shown("PublishPanel"));
}

}  // namespace
}  // namespace wreckroom::testing
