// The detector on the probe model (whose outputs follow from the picture's rows), its box element
// and event, the camera feed over a simulated room, and the car collider on the physics plane.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "ProbeModel.h"
#include "platform/ar/Ar.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/sim/Room.h"
#include "support/GameRuntime.h"
#include "support/TempDir.h"
#include "tracking/CpuImage_Simple.h"
#include "tracking/Player3DPositionOnPhysicsPlane.h"
#include "tracking/SsdSample.h"

namespace wreckroom {
namespace {

using Rows = std::vector<std::array<std::uint8_t, 3>>;

// Ten uniform rows (top first) of RGB; the probe model reads one detection from each. Each row's
// B byte over 250 is its score.
std::unique_ptr<render::Texture2D> rowsPicture(const Rows& rows, int width = 4) {
  auto p = std::make_unique<render::Texture2D>(width, 10, render::TextureFormat::RGBA32);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* px = p->rawTextureData().data() + (static_cast<std::size_t>(9 - y) * width + x) * 4;
      std::memcpy(px, rows[static_cast<std::size_t>(y)].data(), 3);
      px[3] = 255;
    }
  p->apply();
  return p;
}
// Every row scoring 0 but `row`, which scores `b` / 250.
Rows oneDetection(int row, std::uint8_t b) {
  Rows rows(10, {0, 10, 0});
  rows[static_cast<std::size_t>(row)] = {50, 20, b};
  return rows;
}

class Detector : public ::testing::Test {
 protected:
  Detector() {
    rt.screen() = {.width = 1000, .height = 500, .orientation = engine::ScreenOrientation::LandscapeRight};
    canvas = &rt.createObject("DetectorCanvas").addComponent<ui::Canvas>();
    canvas->uiScaleMode = ui::CanvasScaleMode::ConstantPixelSize;
    modelPath = test::writeFile(dir.path() / "probe.tflite", test::probeModel());
  }
  SsdSample& makeDetector(const std::string& model) {
    auto& d = rt.createObject("ObjectDetector").addComponent<SsdSample>();
    d.fileName = model;  // absolute: the streaming assets folder is not prepended
    d.framePrefab = {&rt.templateNamed("DetectionBox")};
    d.Canvas = canvas;
    d.labelMap = test::writeFile(dir.path() / "labels.txt", std::string("BlueToyCar\nZombie\n"));
    d.Position3DCalculated.add(
        [this](SsdSample&, const On3DPositionCalculatedEventArgs& e) { events.push_back(e.detectionMissed); });
    rt.step(1 / 30.0f);  // its first frame
    return d;
  }
  ui::Text& box(SsdSample& d) { return *d.frames[0].getOrNull(); }
  // The centre of the box as the screen shows it, from the box's normalised rectangle.
  engine::Vec2 expectedCentre(const SsdSample& d, const render::Rect& r) {
    const float W = 1000, H = 500, sx = d.camImg2ScreenRatio.x, sy = d.camImg2ScreenRatio.y;
    return {W / 2 + sx * (r.x - 0.5f) + sx * r.width / 2, H / 2 + sy * (r.y - 0.5f) - sy * r.height / 2};
  }

