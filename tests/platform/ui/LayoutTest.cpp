/*
 * Checks where elements are placed and which of them a tap reaches, by comparing numbers without
 * drawing anything. A scene is built from JSON text in the fixture's runtime, then its rectangles,
 * world positions and tap points are compared with values worked out by hand. Three spaces are in
 * play: canvas units, screen pixels and world units, with y pointing up in each. Anchors, sizes
 * and the screen can be changed and read back at once, whereas the grid positions and clicks are
 * checked only after rt.step().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneData.h"
#include "platform/render/Render.h"
#include "platform/ui/Ui.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using ui::Rect;

// The event system is installed here because the tap tests fetch it from the runtime. Tests that
// leave the screen alone rely on its default size, which the box element test takes to be 1080 x
// 2340.
class Layout : public ::testing::Test {
 protected:
  Layout() {
    render::registerComponents();
    ui::registerComponents();
    rt.installSystem<ui::EventSystem>();
  }
  engine::Runtime rt{engine::RuntimeOptions{}};

  // Takes the text of a single object and adds the brackets, since scene data is a list. at(0)
  // throws if nothing was built.
  engine::SceneObject& build(const char* json) {
    return *rt.sceneData().buildFromText("[" + std::string(json) + "]", nullptr, "layout test").at(0);
  }
  // Neither lookup is checked, so the path must lead to an object that has the component. Children
  // are named through their parents, as in "Canvas/Panel/E".
  template <class T>
  T& on(const char* name) {
    return *rt.find(name)->getComponent<T>();
  }
};

void expectRect(Rect actual, Rect expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
  EXPECT_NEAR(actual.width, expected.width, 1e-3f);
  EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

// The panel spans x 100 to 500 and y 200 to 500. An element's size is the anchors' span of the
// parent plus sizeDelta, and its pivot is put at the matching point between the anchors plus
// anchoredPosition. For the top strip that is a width of 400 + 0, a height of 0 + 50 and a top
// edge at 500 - 5, so y is 445.
TEST_F(Layout, AnchorsPivotAndSizePlaceAnElementInItsParent) {
  build(R"({"name": "Canvas", "components": [{"type": "Canvas", "uiScaleMode": "ConstantPixelSize"}],
            "children": [{"name": "Panel", "components": [{"type": "RectTransform", "rect": [100, 200, 400, 300]}],
                          "children": [{"name": "E", "components": [{"type": "Image"}]}]}]})");
  auto& e = on<ui::Image>("Canvas/Panel/E");
  const struct {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot;
    Rect rect;      // anchoredPosition, sizeDelta
    Rect expected;  // in the canvas
  } cases[] = {
      {"rect in the parent's", {0, 0}, {0, 0}, {0, 0}, {10, 20, 50, 60}, {110, 220, 50, 60}},
      {"centred, pivot centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0, 40, 20}, {280, 340, 40, 20}},
      {"centred, pivot top-left", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {-10, 30, 40, 20}, {290, 360, 40, 20}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0, -20, -40}, {110, 220, 380, 260}},
      {"top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, -5, 0, 50}, {100, 445, 400, 50}},
      {"right edge, pivot right", {1, 0}, {1, 1}, {1, 0.5f}, {0, 0, 30, 0}, {470, 200, 30, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e.anchorMin = c.anchorMin;
    e.anchorMax = c.anchorMax;
    e.pivot = c.pivot;
    e.rect = c.rect;
    // One canvas unit is one pixel with ConstantPixelSize, so the canvas and screen rectangles
    // agree.
    expectRect(e.canvasRect(), c.expected);
    expectRect(e.screenRect(), c.expected);
    // The world position is that of the pivot, not of a corner or the centre.
    const Vec3 p = e.worldPosition();
    EXPECT_NEAR(p.x, c.expected.x + c.pivot.x * c.expected.width, 1e-3f);
    EXPECT_NEAR(p.y, c.expected.y + c.pivot.y * c.expected.height, 1e-3f);
  }
}

// The detection is in fractions of a 1755 x 2340 picture centred on the screen, and its y is the
// top edge. For {0.3, 0.7, 0.2, 0.1} the anchored position is (-351, 468) and the size 351 x 234,
// so the pivot is at (189, 1638) and the centre at (364.5, 1521).
TEST_F(Layout, TheBoxElementsCornerAndCentreFollowFromTheDetectionOnAPixelCanvas) {
  // Anchored at the centre of a canvas covering a 1080 x 2340 screen in pixels, pivot top-left.
  build(R"({"name": "Canvas", "components": [{"type": "Canvas", "uiScaleMode": "ConstantPixelSize"}],
            "children": [{"name": "Box", "components": [{"type": "Text", "anchorMin": [0.5, 0.5],
                          "anchorMax": [0.5, 0.5], "pivot": [0, 1]}]}]})");
  auto& box = on<ui::Text>("Canvas/Box");
  // The picture is wider than the screen and hangs over equally on both sides, which is why
  // offsets are taken from the middle and not from the left edge.
  const float W = 1080, H = 2340, sx = 1755, sy = 2340;
  for (const Rect detection : {Rect{0.3f, 0.7f, 0.2f, 0.1f}, Rect{0, 1, 1, 1}, Rect{0.61f, 0.25f, 0.05f, 0.08f}}) {
    box.setAnchoredPosition({sx * detection.x - sx * 0.5f, sy * detection.y - sy * 0.5f});
    box.setSizeDelta({sx * detection.width, sy * detection.height});
    const Vec3 p = box.worldPosition();
    const Vec2 s = box.size();
    // The pivot is the top-left corner, so the centre lies to the right of it and below.
    const Vec2 centre{p.x + s.x * 0.5f, p.y - s.y * 0.5f};
    EXPECT_NEAR(centre.x, W / 2 + sx * (detection.x - 0.5f) + sx * detection.width / 2, 1e-2f);
    EXPECT_NEAR(centre.y, H / 2 + sy * (detection.y - 0.5f) - sy * detection.height / 2, 1e-2f);
    EXPECT_NEAR(box.screenRect().center().x, centre.x, 1e-2f) << "the drawn rectangle is centred there too";
    EXPECT_NEAR(box.screenRect().center().y, centre.y, 1e-2f);
  }
}

// The scale follows the width here: 540 / 1080 = 0.5, where the height would give about 0.61. The
// canvas is then 1170 / 0.5 = 2340 units high, and the 100-unit strip at its top covers pixels
// 1120 to 1170.
TEST_F(Layout, AScaledCanvasScalesRectanglesAndTapsHitWhatIsDrawn) {
  rt.screen().width = 540;
  rt.screen().height = 1170;
  build(R"({"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1080, 1920]}],
            "children": [{"name": "Button", "components": [{"type": "Button", "rect": [100, 200, 300, 100]}],
                          "children": [{"name": "Label", "components": [{"type": "Text", "anchorMax": [1, 1]}]}]},
                         {"name": "Top", "components": [{"type": "Image", "anchorMin": [0, 1], "anchorMax": [1, 1],
                                                         "pivot": [0, 1], "rect": [0, 0, 0, 100]}]}]})");
  EXPECT_FLOAT_EQ(on<ui::Canvas>("Canvas").scaleFactor(), 0.5f);
  expectRect(on<ui::Button>("Canvas/Button").screenRect(), {50, 100, 150, 50});
  expectRect(on<ui::Text>("Canvas/Button/Label").screenRect(), {50, 100, 150, 50});
  expectRect(on<ui::Image>("Canvas/Top").screenRect(), {0, 1120, 540, 50});  // anchored to the top
  auto& events = rt.system<ui::EventSystem>();
  // The label covers the whole button, yet the tap finds the button beneath it. The second point
  // is 10 pixels past the button's right edge at 200.
  EXPECT_EQ(events.elementAt({60, 110}), &on<ui::Button>("Canvas/Button"));
  EXPECT_EQ(events.elementAt({210, 110}), nullptr);
  EXPECT_EQ(ui::tapPoint(on<ui::Button>("Canvas/Button")), (Vec2{125, 125}));
}

// The screen matches the canvas at a scale of 1. Cells run rightwards and then down from the
// padded top-left corner: B starts at 110 + 300 + 20 = 430, and C's row at 890 - 30 - 200 = 660.
// The inactive child takes up no cell, otherwise B would begin the second row.
TEST_F(Layout, AGridLaysItsActiveChildrenOutInRowsFromItsTopLeftCorner) {
  rt.screen().width = 1080;
  rt.screen().height = 1920;
  build(R"({"name": "Canvas", "components": [{"type": "Canvas"}],
            "children": [{"name": "Grid", "components": [{"type": "GridLayoutGroup", "rect": [100, 200, 700, 900],
                            "cellSize": [300, 200], "spacing": [20, 30], "padding": 10, "constraintCount": 2}],
                          "children": [{"name": "A", "components": [{"type": "Image"}, {"type": "Button"}]},
                                       {"name": "Hidden", "active": false, "components": [{"type": "Image"}]},
                                       {"name": "B", "components": [{"type": "Image"}]},
                                       {"name": "C", "components": [{"type": "Image"}]}]}]})");
  // The grid places its children during a step, so their rectangles are read only afterwards.
  rt.step(0.02f);
  // The grid's top-left corner is at (100, 1100).
  expectRect(on<ui::Image>("Canvas/Grid/A").canvasRect(), {110, 890, 300, 200});
  // Both components on the same object receive the cell's rectangle.
  expectRect(on<ui::Button>("Canvas/Grid/A").canvasRect(), {110, 890, 300, 200});
  expectRect(on<ui::Image>("Canvas/Grid/B").canvasRect(), {430, 890, 300, 200});
  expectRect(on<ui::Image>("Canvas/Grid/C").canvasRect(), {110, 660, 300, 200});
}

// What counts is the drawing order of the hierarchy and not the order of creation: the late button
// belongs to the first sibling, so the cover, a later sibling, lies over it.
TEST_F(Layout, ATapGoesToTheElementDrawnOnTopEvenWhenItWasMadeBeforeTheOnesBelowIt) {
  rt.screen().width = 1080;
  rt.screen().height = 1920;
  build(R"({"name": "Canvas", "components": [{"type": "Canvas"}],
            "children": [{"name": "Sheet", "components": [{"type": "RectTransform", "anchorMax": [1, 1]}]},
                         {"name": "Cover", "components": [{"type": "Image", "anchorMax": [1, 1]}]}]})");
  // Made later, as a menu's buttons are, under the sheet that the cover lies over.
  engine::SceneObject& late = rt.createObject("Late", rt.find("Canvas/Sheet"));
  late.addComponent<ui::Button>().rect = {100, 100, 200, 100};
  auto& events = rt.system<ui::EventSystem>();
  EXPECT_EQ(events.elementAt({150, 150}), &on<ui::Image>("Canvas/Cover"));
  // With the cover inactive the same point falls through to the button.
  rt.find("Canvas/Cover")->setActive(false);
  EXPECT_EQ(events.elementAt({150, 150}), late.getComponent<ui::Button>());
}

// Halfway means the geometric mean of the two ratios. For 975 x 450 these are 0.9028 and 0.1923,
// and the root of their product is 0.41667, where a plain average would give about 0.55. Swapping
// width and height leaves the product, and so the scale, unchanged.
TEST_F(Layout, MatchingWidthAndHeightHalfwayKeepsThePortraitReferenceAsLargeInLandscape) {
  build(R"({"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1080, 2340],
                                              "matchWidthOrHeight": 0.5}]})");
  const auto& canvas = on<ui::Canvas>("Canvas");
  struct Shape {
    int width, height;
    float scale;
    Rect units;
  };
  for (const Shape& s : {Shape{1080, 2340, 1.0f, {0, 0, 1080, 2340}}, Shape{2340, 1080, 1.0f, {0, 0, 2340, 1080}},
                         Shape{975, 450, 0.41667f, {0, 0, 2340, 1080}}, Shape{450, 975, 0.41667f, {0, 0, 1080, 2340}}}) {
    // The canvas is not rebuilt between cases; its scale and rectangle must follow the screen as
    // soon as it changes.
    rt.screen().width = s.width;
    rt.screen().height = s.height;
    EXPECT_NEAR(canvas.scaleFactor(), s.scale, 1e-4f) << s.width << " x " << s.height;
    const Rect r = canvas.rect();
    EXPECT_NEAR(r.width, s.units.width, 0.5f) << s.width << " x " << s.height;
    EXPECT_NEAR(r.height, s.units.height, 0.5f) << s.width << " x " << s.height;
  }
  on<ui::Canvas>("Canvas").matchWidthOrHeight = 1;  // by the height alone
  rt.screen().width = 2340;
  rt.screen().height = 1080;
  EXPECT_NEAR(canvas.scaleFactor(), 1080.0f / 2340.0f, 1e-5f);
}

// Columns come from the width instead of a fixed count. The third, C, starts at 10 + 2 x 320 =
// 650, and D wraps to the second row at 500 - 10 - 200 - 230 = 60.
TEST_F(Layout, AFlexibleGridFillsRowsAsWideAsItIsAndCountsTheRowsItHolds) {
  rt.screen().width = 1080;
  rt.screen().height = 1920;
  build(R"({"name": "Canvas", "components": [{"type": "Canvas"}],
            "children": [{"name": "Grid", "components": [{"type": "GridLayoutGroup", "rect": [0, 0, 1000, 500],
                            "cellSize": [300, 200], "spacing": [20, 30], "padding": 10, "constraint": "Flexible"}],
                          "children": [{"name": "A", "components": [{"type": "Image"}]},
                                       {"name": "B", "components": [{"type": "Image"}]},
                                       {"name": "C", "components": [{"type": "Image"}]},
                                       {"name": "D", "components": [{"type": "Image"}]}]}]})");
  auto& grid = on<ui::GridLayoutGroup>("Canvas/Grid");
  EXPECT_EQ(grid.columns(), 3);  // 10 + 3 x 300 + 2 x 20 + 10 = 960 <= 1000 < 1280
  // A third row would need 680 units.
  EXPECT_EQ(grid.rowsThatFit(), 2);  // 10 + 2 x 200 + 30 + 10 = 450 <= 500
  rt.step(0.02f);
  expectRect(on<ui::Image>("Canvas/Grid/C").canvasRect(), {650, 290, 300, 200});
  expectRect(on<ui::Image>("Canvas/Grid/D").canvasRect(), {10, 60, 300, 200});
  grid.rect.width = 200;  // narrower than one cell: still one a row
  EXPECT_EQ(grid.columns(), 1);
}

// The button's pivot is the canvas's top-right corner, 150 units right of the centre and 100 up.
// At a tenth of a unit each, and with right turned to world -Z, that is z = 30 - 15 and y = 20 +
// 10.
TEST_F(Layout, AWorldCanvasIsAPlaneInTheSceneThatRaysFind) {
  build(R"({"name": "Placement", "position": [10, 20, 30], "rotation": {"euler": [0, 90, 0]},
            "scale": [0.1, 0.1, 0.1],
            "components": [{"type": "Canvas", "renderMode": "WorldSpace", "size": [300, 200]}],
            "children": [{"name": "Lock", "components": [{"type": "Button", "anchorMin": [1, 1], "anchorMax": [1, 1],
                          "pivot": [1, 1], "rect": [0, 0, 60, 40]}]}]})");
  const auto& canvas = on<ui::Canvas>("Placement");
  // The canvas centre at the object's origin; canvas x along the object's +X (world -Z after the
  // turn), y up, a tenth of a world unit per canvas unit.
  const render::Matrix4x4 m = canvas.canvasToWorld();
  const Vec3 centre = m.multiplyPoint3x4({150, 100, 0}), right = m.multiplyPoint3x4({250, 100, 0});
  EXPECT_NEAR(centre.x, 10, 1e-4f);
  EXPECT_NEAR(centre.y, 20, 1e-4f);
  EXPECT_NEAR(centre.z, 30, 1e-4f);
  EXPECT_NEAR(right.z, 20, 1e-4f);
  const Vec3 corner = on<ui::Button>("Placement/Lock").worldPosition();
  EXPECT_NEAR(corner.y, 30, 1e-4f) << "the top-right corner, 100 canvas units up";
  EXPECT_NEAR(corner.z, 15, 1e-4f);

  const Vec3 eye{-50, 30, 10};
  // The target is made from a known canvas point, so the ray towards it has to give back the same
  // (280, 180).
  const Vec3 target = m.multiplyPoint3x4({280, 180, 0});
  const auto hit = canvas.canvasPointAt({eye, (target - eye).normalized()});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->x, 280, 1e-2f);
  EXPECT_NEAR(hit->y, 180, 1e-2f);
  // The line still crosses the plane, but behind the eye, which must not count as a hit.
  EXPECT_FALSE(canvas.canvasPointAt({eye, (eye - target).normalized()})) << "pointing away";
  EXPECT_FALSE(canvas.canvasPointAt({eye, {0, 0, 1}})) << "along the plane";
  // Its canvas rectangle, taken as screen pixels, would hold this point.
  EXPECT_EQ(rt.system<ui::EventSystem>().elementAt({260, 180}), nullptr) << "no camera shows the canvas";
  // Without a camera the button has no place on the screen, so asking for its tap point is an
  // error and not a made-up position.
  EXPECT_THROW(ui::tapPoint(on<ui::Button>("Placement/Lock")), engine::EngineError);
}

// Three canvases compete for each tap: a near one with a gap between its buttons, a far one
// filling that gap, and an overlay that starts inactive so that the world canvases can be tested
// first.
TEST_F(Layout, ATapReachesAWorldCanvasThroughItsCameraUnlessAScreenCanvasLiesOverThatPoint) {
  rt.screen().width = 1080;
  rt.screen().height = 2340;
  build(R"({"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": 60}]})");
  // A tenth of a world unit per canvas unit, 100 units ahead, facing the camera.
  build(R"({"name": "Near", "position": [0, 0, 100], "scale": [0.1, 0.1, 0.1],
            "components": [{"type": "Canvas", "renderMode": "WorldSpace", "size": [300, 200]}],
            "children": [{"name": "TurnLeft", "components": [{"type": "Button", "rect": [0, 0, 100, 100]}]},
                         {"name": "TurnRight", "components": [{"type": "Button", "rect": [200, 0, 100, 100]}]}]})");
  build(R"({"name": "Far", "position": [0, 0, 300], "rotation": {"euler": [0, 30, 0]},
            "components": [{"type": "Canvas", "renderMode": "WorldSpace", "size": [200, 200]}],
            "children": [{"name": "Wall", "components": [{"type": "Button", "anchorMax": [1, 1]}]}]})");
  build(R"({"name": "Overlay", "active": false, "components": [{"type": "Canvas"}],
            "children": [{"name": "Sheet", "components": [{"type": "Image", "anchorMax": [1, 1]}]}]})");
  auto& events = rt.system<ui::EventSystem>();
  auto& left = on<ui::Button>("Near/TurnLeft");
  auto& right = on<ui::Button>("Near/TurnRight");

  // The centre of TurnLeft is at (-10, -5, 100): a pinhole of 60 degrees across 2340 pixels puts it
  // f * (-10, -5) / 100 from the screen's centre.
  const float f = 1170 / std::tan(30 * engine::kDegToRad);
  const Vec2 leftCentre{540 - f * 0.1f, 1170 - f * 0.05f};
  EXPECT_NEAR(ui::tapPoint(left).x, leftCentre.x, 1e-2f);
  EXPECT_NEAR(ui::tapPoint(left).y, leftCentre.y, 1e-2f);
  EXPECT_EQ(events.elementAt(leftCentre), &left);
  EXPECT_EQ(events.elementAt(ui::tapPoint(right)), &right);
  // Between the two buttons the near canvas has nothing: the tap goes on to the far one.
  EXPECT_EQ(events.elementAt({540, 1170 - f * 0.05f}), &on<ui::Button>("Far/Wall"));
  // Low in the corner, the ray passes below both world canvases.
  EXPECT_EQ(events.elementAt({5, 5}), nullptr);

  int leftClicks = 0, rightClicks = 0;
  left.onClick.addListener([&] { ++leftClicks; });
  right.onClick.addListener([&] { ++rightClicks; });
  // Press and release each get a step of their own, so the event system sees the pointer down
  // before it sees it up. The clicks are counted after the second step.
  auto tap = [&](Vec2 at) {
    rt.input().pressPointer(at);
    rt.step(0.02f);
    rt.input().releasePointer();
    rt.step(0.02f);
  };
  // Two taps in a row on one button must count as two clicks.
  tap(ui::tapPoint(left));
  tap(ui::tapPoint(left));
  tap(ui::tapPoint(right));
  EXPECT_EQ(leftClicks, 2);
  EXPECT_EQ(rightClicks, 1);
  // The selection is the object of the button tapped last.
  EXPECT_EQ(events.currentSelected(), &right.object());

  // A screen-space canvas lies over the scene and takes the tap first.
  for (const auto& o : rt.objects())
    if (o->name() == "Overlay") o->setActive(true);
  EXPECT_EQ(events.elementAt(ui::tapPoint(left)), &on<ui::Image>("Overlay/Sheet"));
  tap(ui::tapPoint(left));
  // The count is unchanged because the sheet took the tap; it does not pass on to the button
  // behind.
  EXPECT_EQ(leftClicks, 2);
  // A canvas switched off is not drawn, nor does it take taps.
  on<ui::Canvas>("Overlay").setEnabled(false);
  // The overlay's object is still active here; disabling the canvas component alone is enough to
  // let the tap through.
  EXPECT_EQ(events.elementAt(ui::tapPoint(left)), &left);
}

}  // namespace
