/*
 * Checks the way from a picture to model input: Resize draws a texture into a render target with a
 * turn, mirrors and an aspect or zoom window, and ToTensor reads that target into an ImageTensor,
 * top row first. The drawn pictures carry one letter per pixel in the red channel, so expected
 * results are rows of text. The matrix and the scale and offset behind the drawing are also tested
 * alone, through static functions. The target belongs to the converter, and several tests settle
 * when it is reused or released.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/render/Texture.h"
#include "tracking/TextureToTensor.h"

namespace {

using render::Color32;
using wreckroom::AspectMode;
using wreckroom::ImageTensor;
using wreckroom::ResizeOptions;
using wreckroom::TextureToTensor;

// A picture given as a person sees it, top row first; each pixel's red channel is its letter.
std::unique_ptr<render::Texture2D> picture(const std::vector<std::string>& rowsTopFirst) {
  // The first row sets the width, so there must be at least one row and the others must be as
  // long.
  const int h = static_cast<int>(rowsTopFirst.size());
  const int w = static_cast<int>(rowsTopFirst[0].size());
  auto image = std::make_unique<render::Texture2D>(w, h, render::TextureFormat::RGBA32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = image->rawTextureData().data() + (static_cast<std::size_t>(y) * w + x) * 4;
      const char letter = rowsTopFirst[static_cast<std::size_t>(h - 1 - y)][static_cast<std::size_t>(x)];
      p[0] = static_cast<std::uint8_t>(letter);
      p[1] = 7;
      p[2] = 9;
      p[3] = 255;
    }
  }
  image->apply();
  return image;
}

// The tensor's red channel as letters, row 0 first.
std::vector<std::string> letters(const ImageTensor<std::int8_t>& t) {
  // Letters are below 128 and pass through int8 unchanged; padding comes back as '\0', which a
  // std::string keeps. Stepping by channels lets this read tensors with four channels too.
  std::vector<std::string> rows;
  for (int r = 0; r < t.height; ++r) {
    std::string row;
    for (int x = 0; x < t.width; ++x) {
      row += static_cast<char>(t.data[(static_cast<std::size_t>(r) * t.width + x) * t.channels]);
    }
    rows.push_back(row);
  }
  return rows;
}

ResizeOptions options(int w, int h, float rotation, bool flipX, bool flipY) {
  ResizeOptions o;
  o.width = w;
  o.height = h;
  o.rotationDegree = rotation;
  o.flipX = flipX;
  o.flipY = flipY;
  return o;
}

// ImageTensor takes the height before the width. The target that Resize returns belongs to t2t, so
// it is read before t2t draws again.
std::vector<std::string> convert(TextureToTensor& t2t, const render::Texture& picture, const ResizeOptions& o) {
  ImageTensor<std::int8_t> tensor(o.height, o.width, 3);
  t2t.ToTensor(t2t.Resize(picture, o), tensor);
  return letters(tensor);
}

// The tolerance allows for expected values rounded to four places, such as 1.3333 for 4/3.
void expectVec4(render::Vec4 actual, render::Vec4 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
  EXPECT_NEAR(actual.w, expected.w, 1e-4f);
}

// flips sets both mirrors together, which amounts to a half turn. Width and height are the
// target's, so a quarter turn exchanges them: 3 x 2 becomes 2 x 3.
struct Orientation {
  const char* name;
  float rotation;
  bool flips;
  int width, height;
  std::vector<std::string> seen;  // what the model sees, top row first
};

// The camera picture is upright in landscape right; in portrait its top faces the screen's
// right edge, so the screen shows it turned a quarter clockwise.
TEST(TextureToTensor, TheModelSeesThePictureAsEachScreenOrientationShowsIt) {
  // The clockwise quarter turn brings the left column to the top, read from below: a over d gives
  // "da". Upside down is that result turned by half, so its last row "fc" comes first as "cf".
  const auto camera = picture({"abc", "def"});
  const std::vector<Orientation> cases{
      {"landscape right", 0, false, 3, 2, {"abc", "def"}},
      {"landscape left", 0, true, 3, 2, {"fed", "cba"}},
      {"portrait", 90, false, 2, 3, {"da", "eb", "fc"}},
      {"portrait upside down", 90, true, 2, 3, {"cf", "be", "ad"}},
  };
  TextureToTensor t2t;
  for (const Orientation& c : cases) {
    EXPECT_EQ(convert(t2t, *camera, options(c.width, c.height, c.rotation, c.flips, c.flips)), c.seen) << c.name;
  }
}

TEST(TextureToTensor, VertTransformMapsTheCornersOfEachCase) {
  struct Case {
    float rotation;
    bool flips;
    engine::Vec3 from, to;
  };
  // Without flips a turn of 90 maps (x, y) to (1 - y, x), so (0.2, 0.7) goes to (0.3, 0.2); both
  // flips take each coordinate from 1, giving (0.7, 0.8). Read from target to picture, this agrees
  // with the portrait case above: the target's top left (0, 1) goes to (0, 0), the picture's
  // bottom left, where d is.
  const std::vector<Case> cases{
      {0, false, {0.2f, 0.7f, 0}, {0.2f, 0.7f, 0}},
      {0, true, {0.2f, 0.7f, 0}, {0.8f, 0.3f, 0}},
      {90, false, {0, 0, 0}, {1, 0, 0}},
      {90, false, {1, 0, 0}, {1, 1, 0}},
      {90, false, {0.2f, 0.7f, 0}, {0.3f, 0.2f, 0}},
      {90, true, {0.2f, 0.7f, 0}, {0.7f, 0.8f, 0}},
  };
  for (const Case& c : cases) {
    const engine::Vec3 p = TextureToTensor::GetVertTransform(c.rotation, c.flips, c.flips).multiplyPoint3x4(c.from);
    EXPECT_NEAR(p.x, c.to.x, 1e-6f) << c.rotation << " " << c.flips;
    EXPECT_NEAR(p.y, c.to.y, 1e-6f) << c.rotation << " " << c.flips;
    EXPECT_NEAR(p.z, 0, 1e-6f);
  }
}

TEST(TextureToTensor, TextureSTForEachAspectMode) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float src, dst;
    AspectMode mode;
    render::Vec4 st;
  };
  // st is scale x, scale y, offset x, offset y, and each offset is (1 - scale) / 2, which centres
  // the window. Fitting 4/3 into 1 scales y by 4/3 from -1/6, so y runs from -0.1667 to 1.1667 and
  // leaves the picture at both ends; filling scales x by 0.75 from 0.125 and crops the sides.
  const std::vector<Case> cases{
      {4.0f / 3, 1, AspectMode::None, {1, 1, 0, 0}},
      {0.1f, 7, AspectMode::None, {1, 1, 0, 0}},
      {4.0f / 3, 1, AspectMode::Fit, {1, 1.3333f, 0, -0.1667f}},
      {4.0f / 3, 1, AspectMode::Fill, {0.75f, 1, 0.125f, 0}},
      {4.0f / 3, 1, AspectMode::Zoom, {0.75f, 0.75f, 0.125f, 0.125f}},
      {1, 4.0f / 3, AspectMode::Fit, {1.3333f, 1, -0.1667f, 0}},
      {1, 4.0f / 3, AspectMode::Fill, {1, 0.75f, 0, 0.125f}},
      {1, 4.0f / 3, AspectMode::Zoom, {1, 0.75f, 0, 0.125f}},
      {1.5f, 1.5f, AspectMode::Fit, {1, 1, 0, 0}},
      {1.5f, 1.5f, AspectMode::Fill, {1, 1, 0, 0}},
      {1.5f, 1.5f, AspectMode::Zoom, {1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.src) + " " + std::to_string(c.dst) + " mode " + std::to_string(int(c.mode)));
    expectVec4(TextureToTensor::GetTextureST(c.src, c.dst, c.mode), c.st);
    const render::Rect r = TextureToTensor::GetUVRect(c.src, c.dst, c.mode);
    expectVec4({r.width, r.height, r.x, r.y}, c.st);
  }
  // An undecidable comparison takes the narrower-picture column: x scaled by NaN, y by 1.
  const render::Vec4 st = TextureToTensor::GetTextureST(nan, 1, AspectMode::Fit);
  EXPECT_TRUE(std::isnan(st.x));
  EXPECT_EQ(st.y, 1.0f);
  try {
    TextureToTensor::GetTextureST(1, 1, static_cast<AspectMode>(4));
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Unknown aspect mode");
  }
}

TEST(TextureToTensor, ZoomWindowAndRespectBoundaries) {
  struct Case {
    float zoom, x, y;
    render::Vec4 st;
  };
  // The rows fit offset = (1 - zoom) * (1 - position), with the position held within 0 and 1: zoom
  // 0.4 gives 0.6 * 0 = 0 at x 3 and 0.6 at y 0. Zoom 1 shows the whole picture wherever it is
  // placed.
  const std::vector<Case> cases{
      {1, 0.1f, 0.9f, {1, 1, 0, 0}},
      {0.5f, 0.5f, 0.5f, {0.5f, 0.5f, 0.25f, 0.25f}},
      {0.5f, 0, 1, {0.5f, 0.5f, 0.5f, 0}},
      {0.4f, 3, 0, {0.4f, 0.4f, 0, 0.6f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.zoom) + " " + std::to_string(c.x) + " " + std::to_string(c.y));
    expectVec4(TextureToTensor::GetTextureST(4, 3, c.zoom, c.x, c.y), c.st);
  }
  EXPECT_EQ(TextureToTensor::respectBoundaries(1.5f), 1.0f);
  EXPECT_EQ(TextureToTensor::respectBoundaries(-0.2f), 0.0f);
  EXPECT_EQ(TextureToTensor::respectBoundaries(0.3f), 0.3f);
  EXPECT_EQ(TextureToTensor::respectBoundaries(1.0f), 1.0f);
}

TEST(TextureToTensor, TargetFillsTheTensorTopRowFirstInEachForm) {
  // Bottom row (A, B), top row (C, D); 200 stands in one channel for a byte above 127.
  const auto source = picture({"CD", "AB"});
  // Byte 1 is the green of the first stored pixel, A at the bottom left, found in the tensor at
  // row 1, column 0. The write follows the apply in picture(), so apply is called again.
  source->rawTextureData()[1] = 200;
  source->apply();
  TextureToTensor t2t;
  render::RenderTexture& target = t2t.Resize(*source, options(2, 2, 0, false, false));

  ImageTensor<std::int8_t> bytes(2, 2, 4);
  bytes.data.assign(bytes.data.size(), 99);
  t2t.ToTensor(target, bytes);
  EXPECT_EQ(letters(bytes), (std::vector<std::string>{"CD", "AB"}));
  EXPECT_EQ(bytes.at(1, 0, 1), -56) << "A's green, 200, reinterpreted";
  EXPECT_EQ(bytes.at(0, 1, 2), 9);
  EXPECT_EQ(bytes.at(0, 0, 3), 99) << "channels beyond the third are not written";

  ImageTensor<float> unit(2, 2, 3);
  t2t.ToTensor(target, unit);
  EXPECT_FLOAT_EQ(unit.at(1, 0, 1), 200.0f / 255.0f);
  EXPECT_FLOAT_EQ(unit.at(0, 1, 0), static_cast<float>('D') / 255.0f);

  ImageTensor<float> scaled(2, 2, 3);
  // The first number is subtracted and the second multiplied, which maps 0 to 255 onto -1 to 1:
  // 200 becomes 72.5 / 127.5, about 0.569.
  t2t.ToTensor(target, scaled, 127.5f, 1 / 127.5f);
  EXPECT_FLOAT_EQ(scaled.at(1, 0, 1), (200 - 127.5f) / 127.5f);
  EXPECT_FLOAT_EQ(scaled.at(0, 0, 2), (9 - 127.5f) / 127.5f);

  // This tensor holds 2 * 1 * 3 = 6 values, while the 2 x 2 target needs 12.
  ImageTensor<std::int8_t> small(2, 1, 3);
  EXPECT_THROW(t2t.ToTensor(target, small), std::invalid_argument);
}

TEST(TextureToTensor, TargetAndReadBackImageAreReusedUntilTheSizeChanges) {
  const auto source = picture({"ab", "cd"});
  TextureToTensor t2t;
  EXPECT_EQ(t2t.material(), nullptr);
  EXPECT_EQ(t2t.texture(), nullptr);
  ImageTensor<std::int8_t> tensor(3, 3, 3);

  render::RenderTexture* first = &t2t.Resize(*source, options(2, 2, 0, false, false));
  const render::Material* material = t2t.material();
  t2t.ToTensor(*first, tensor);
  const render::Texture2D* image = t2t.texture();
  EXPECT_EQ(&t2t.Resize(*source, options(2, 2, 90, true, true)), first);
  t2t.ToTensor(*first, tensor);
  EXPECT_EQ(t2t.texture(), image);
  EXPECT_EQ(t2t.material(), material);

  // Only the new size is checked, not the address, since a new target could be placed where the
  // old one was. first is not used from here on.
  render::RenderTexture& bigger = t2t.Resize(*source, options(3, 2, 0, false, false));
  EXPECT_EQ(bigger.width(), 3);
  EXPECT_EQ(bigger.height(), 2);
  t2t.ToTensor(bigger, tensor);
  ASSERT_NE(t2t.texture(), nullptr);
  EXPECT_EQ(t2t.texture()->width(), 3);
  EXPECT_EQ(t2t.texture()->format(), render::TextureFormat::RGB24);
  EXPECT_EQ(t2t.material(), material);
}

TEST(TextureToTensor, ReadBackRestoresTheActiveTarget) {
  const auto source = picture({"ab"});
  TextureToTensor t2t;
  render::RenderTexture other(1, 1);
  // The active target is shared by the whole program, so a converter that left its own in place
  // would disturb other drawing code.
  render::RenderTexture::setActive(&other);
  ImageTensor<std::int8_t> tensor(1, 2, 3);
  t2t.ToTensor(t2t.Resize(*source, options(2, 1, 0, false, false)), tensor);
  EXPECT_EQ(render::RenderTexture::active(), &other);
  // other ends with this test, and the shared pointer must not outlive it.
  render::RenderTexture::setActive(nullptr);
}

TEST(TextureToTensor, LiveCameraTextureAddsItsVideoTurnAndMirrors) {
  const auto camera = picture({"abc", "def"});
  camera->setLiveCamera(true, 90);
  TextureToTensor t2t;
  const ResizeOptions callers = options(3, 2, 0, false, false);
  // A video angle of 90 shows as a left-right mirror alone. At 180 the picture is a quarter turn
  // further: its left column a, d becomes the top row, and the target is 2 x 3 to match.
  EXPECT_EQ(convert(t2t, *camera, callers), (std::vector<std::string>{"cba", "fed"}));
  camera->setLiveCamera(true, 180);
  EXPECT_EQ(convert(t2t, *camera, options(2, 3, 0, false, false)), (std::vector<std::string>{"ad", "be", "cf"}));
}

// The zoom window drawn: half the picture each way, placed by the position factors (0.5 the
// middle, 0 the top right, 1 and more the bottom left).
TEST(TextureToTensor, ZoomDrawsTheWindowOfThePicture) {
  const auto source = picture({"abcd", "efgh", "ijkl", "mnop"});
  TextureToTensor t2t;
  struct Case {
    float x, y;
    std::vector<std::string> shown;
  };
  // At zoom 0.5 a position of 0.5 gives offset 0.25, the middle pixels; 0 gives offset 0.5, the
  // right and upper half. 1.5 acts as 1.
  for (const Case& c : std::vector<Case>{{0.5f, 0.5f, {"fg", "jk"}}, {0, 0, {"cd", "gh"}}, {1, 1.5f, {"ij", "mn"}}}) {
    ResizeOptions zoom = options(2, 2, 0, false, false);
    zoom.isZooming = true;
    zoom.zoomFactor = 0.5f;
    zoom.zoomedXposition = c.x;
    zoom.zoomedYposition = c.y;
    zoom.aspectMode = static_cast<AspectMode>(7);  // not read while zooming
    EXPECT_EQ(convert(t2t, *source, zoom), c.shown) << c.x << ", " << c.y;
  }
}

TEST(TextureToTensor, FitPadsAndFillCrops) {
  const auto wide = picture({"abcd"});
  TextureToTensor t2t;
  ResizeOptions fit = options(4, 4, 0, false, false);
  fit.aspectMode = AspectMode::Fit;
  const std::string padding(4, '\0');
  // Aspect 4 in a square target gives y scale 4 and offset -1.5, so the row centres 0.125, 0.375,
  // 0.625 and 0.875 read the picture at -1, 0, 1 and 2. The edges 0 and 1 count as inside, which
  // is why one pixel row fills two.
  EXPECT_EQ(convert(t2t, *wide, fit), (std::vector<std::string>{padding, "abcd", "abcd", padding}));
  ResizeOptions fill = options(2, 1, 0, false, false);
  fill.aspectMode = AspectMode::Fill;
  EXPECT_EQ(convert(t2t, *wide, fill), (std::vector<std::string>{"bc"}));
}

TEST(TextureToTensor, AnyOtherTurnPadsWhereTheTargetLeavesThePicture) {
  const auto square = picture({"xxxx", "xxxx", "xxxx", "xxxx"});
  TextureToTensor t2t;
  // The zeros are added by count because a string made from a literal ends at its first zero. A
  // corner pixel's centre lies 0.375 from the middle each way, 0.53 along the diagonal; turned by
  // 45 degrees it passes the picture's edge at 0.5.
  const std::string corners = std::string(1, '\0') + "xx" + std::string(1, '\0');
  EXPECT_EQ(convert(t2t, *square, options(4, 4, 45, false, false)),
            (std::vector<std::string>{corners, "xxxx", "xxxx", corners}));
}

TEST(TextureToTensor, UnknownAspectModeFailsBeforeDrawing) {
  const auto first = picture({"ab"});
  const auto second = picture({"xy"});
  TextureToTensor t2t;
  ImageTensor<std::int8_t> tensor(1, 2, 3);
  render::RenderTexture& target = t2t.Resize(*first, options(2, 1, 0, false, false));
  ResizeOptions bad = options(2, 1, 0, false, false);
  bad.aspectMode = static_cast<AspectMode>(7);
  EXPECT_THROW(t2t.Resize(*second, bad), std::invalid_argument);
  // The refused call asked for the same size, so target is still valid and must show the first
  // picture: the mode is checked before anything is drawn.
  t2t.ToTensor(target, tensor);
  EXPECT_EQ(letters(tensor), (std::vector<std::string>{"ab"}));
}

TEST(TextureToTensor, DisposeReleasesEverythingAndIsHarmlessWhenEmpty) {
  TextureToTensor fresh;
  fresh.Dispose();
  EXPECT_EQ(fresh.material(), nullptr);

  const auto source = picture({"ab"});
  TextureToTensor used;
  ImageTensor<std::int8_t> tensor(1, 2, 3);
  used.ToTensor(used.Resize(*source, options(2, 1, 0, false, false)), tensor);
  used.Dispose();
  EXPECT_EQ(used.material(), nullptr);
  EXPECT_EQ(used.texture(), nullptr);
  // A second Dispose finds nothing left to release and must not fail.
  used.Dispose();
}

}  // namespace