  testsupport::TempDir dir;
  testsupport::GameRuntime game{WRECKROOM_ASSETS_DIR};
  engine::Runtime& rt = game.rt;
  ui::Canvas* canvas = nullptr;
  std::string modelPath;
  std::vector<bool> events;  // detectionMissed of each event raised
};

TEST(DetectorBestResult, HighestScoreOfAnyClassFirstAmongEquals) {
  std::array<SSD::Result, 10> results{};
  results[2] = {.classID = 0, .score = 0.7f, .rect = {0.2f, 0, 0, 0}};
  results[4] = {.classID = 5, .score = 0.9f, .rect = {0.4f, 0, 0, 0}};  // another class wins
  results[7] = {.classID = 0, .score = 0.9f, .rect = {0.7f, 0, 0, 0}};  // equal: the earlier stays
  const SSD::Result best = SsdSample::GetBestResult(results);
  EXPECT_EQ(best.classID, 5);
  EXPECT_EQ(best.rect.x, 0.4f);
}

TEST_F(Detector, AcceptedDetectionShowsItsBoxAndScoreAndMovesTheCentre) {
  SsdSample& d = makeDetector(modelPath);
  ASSERT_TRUE(d.ssd);
  d.Inference(rowsPicture(oneDetection(3, 200)).get());
  EXPECT_EQ(events, std::vector<bool>{false});
  EXPECT_FALSE(d.detectionMissed);
  EXPECT_EQ(d.camImg2ScreenRatio, (engine::Vec2{1000, 10 * 1000 / 4}));  // landscape, 4 x 10
  const SSD::Result best = SsdSample::GetBestResult(d.ssd->GetResults());
  EXPECT_FLOAT_EQ(best.score, 0.8f);
  const engine::Vec2 c = expectedCentre(d, best.rect);
  EXPECT_NEAR(d.centerOfBB.x, c.x, 1e-2f);
  EXPECT_NEAR(d.centerOfBB.y, c.y, 1e-2f);
  EXPECT_TRUE(box(d).object().activeSelf());
  EXPECT_EQ(box(d).text, "80%");

  // Below the threshold: hidden, the centre kept, the event says missed.
  const engine::Vec2 kept = d.centerOfBB;
  d.Inference(rowsPicture(oneDetection(3, 124)).get());
  EXPECT_EQ(events, (std::vector<bool>{false, true}));
  EXPECT_EQ(d.centerOfBB, kept);
  EXPECT_FALSE(box(d).object().activeSelf());

  // Exactly at the threshold counts; a hidden box still moves the centre.
  d.ToggleBB();
  d.Inference(rowsPicture(oneDetection(6, 125)).get());
  EXPECT_EQ(events.back(), false);
  EXPECT_FALSE(box(d).object().activeSelf());
  EXPECT_NE(d.centerOfBB, kept);
}

TEST_F(Detector, ScoreShowsAsTruncatedPercent) {
  SsdSample& d = makeDetector(modelPath);
  for (auto [score, text] : {std::pair{0.876f, "87%"}, {0.999f, "99%"}, {1.0f, "100%"}}) {
    d.SetFrame(box(d), {.classID = 0, .score = score, .rect = {0.1f, 0.9f, 0.2f, 0.2f}}, {1000, 250});
    EXPECT_EQ(box(d).text, text);
  }
}

TEST_F(Detector, SavingModeProcessesOddFramesOnly) {
  SsdSample& d = makeDetector(modelPath);
  d.isSavingPerformance = true;
  const auto picture = rowsPicture(oneDetection(3, 200));
  std::vector<std::int64_t> processed;
  for (int i = 0; i < 4; ++i) {
    rt.step(1 / 30.0f);
    const std::size_t before = events.size();
    d.Inference(picture.get());
    if (events.size() > before) processed.push_back(rt.time().frameCount());
  }
  ASSERT_EQ(processed.size(), 2u);
  for (std::int64_t frame : processed) EXPECT_EQ(frame % 2, 1);
}

TEST_F(Detector, OrientationSetsTheTurnTheFlipsAndTheSizeOnScreen) {
  struct Case {
    int orientation, resW, resH;
    float degrees;
    bool flip;
    engine::Vec2 ratio;
  } cases[] = {
      {1, 1080, 2340, 90, false, {1755, 2340}},
      {2, 1080, 2340, 90, true, {1755, 2340}},
      {4, 2340, 1080, 0, false, {2340, 1755}},
      {3, 2340, 1080, 0, true, {2340, 1755}},
  };
  SsdSample& d = makeDetector(modelPath);
  const render::Texture2D camera(640, 480);
  for (const Case& c : cases) {
    rt.screen() = {
        .width = c.resW, .height = c.resH, .orientation = static_cast<engine::ScreenOrientation>(c.orientation)};
    d.Inference(&camera);
    EXPECT_EQ(d.resizeOptions.rotationDegree, c.degrees) << c.orientation;
    EXPECT_EQ(d.resizeOptions.flipX, c.flip) << c.orientation;
    EXPECT_EQ(d.resizeOptions.flipY, c.flip) << c.orientation;
    EXPECT_EQ(d.camImg2ScreenRatio, c.ratio) << c.orientation;
  }
  // Any other orientation keeps the last settings and says so.
  rt.screen().orientation = static_cast<engine::ScreenOrientation>(0);
  d.Inference(&camera);
  EXPECT_EQ(d.resizeOptions.rotationDegree, 0);
  EXPECT_TRUE(d.resizeOptions.flipX);
  EXPECT_EQ(d.camImg2ScreenRatio, (engine::Vec2{2340, 1755}));
  EXPECT_EQ(rt.log().lines().back(), "You crazy? Dont you know how to hold a phone?");
}

TEST_F(Detector, LabelNamesSkipTheEntryAfterTheLastLineFeed) {
  SsdSample& d = makeDetector(modelPath);
  ASSERT_EQ(d.labels.size(), 3u);
  for (auto [id, name] : {std::pair{0, "BlueToyCar"}, {1, "Zombie"}, {2, "?"}, {-1, "?"}})
    EXPECT_EQ(d.GetLabelName(id), name) << id;
}

TEST_F(Detector, WithoutAModelTheGameRunsOnAndSaysSoOnce) {
  for (const std::string& model : {(dir.path() / "missing.tflite").string(),
                                   test::writeFile(dir.path() / "garbage.tflite", std::string("not a model"))}) {
    rt.log().clear();
    SsdSample& d = makeDetector(model);
    EXPECT_FALSE(d.ssd);
    for (int i = 0; i < 3; ++i) d.Inference(rowsPicture(oneDetection(3, 200)).get());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(rt.log().lines(engine::LogKind::Error), std::vector<std::string>{});
    const std::vector<std::string> warnings = rt.log().lines(engine::LogKind::Warning);
    ASSERT_EQ(warnings.size(), 1u) << model;
    EXPECT_NE(warnings[0].find("no detections"), std::string::npos) << warnings[0];
    std::size_t nulls = 0;
    for (const std::string& line : rt.log().lines()) nulls += line == "ssd is null " ? 1 : 0;
    EXPECT_EQ(nulls, 1u);
    d.object().destroy();
  }
}

// A frame source that paints the top half of every picture red and the bottom half blue.
class TwoToneSource : public sim::FrameSource {
 public:
  void drawCameraImage(const sim::Room&, const sim::Pose&, const sim::CameraIntrinsics& in,
                       std::span<std::uint8_t> rgba) override {
    for (int y = 0; y < in.height; ++y)
      for (int x = 0; x < in.width; ++x) {
        std::uint8_t* px = rgba.data() + (static_cast<std::size_t>(y) * in.width + x) * 4;
        const bool top = y < in.height / 2;
        px[0] = top ? 255 : 0, px[1] = 0, px[2] = top ? 0 : 255, px[3] = 255;
      }
  }
  bool drawDepthImage(const sim::Room&, const sim::Pose&, const sim::CameraIntrinsics&, std::span<float>) override {
    return false;
  }
};

TEST_F(Detector, CameraFeedHandsEveryFrameUprightToTheDetectorWhileEnabled) {
  auto room = sim::Room::load(WRECKROOM_ASSETS_DIR, "living_room", 1);
  TwoToneSource source;
  room->setFrameSource(&source);
  rt.createObject("AR Session").addComponent<ar::ArSession>();
  auto& cameraObject = rt.createObject("AR Camera");
  auto& manager = cameraObject.addComponent<ar::ArCameraManager>();
  SsdSample& d = makeDetector(modelPath);
  auto& feedObject = rt.createObject("Feed");
  feedObject.setActive(false);
  auto& feed = feedObject.addComponent<CpuImage_Simple>();
  feed.cameraManager(&manager);
  feed.SSDDetector = &d;
  feedObject.setActive(true);
  ar::attachRoom(rt, *room);
  for (int i = 0; i < 10; ++i) rt.step(1 / 30.0f);

  ASSERT_TRUE(feed.m_CameraTexture);
  EXPECT_EQ(feed.m_CameraTexture->width(), 640);
  EXPECT_EQ(feed.m_CameraTexture->height(), 480);
  std::vector<render::Color32> pixels;
  feed.m_CameraTexture->getPixels32(pixels);
  EXPECT_EQ(pixels.front(), (render::Color32{0, 0, 255, 255}));  // stored bottom row first
  EXPECT_EQ(pixels.back(), (render::Color32{255, 0, 0, 255}));
  const std::size_t seen = events.size();
  EXPECT_GE(seen, 8u);  // 30 camera frames a second

  feed.setEnabled(false);
  for (int i = 0; i < 5; ++i) rt.step(1 / 30.0f);
  EXPECT_EQ(events.size(), seen);
}

class GroundPosition : public Detector {
 protected:
  void SetUp() override {
    detector = &makeDetector(modelPath);
    auto& cameraObject = rt.createObject("AR Camera");
    camera = &cameraObject.addComponent<render::Camera>();
    // A 2 m floor plate 3 m ahead of the camera, facing it, on the floor plane's layer.
    plane = &rt.createObject("Plane");
    plane->setLayer(21);
    plane->transform().setPosition({0, 0, 300});
    plane->transform().setLocalScale({200, 200, 2});
    plane->addComponent<physics::BoxCollider>();
    auto& o = rt.createObject("CarGroundPosition");
    o.setActive(false);
    ground = &o.addComponent<Player3DPositionOnPhysicsPlane>();
    ground->ARCamera = camera;
    ground->ObjectDetector = detector;
    ground->toyCollider = {&rt.templateNamed("ToyCarCollider")};
    o.setActive(true);
  }
  // A detection at screen point `at`, and the render that follows it.
  void detect(engine::Vec2 at, bool missed = false) {
    detector->centerOfBB = at;
    detector->detectionMissed = missed;
    rt.step(1 / 30.0f);
  }
  engine::SceneObject* collider() { return ground->spawnedCollider.getOrNull(); }

