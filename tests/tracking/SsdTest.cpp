#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "ProbeModel.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/render/Texture.h"
#include "tracking/FileUtil.h"
#include "tracking/SSD.h"

namespace {

namespace fs = std::filesystem;
using wreckroom::SSD;
using wreckroom::test::kProbeRows;
using wreckroom::test::kSharedModel;

std::unique_ptr<render::Texture2D> probePicture() {
  auto p = std::make_unique<render::Texture2D>(1, 10, render::TextureFormat::RGBA32);
  for (int y = 0; y < 10; ++y) {
    const auto& rgb = kProbeRows[static_cast<std::size_t>(9 - y)];  // stored bottom row first
    std::copy(rgb.begin(), rgb.end(), p->rawTextureData().data() + y * 4);
    p->rawTextureData()[static_cast<std::size_t>(y) * 4 + 3] = 255;
  }
  p->apply();
  return p;
}

class SsdTest : public ::testing::Test {
 protected:
  fs::path dir = fs::path(::testing::TempDir()) / ("wr_ssd_" + std::to_string(::getpid()));
  engine::Log log;
  engine::Files files{kSharedModel.parent_path(), dir, engine::PlatformKind::LinuxPlayer};

  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  std::string writeModel(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (dir / name).string();
  }

  void expectModelError(const std::string& path, const char* error) {
    try {
      SSD ssd(files, log, path);
      ADD_FAILURE() << path << " made a runner";
    } catch (const wreckroom::InterpreterError& e) {
      EXPECT_STREQ(e.what(), error) << path;
    }
  }
};

TEST_F(SsdTest, ConstructionLogsTheTensorsAndShapesTheInput) {
  // A relative name is read from the streaming assets folder.
  SSD ssd(files, log, kSharedModel.filename().string());
  EXPECT_EQ(log.count("GPU delegate unavailable, the model runs on the CPU"), 1u);
  ASSERT_GE(log.lines().size(), 6u);
  EXPECT_TRUE(log.contains("intput 0: name: ")) << log.lines()[1];
  EXPECT_TRUE(
      log.contains(", type: UInt8, dimensions: [1,300,300,3], quantizationParams: {scale: 0.0078125 zeroPoint: 128}"));
  EXPECT_TRUE(log.contains(", type: Float32, dimensions: [1,10,4], quantizationParams: {scale: 0 zeroPoint: 0}"));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(log.contains("output " + std::to_string(i) + ": name: ")) << i;

  const wreckroom::ResizeOptions expected{.width = 300,
                                          .height = 300,
                                          .rotationDegree = 0,
                                          .flipX = false,
                                          .flipY = true,
                                          .isZooming = false,
                                          .zoomFactor = 1,
                                          .zoomedXposition = 0.5f,
                                          .zoomedYposition = 0.5f,
                                          .aspectMode = wreckroom::AspectMode::None};
  EXPECT_EQ(ssd.ResizeOptions(), expected);
  EXPECT_EQ(ssd.inputTex(), nullptr);
  EXPECT_EQ(ssd.transformMat(), nullptr);

  // A camera-sized picture turned as in portrait; its read-back image has the model's size.
  const render::Texture2D camera(640, 480);
  wreckroom::ResizeOptions portrait = ssd.ResizeOptions();
  portrait.rotationDegree = 90;
  portrait.flipY = false;
  ssd.ResizeOptions(portrait);
  ssd.Invoke(camera);
  for (const SSD::Result& r : ssd.GetResults()) EXPECT_TRUE(r.score >= 0 && r.score <= 1) << r.score;
  ASSERT_NE(ssd.inputTex(), nullptr);
  EXPECT_EQ(ssd.inputTex()->width(), 300);
  EXPECT_EQ(ssd.inputTex()->height(), 300);
  EXPECT_NE(ssd.transformMat(), nullptr);
  ssd.Dispose();
  EXPECT_EQ(ssd.inputTex(), nullptr);
}

TEST_F(SsdTest, ResultsDecodeEachRowOfTheConvertedPictureTopRowFirst) {
  SSD ssd(files, log, writeModel("probe.tflite", wreckroom::test::probeModel()));
  EXPECT_EQ(log.count("intput 0: name: image, type: UInt8, dimensions: [1,10,1,3], "
                      "quantizationParams: {scale: 1 zeroPoint: 0}"),
            1u);
  EXPECT_EQ(log.count("output 0: name: boxes, type: Float32, dimensions: [1,10,4], "
                      "quantizationParams: {scale: 0 zeroPoint: 0}"),
            1u);
  EXPECT_EQ(ssd.ResizeOptions().width, 1);
  EXPECT_EQ(ssd.ResizeOptions().height, 10);

  const auto picture = probePicture();
  wreckroom::ResizeOptions upright = ssd.ResizeOptions();
  upright.flipY = false;
  ssd.ResizeOptions(upright);
  ssd.Invoke(*picture);
  const std::array<SSD::Result, 10>& results = ssd.GetResults();
  EXPECT_NEAR(results[0].rect.x, 0.1f, 1e-6f);
  EXPECT_NEAR(results[0].rect.y, 0.8f, 1e-6f);
  EXPECT_NEAR(results[0].rect.width, 0.4f, 1e-6f);
  EXPECT_NEAR(results[0].rect.height, 0.4f, 1e-6f);
  EXPECT_NEAR(results[0].score, 0.6f, 1e-6f);
  EXPECT_EQ(results[0].classID, 1);
  EXPECT_EQ(results[1].classID, 2) << "2.9 truncates";
  EXPECT_EQ(results[2].classID, 0) << "-0.5 truncates toward zero";
  for (std::size_t i = 0; i < 10; ++i) EXPECT_NEAR(results[i].rect.y, 1 - kProbeRows[i][0] / 250.0f, 1e-6f) << i;
  const std::array<SSD::Result, 10> first = results;

  // The default options mirror the picture vertically.
  ssd.ResizeOptions(wreckroom::ResizeOptions{upright.width, upright.height, 0, false, true});
  ssd.Invoke(*picture);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_NEAR(ssd.GetResults()[i].rect.y, 1 - kProbeRows[9 - i][0] / 250.0f, 1e-6f) << i;
  }
  EXPECT_EQ(&ssd.GetResults(), &results);
  EXPECT_NE(results[0].rect.y, first[0].rect.y);
}

