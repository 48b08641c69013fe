/*
 * Builds small scenes from JSON text, composites them through ui::GameView and checks single
 * pixels or the bounding box of what changed. The tests share one runtime per fixture: build()
 * adds objects to it, a test changes their components or the screen, and picture() renders
 * whatever state the runtime is then in. Rows count from the bottom, so a high y is near the top
 * of the screen. Where a scene has no camera, the pixels that nothing covers are expected to be
 * black.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "../render/GlTestSupport.h"
#include "platform/engine/Engine.h"
#include "platform/render/Render.h"
#include "platform/ui/GameView.h"
#include "platform/ui/ImmediateGui.h"
#include "platform/ui/Ui.h"

namespace {

using engine::Json;
using engine::ScreenOrientation;
using engine::Vec2;
using render::Color32;

// A fifth of the phone's screen keeps the pictures small.
constexpr int kWidth = 216, kHeight = 468;

// Component types are registered in the constructor, before a test can call build(), because the
// JSON names them by type. The view is made only after the base class's SetUp has run, so
// picture() must not be called earlier. It is declared after the runtime and is therefore
// destroyed before it.
class GameViewTest : public rendertest::GlTest {
 protected:
  GameViewTest() {
    render::registerComponents();
    ui::registerComponents();
    rt.screen().width = kWidth;
    rt.screen().height = kHeight;
  }
  void SetUp() override {
    rendertest::GlTest::SetUp();
    view = std::make_unique<ui::GameView>(rendertest::renderer());
  }

  std::vector<engine::SceneObject*> build(const char* json) {
    return rt.buildFromData(Json::parse(json), nullptr, "game view test");
  }
  // Renders afresh on each call and copies the pixels out, so a picture taken earlier can still be
  // compared after the scene has changed.
  rendertest::Picture picture() {
    const auto image = view->composite(rt);
    rendertest::Picture p{image->width(), image->height(), {image->gpuPixels().begin(), image->gpuPixels().end()}};
    return p;
  }
  // Bounding box of the pixels that differ between two pictures.
  static std::optional<ui::Rect> changed(const rendertest::Picture& a, const rendertest::Picture& b) {
    // The box starts inside out, and x1 stays at -1 if no pixel differs. Both pictures must have
    // the same size, as the loops run over the first one's.
    int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        if (!(a.at(x, y) == b.at(x, y))) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    if (x1 < 0) return std::nullopt;
    // The bounds are inclusive, hence the added one: changes in columns 3 to 7 give a width of 5.
    return ui::Rect{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1),
                    static_cast<float>(y1 - y0 + 1)};
  }

  engine::Runtime rt{engine::RuntimeOptions{}};
  std::unique_ptr<ui::GameView> view;
};

// A 64 x 48 camera picture with a colour in each quadrant, as it stands upright.
std::shared_ptr<render::Texture2D> quadrants() {
  auto p = std::make_shared<render::Texture2D>(64, 48);
  auto bytes = p->rawTextureData();
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // Row 0 is the bottom one, so y from 24 up is the upper half: red and green above, blue and
      // white below.
      const bool top = y >= 24, right = x >= 32;
      const Color32 c = top ? (right ? Color32{0, 255, 0, 255} : Color32{255, 0, 0, 255})
                            : (right ? Color32{255, 255, 255, 255} : Color32{0, 0, 255, 255});
      std::memcpy(&bytes[static_cast<std::size_t>(y * 64 + x) * 4], &c, 4);
    }
  p->apply();
  return p;
}

constexpr const char* kCamera = R"([{"name": "AR Camera", "tag": "MainCamera",
  "components": [{"type": "Camera", "backgroundColor": [0.5, 0.5, 0.5]}, {"type": "CameraBackground"}]}])";

// Four different corner colours tell each rotation apart. LandscapeRight shows the picture as it
// stands; Portrait turns it a quarter clockwise, which brings its bottom-left blue to the screen's
// top left and its top-left red to the top right. LandscapeLeft is a half turn.
TEST_F(GameViewTest, TheCameraPictureIsShownUprightInEveryOrientation) {
  build(kCamera);
  rt.find("AR Camera")->getComponent<render::CameraBackground>()->setPicture(quadrants());
  const Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
  const struct {
    ScreenOrientation orientation;
    int width, height;
    Color32 topLeft, topRight, bottomLeft, bottomRight;  // of the screen
  } cases[] = {
      // Portrait: the picture's top faces the screen's right edge.
      {ScreenOrientation::Portrait, kWidth, kHeight, blue, red, white, green},
      {ScreenOrientation::PortraitUpsideDown, kWidth, kHeight, green, white, red, blue},
      {ScreenOrientation::LandscapeRight, kHeight, kWidth, red, green, blue, white},
      {ScreenOrientation::LandscapeLeft, kHeight, kWidth, white, blue, green, red},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    rt.screen().orientation = c.orientation;
    // Width and height change places along with the orientation, and the composite has to take the
    // new size.
    rt.screen().width = c.width;
    rt.screen().height = c.height;
    const rendertest::Picture p = picture();
    ASSERT_EQ(p.width, c.width);
    // Samples lie on the fourth pixel in from each edge, clear of any blending at the border.
    EXPECT_EQ(p.at(3, c.height - 4), c.topLeft);
    EXPECT_EQ(p.at(c.width - 4, c.height - 4), c.topRight);
    EXPECT_EQ(p.at(3, 3), c.bottomLeft);
    EXPECT_EQ(p.at(c.width - 4, 3), c.bottomRight);
  }
  rt.find("AR Camera")->getComponent<render::CameraBackground>()->setPicture(nullptr);
  EXPECT_TRUE(rendertest::near(picture().at(10, 10), 128, 128, 128, 1)) << "no picture: the background colour";
}

// The panel fills the lower left quarter of the 216 x 468 screen, so its top-right corner, (108,
// 234), meets the middle of the box. Samples five pixels to either side of that point then show
// the box alone and the panel over the box.
TEST_F(GameViewTest, TheCameraPictureThenTheSceneThenTheUi) {
  build(kCamera);
  build(R"([
    {"name": "Box", "position": [0, 0, 100], "components": [{"type": "MeshRenderer",
      "mesh": {"shape": "box", "size": [40, 40, 2]}, "material": {"color": [1, 0, 0], "lit": false}}]},
    {"name": "Canvas", "components": [{"type": "Canvas", "uiScaleMode": "ConstantPixelSize"}], "children": [
      {"name": "Panel", "components": [{"type": "Image", "rect": [0, 0, 108, 234], "color": [0, 0, 1, 1]}]}]}])");
  auto green = std::make_shared<render::Texture2D>(8, 8);
  for (std::size_t i = 0; i < green->rawTextureData().size(); i += 4)
    green->rawTextureData()[i + 1] = 255, green->rawTextureData()[i + 3] = 255;
  green->apply();
  rt.find("AR Camera")->getComponent<render::CameraBackground>()->setPicture(green);

  const render::Camera& camera = *render::Camera::main(rt);
  // The projection gives no value for a point it cannot place, so it is checked before use.
  const auto boxCentre = camera.view().worldToPixel({0, 0, 100});
  ASSERT_TRUE(boxCentre);
  const rendertest::Picture p = picture();
  const int cx = static_cast<int>(boxCentre->x), cy = static_cast<int>(boxCentre->y);
  EXPECT_EQ(p.at(cx + 5, cy + 5), (Color32{255, 0, 0, 255})) << "the scene over the picture";
  EXPECT_EQ(p.at(cx - 5, cy - 5), (Color32{0, 0, 255, 255})) << "the UI over the scene";
  EXPECT_EQ(p.at(5, kHeight - 5), (Color32{0, 255, 0, 255})) << "the picture where nothing else is";
  EXPECT_EQ(p.at(50, 50), (Color32{0, 0, 255, 255}));
}

// The rectangle spans x 20 to 190 and y 100 to 300. Text is compared with a picture of the same
// scene with an empty string, so the box holds only what the glyphs changed.
TEST_F(GameViewTest, TextIsDrawnInsideItsRectangleWhereItIsAligned) {
  build(R"([{"name": "Canvas", "components": [{"type": "Canvas", "uiScaleMode": "ConstantPixelSize"}], "children": [
      {"name": "Label", "components": [{"type": "Text", "rect": [20, 100, 170, 200], "text": "Score 12",
                                        "fontSize": 24, "color": [1, 1, 1, 1]}]}]}])");
  auto& text = *rt.find("Canvas/Label")->getComponent<ui::Text>();
  text.text = "";
  const rendertest::Picture empty = picture();
  text.text = "Score 12";
  const struct {
    ui::TextAnchor alignment;
    bool nearLeft, nearTop;
  } cases[] = {{ui::TextAnchor::UpperLeft, true, true}, {ui::TextAnchor::LowerRight, false, false}};
  for (const auto& c : cases) {
    text.alignment = c.alignment;
    const auto box = changed(empty, picture());
    ASSERT_TRUE(box) << "the text changed pixels";
    EXPECT_GE(box->x, 20);
    EXPECT_LE(box->x + box->width, 190);
    EXPECT_GE(box->y, 100 - 6) << "descenders may reach just below";
    EXPECT_LE(box->y + box->height, 300);
    EXPECT_GT(box->width, 60) << "eight characters of 24 pixels";
    EXPECT_GT(box->height, 12);
    // Each case also proves the opposite side: lower right text must start at x 60 or beyond and
    // reach no higher than 260.
    EXPECT_EQ(box->x < 60, c.nearLeft);
    EXPECT_EQ(box->y + box->height > 260, c.nearTop);
  }
  // Too long for 170 pixels at this font size, so it has to break; a height above 50 is more than
  // two font sizes.
  text.text = "Score 12 and a great deal more";
  text.alignment = ui::TextAnchor::UpperLeft;
  const auto wrapped = changed(empty, picture());
  ASSERT_TRUE(wrapped);
  EXPECT_LE(wrapped->x + wrapped->width, 190) << "wrapped within the width";
  EXPECT_GT(wrapped->height, 50) << "on more than one line";
}

// There is no camera here, so black marks what the images leave uncovered.
TEST_F(GameViewTest, ImagesFillTheirRectangleTintedSpritesTheirShape) {
  build(R"([{"name": "Canvas", "components": [{"type": "Canvas", "uiScaleMode": "ConstantPixelSize"}], "children": [
      {"name": "Square", "components": [{"type": "Image", "rect": [10, 20, 50, 30], "color": [1, 1, 0, 1]}]},
      {"name": "Dot", "components": [{"type": "Image", "rect": [100, 100, 80, 80], "color": [0, 1, 1, 1], "sprite": "circle"}]},
      {"name": "Odd", "components": [{"type": "Image", "rect": [100, 300, 20, 20], "color": [1, 0, 1, 1], "sprite": "nope"}]}]}])");
  const rendertest::Picture p = picture();
  const Color32 yellow{255, 255, 0, 255}, black{0, 0, 0, 255};
  // A rectangle at (10, 20) of 50 x 30 covers columns 10 to 59 and rows 20 to 49. The samples are
  // its two extreme corners and the pixels just outside them.
  EXPECT_EQ(p.at(10, 20), yellow);
  EXPECT_EQ(p.at(59, 49), yellow);
  EXPECT_EQ(p.at(9, 20), black);
  EXPECT_EQ(p.at(60, 49), black);
  EXPECT_EQ(p.at(10, 50), black);
  EXPECT_EQ(p.at(140, 140), (Color32{0, 255, 255, 255}));
  // The circle has its centre at (140, 140) and a radius of 40, while this pixel is about 53 away
  // though still inside the rectangle.
  EXPECT_EQ(p.at(102, 102), black) << "outside the circle";
  EXPECT_EQ(p.at(110, 310), (Color32{255, 0, 255, 255})) << "an unknown sprite: a plain rectangle";
  EXPECT_TRUE(rt.log().contains("UI sprite 'nope' is unknown"));
}

// The canvas is 200 units wide at a scale of 0.2, so it ends 20 world units from its centre and
// the edge sample at 25 lies beyond it. The blocker stands at half the distance and starts
// inactive, so the first picture shows the canvas unhidden.
TEST_F(GameViewTest, AWorldCanvasIsDrawnInTheSceneAndHiddenBehindWhatIsInFront) {
  build(kCamera);
  const auto objects = build(R"([{"name": "Placement", "position": [0, 0, 200], "scale": [0.2, 0.2, 0.2],
             "components": [{"type": "Canvas", "renderMode": "WorldSpace", "size": [200, 100]}],
             "children": [{"name": "Panel", "components": [{"type": "Image", "anchorMax": [1, 1], "color": [1, 1, 0, 1]}]}]},
            {"name": "Blocker", "active": false, "position": [0, 0, 100], "components": [{"type": "MeshRenderer",
              "mesh": {"shape": "box", "size": [5, 5, 5]}, "material": {"color": [0, 0, 1], "lit": false}}]}])");
  const render::Camera& camera = *render::Camera::main(rt);
  const auto centre = camera.view().worldToPixel({0, 0, 200});
  const auto edge = camera.view().worldToPixel({25, 0, 200});  // the canvas is 40 units wide
  ASSERT_TRUE(centre && edge);
  const int cx = static_cast<int>(centre->x), cy = static_cast<int>(centre->y);
  rendertest::Picture p = picture();
  EXPECT_EQ(p.at(cx, cy), (Color32{255, 255, 0, 255}));
  EXPECT_EQ(p.at(static_cast<int>(edge->x), cy), (Color32{128, 128, 128, 255})) << "past the canvas's edge";
  // build() returns the objects in the order of the JSON, so index 1 is the blocker.
  objects.at(1)->setActive(true);
  p = picture();
  EXPECT_EQ(p.at(cx, cy), (Color32{0, 0, 255, 255}));
}

// A white panel fills the screen so that the dark blue label shows up as a change.
TEST_F(GameViewTest, ImmediateLabelsAreDrawnFromTheTopLeftOnTopOfEverything) {
  build(R"([{"name": "Canvas", "components": [{"type": "Canvas", "uiScaleMode": "ConstantPixelSize"}], "children": [
      {"name": "Panel", "components": [{"type": "Image", "anchorMax": [1, 1], "color": [1, 1, 1, 1]}]}]}])");
  const rendertest::Picture before = picture();
  auto& gui = rt.system<ui::ImmediateGui>();
  // Added first on purpose: its exception must end up in the log without stopping the next
  // handler.
  gui.onGui().add([](ui::ImmediateGui&) { throw engine::EngineError("no label today"); });
  gui.onGui().add([](ui::ImmediateGui& g) {
    // Immediate rectangles are measured from the top, unlike those of the canvas. The integer
    // divisions give a height of 936 / 100 = 9 and a font size of 936 / 50 = 18, the values
    // checked below.
    g.label({0, 0, kWidth, kHeight * 2 / 100}, "16.7 ms (60 fps)",
            {ui::TextAnchor::UpperLeft, kHeight * 2 / 50, {0, 0, 0.5f, 1}});
  });
  const auto box = changed(before, picture());
  ASSERT_TRUE(box);
  EXPECT_LT(box->x, 4);
  EXPECT_GT(box->y + box->height, kHeight - 6) << "at the top";
  EXPECT_GT(box->y, kHeight - 40);
  EXPECT_TRUE(rt.log().contains("UI drawing handler: no label today"));

  // The handlers already ran for the picture above; running them again must give one label, not an
  // accumulated two.
  const std::vector<ui::GuiLabel> labels = gui.run();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].rect, (ui::Rect{0, 0, kWidth, 9}));
  EXPECT_EQ(labels[0].style.fontSize, 18);
}

}  // namespace