  SsdSample* detector = nullptr;
  render::Camera* camera = nullptr;
  engine::SceneObject* plane = nullptr;
  Player3DPositionOnPhysicsPlane* ground = nullptr;
  const engine::Vec2 centre{500, 250};
};

TEST_F(GroundPosition, ColliderFollowsAcceptedBoxesOnThePlane) {
  EXPECT_EQ(ground->layerMask, 2097152);
  rt.step(1 / 30.0f);
  EXPECT_FALSE(collider());  // no box yet: no ray
  detect({1, 499});          // a first box whose ray misses the plate
  EXPECT_FALSE(collider());
  detect(centre, true);  // missed, yet the last box's ray hits: the collider is made there
  ASSERT_TRUE(collider());
  EXPECT_NEAR(collider()->transform().position().z, 299, 0.5f);
  EXPECT_NEAR(collider()->transform().position().x, 0, 0.5f);
  EXPECT_EQ(collider()->tag(), "Player");

  detect({600, 250}, true);  // missed: it stays
  EXPECT_NEAR(collider()->transform().position().x, 0, 0.5f);
  const engine::SceneObject* made = collider();
  detect({600, 250});
  EXPECT_GT(collider()->transform().position().x, 10);
  EXPECT_EQ(collider(), made);  // moved, not made again
  EXPECT_EQ(rt.findAllWithTag("Player").size(), 1u);
}

TEST_F(GroundPosition, ColliderGoesWithTheDetectorAndComesBackAtTheNextHit) {
  detect(centre);
  ASSERT_TRUE(collider());
  detector->object().setActive(false);
  rt.step(1 / 30.0f);
  EXPECT_FALSE(collider());
  EXPECT_FALSE(rt.findWithTag("Player"));
  detector->object().setActive(true);
  rt.step(1 / 30.0f);  // no new detection needed
  ASSERT_TRUE(collider());

  collider()->destroy();  // as the round flow does at each new push
  rt.step(1 / 30.0f);
  EXPECT_TRUE(collider());

  ground->object().setActive(false);  // disabled: the collider goes at once
  EXPECT_FALSE(collider());
}

}  // namespace
}  // namespace wreckroom