TEST_F(SsdTest, ModelsTheRunnerCannotUseFailWithTheirErrors) {
  wreckroom::test::ProbeOptions custom;
  custom.extraOp = "NoSuchOperator";
  expectModelError(writeModel("custom.tflite", wreckroom::test::probeModel(custom)),
                   "Failed to create TensorFlowLite Interpreter");
  EXPECT_TRUE(log.contains("NoSuchOperator")) << "the refused operator is named in the log";

  const auto picture = probePicture();
  wreckroom::test::ProbeOptions floatInput, threeBoxValues;
  floatInput.floatInput = true;
  threeBoxValues.boxValues = 3;
  for (const auto& [name, options] :
       {std::pair{"float.tflite", floatInput}, std::pair{"threebox.tflite", threeBoxValues}}) {
    SSD ssd(files, log, writeModel(name, wreckroom::test::probeModel(options)));
    try {
      ssd.Invoke(*picture);
      ADD_FAILURE() << name << " ran";
    } catch (const wreckroom::InterpreterError& e) {
      EXPECT_STREQ(e.what(), "TensorFlowLite operation failed.") << name;
    }
  }
}

TEST_F(SsdTest, UnreadableOrInvalidModelFilesFailWithTheModelError) {
  const std::vector<std::uint8_t> model = wreckroom::test::readBytes(kSharedModel);
  std::mt19937 random(7);
  std::vector<std::uint8_t> noise(4096);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  std::vector<std::uint8_t> badRoot = model;
  badRoot[0] = badRoot[1] = badRoot[2] = 0x7f;  // root table offset far outside the file
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files{
      {"empty.tflite", {}},
      {"noise.tflite", noise},
      {"truncated.tflite", std::vector<std::uint8_t>(model.begin(), model.begin() + model.size() / 2)},
      {"badroot.tflite", badRoot},
  };
  for (const auto& [name, bytes] : files) {
    log.clear();
    expectModelError(writeModel(name, bytes), "Failed to create TensorFlowLite Model");
    EXPECT_TRUE(log.contains("Not a model file the runtime can read (" + std::to_string(bytes.size()) + " bytes)"))
        << name;
  }
  log.clear();
  expectModelError((dir / "missing.tflite").string(), "Failed to create TensorFlowLite Model");
  EXPECT_TRUE(log.contains("Cannot load file://" + (dir / "missing.tflite").string())) << log.lines().front();
}

TEST(FileUtil, RelativePathsComeFromTheStreamingAssetsFolder) {
  struct Case {
    engine::PlatformKind platform;
    std::string assets, path, address;
  };
  const std::vector<Case> cases{
      {engine::PlatformKind::LinuxPlayer, "/game/assets", "m.tflite", "file:///game/assets/m.tflite"},
      {engine::PlatformKind::LinuxPlayer, "/game/assets", "/elsewhere/m.tflite", "file:///elsewhere/m.tflite"},
      {engine::PlatformKind::Android, "jar:file:///data/app/base.apk!/assets", "m.tflite",
       "jar:file:///data/app/base.apk!/assets/m.tflite"},
      {engine::PlatformKind::Android, "/unused", "jar:file:///data/app/base.apk!/assets/m.tflite",
       "jar:file:///data/app/base.apk!/assets/m.tflite"},
  };
  for (const Case& c : cases) {
    engine::Log log;
    const engine::Files files(c.assets, "/tmp", c.platform);
    EXPECT_TRUE(wreckroom::FileUtil::LoadFile(files, log, c.path).empty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("Cannot load " + c.address + ": ", 0), 0u) << log.lines()[0];
  }
  EXPECT_TRUE(wreckroom::FileUtil::IsPathRooted("jar:file:///x.apk!/a"));
  EXPECT_TRUE(wreckroom::FileUtil::IsPathRooted("/a/b"));
  EXPECT_FALSE(wreckroom::FileUtil::IsPathRooted("a/b"));
  EXPECT_FALSE(wreckroom::FileUtil::IsPathRooted("file:///a"));
}

}  // namespace
