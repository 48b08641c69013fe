/*
 * Runs the SSD runner on model files and checks what it logs, what it decodes and which errors it
 * fails with. A fixture test writes its models into a folder of its own process, constructs an SSD
 * on the file and, where detections are needed, calls Invoke with a texture and then GetResults.
 * The probe model's boxes, classes and scores follow from the pixel bytes by arithmetic; the model
 * writer's detectors are judged by their scores. Textures are stored bottom row first, so the
 * helpers turn the rows round.
 */
#include <gtest/gtest.h>
#include <tensorflow/lite/c/c_api.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "ProbeModel.h"
#include "modelwriter/MobileSsd.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/render/Texture.h"
#include "tracking/FileUtil.h"
#include "tracking/SSD.h"

namespace {

namespace fs = std::filesystem;
namespace mw = wreckroom::modelwriter;
using wreckroom::SSD;
using wreckroom::test::builtInModel;
using wreckroom::test::kProbeRows;
using wreckroom::test::writeFile;

// Storage runs from the bottom row up, so stored row y takes entry 9 - y of kProbeRows: entry 0
// lands in stored row 9, the picture's top, and reaches the model as input row 0 once the default
// vertical mirror is off.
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

// A picture given top row first (RGB), as a texture: stored bottom row first.
std::unique_ptr<render::Texture2D> texture(const mw::Picture& rgb, int size) {
  // rgb must hold size * size * 3 bytes without padding. For size 64 a row is 192 bytes, and the
  // top row goes to offset 63 * 192 = 12096.
  auto t = std::make_unique<render::Texture2D>(size, size, render::TextureFormat::RGB24);
  const auto row = static_cast<std::size_t>(size) * 3;
  for (int y = 0; y < size; ++y)
    std::memcpy(t->rawTextureData().data() + static_cast<std::size_t>(size - 1 - y) * row,
                rgb.data() + static_cast<std::size_t>(y) * row, row);
  t->apply();
  return t;
}

// The runner's options showing a picture as it is: no turn, no mirror.
void upright(SSD& ssd) {
  // Starts from the runner's own options, so the size it took from the model stays. Clearing flipY
  // is enough on a new runner, whose turn is 0 and flipX false; changes made earlier would remain.
  wreckroom::ResizeOptions o = ssd.ResizeOptions();
  o.flipY = false;
  ssd.ResizeOptions(o);
}

// Googletest makes a new fixture for each test, so each starts with an empty log and can count
// lines exactly. A runner made in a test body is destroyed before TearDown deletes its model file.
class SsdTest : public ::testing::Test {
 protected:
  // The process id keeps test programs running side by side out of each other's folders. dir must
  // stay declared before files, which is built from it: members are initialised in declaration
  // order.
  fs::path dir = fs::path(::testing::TempDir()) / ("wr_ssd_" + std::to_string(::getpid()));
  engine::Log log;
  engine::Files files{dir, dir, engine::PlatformKind::LinuxPlayer};

  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  std::string writeModel(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return writeFile(dir / name, bytes);
  }

  // The error a runner for the file fails with ("" when it is made).
  std::string constructionError(const std::string& path) {
    // Only InterpreterError becomes text; an exception of another type leaves the helper and fails
    // the calling test.
    try {
      SSD ssd(files, log, path);
    } catch (const wreckroom::InterpreterError& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(SsdTest, ConstructionLogsTheTensorsAndShapesTheInput) {
  // A relative name is read from the streaming assets folder.
  writeModel("detector.tflite", builtInModel("small-ssd-uint8"));
  SSD ssd(files, log, "detector.tflite");
  // Log texts are matched letter for letter, "intput" included, so a change of wording in the
  // runner has to be made here too. count also shows that a line is written just once.
  EXPECT_EQ(log.count("GPU delegate unavailable, the model runs on the CPU"), 1u);
  EXPECT_EQ(log.count("intput 0: name: image, type: UInt8, dimensions: [1,64,64,3], "
                      "quantizationParams: {scale: 0.0078125 zeroPoint: 128}"),
            1u)
      << log.lines().at(1);
  EXPECT_TRUE(
      log.contains("output 0: name: detection_boxes, type: Float32, dimensions: [1,10,4], "
                   "quantizationParams: {scale: 0 zeroPoint: 0}"));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(log.contains("output " + std::to_string(i) + ": name: ")) << i;

  // Width and height come from the input dimensions [1,64,64,3]. The other fields are the runner's
  // starting values, notably flipY true, which a test wanting the picture upright has to clear.
  const wreckroom::ResizeOptions expected{.width = 64,
                                          .height = 64,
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
  ASSERT_NE(ssd.inputTex(), nullptr);
  EXPECT_EQ(ssd.inputTex()->width(), 64);
  EXPECT_EQ(ssd.inputTex()->height(), 64);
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
  // The dimensions are batch, height, width, channels, so [1,10,1,3] means height 10 and width 1.
  // Unequal sides reveal a swap that a 64 x 64 model would hide.
  EXPECT_EQ(ssd.ResizeOptions().width, 1);
  EXPECT_EQ(ssd.ResizeOptions().height, 10);

  const auto picture = probePicture();
  upright(ssd);
  ssd.Invoke(*picture);
  // This is a reference to an array the runner keeps and fills again after a later run. Whoever
  // needs the old detections must copy them, as first does below.
  const std::array<SSD::Result, 10>& results = ssd.GetResults();
  // Row 0 has the bytes (50, 25, 150): top 50/250 = 0.2, left 25/250 = 0.1, bottom 150/250 = 0.6,
  // right (25 + 150)/350 = 0.5. The rect's y is 1 - top = 0.8, and its width and height are 0.5 -
  // 0.1 and 0.6 - 0.2. The class output 25/10 - 1 = 1.5 is cut to 1, where rounding would give 2.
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
  ssd.ResizeOptions(wreckroom::ResizeOptions{ssd.ResizeOptions().width, ssd.ResizeOptions().height, 0, false, true});
  // Result i now comes from picture row 9 - i: result 0 reads R 90 and has y 1 - 90/250 = 0.64 in
  // place of 0.8.
  ssd.Invoke(*picture);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_NEAR(ssd.GetResults()[i].rect.y, 1 - kProbeRows[9 - i][0] / 250.0f, 1e-6f) << i;
  }
  EXPECT_EQ(&ssd.GetResults(), &results);
  EXPECT_NE(results[0].rect.y, first[0].rect.y);
}

// A live camera frame is turned and mirrored for its own run; what the detector stored stays.
TEST_F(SsdTest, ALiveCameraFrameLeavesTheStoredOptionsAlone) {
  SSD ssd(files, log, writeModel("probe.tflite", wreckroom::test::probeModel()));
  upright(ssd);
  const wreckroom::ResizeOptions stored = ssd.ResizeOptions();
  auto picture = probePicture();
  // A video turned by 270 degrees: with the frame's own turn (+180) and mirror, upside down.
  picture->setLiveCamera(true, 270);
  ssd.Invoke(*picture);
  EXPECT_EQ(ssd.ResizeOptions(), stored);
  // The picture is one pixel wide, so a left-right mirror cannot show; only the order of the rows
  // tells how the frame was turned.
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_NEAR(ssd.GetResults()[i].rect.y, 1 - kProbeRows[9 - i][0] / 250.0f, 1e-6f) << i;
  picture->setLiveCamera(false);
  ssd.Invoke(*picture);
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_NEAR(ssd.GetResults()[i].rect.y, 1 - kProbeRows[i][0] / 250.0f, 1e-6f) << "row " << i << " upright again";
}

// The quantised detectors score as the float model they were calibrated from: real scores that
// depend on the picture, not one value for every box.
TEST_F(SsdTest, QuantisedDetectorsGiveTheFloatModelsScores) {
  const mw::SsdDescription d = mw::SsdDescription::small64();
  const std::vector<std::uint8_t>& floatModel = builtInModel("small-ssd-float");
  const std::vector<mw::Picture> pictures = mw::calibrationPictures(d.inputSize, d.inputSize, 2, 42);
  // The float model's ten scores, run directly on the picture's real values.
  const auto floatScores = [&](const mw::Picture& picture) {
    std::vector<float> real;
    // Undoes the input quantisation: with scale 1/128 and zero point 128, byte 64 becomes -0.5.
    for (const std::uint8_t b : picture) real.push_back(d.inputQuant.scale * float(b - d.inputQuant.zeroPoint));
    TfLiteModel* model = TfLiteModelCreate(floatModel.data(), floatModel.size());
    TfLiteInterpreter* interpreter = TfLiteInterpreterCreate(model, nullptr);
    TfLiteTensorCopyFromBuffer(TfLiteInterpreterGetInputTensor(interpreter, 0), real.data(), real.size() * 4);
    EXPECT_EQ(TfLiteInterpreterInvoke(interpreter), kTfLiteOk);
    std::array<float, 10> scores{};
    TfLiteTensorCopyToBuffer(TfLiteInterpreterGetOutputTensor(interpreter, 2), scores.data(), sizeof scores);
    TfLiteInterpreterDelete(interpreter);
    TfLiteModelDelete(model);
    return scores;
  };
  for (const std::string name : {"small-ssd-uint8", "small-ssd-int8"}) {
    SCOPED_TRACE(name);
    SSD ssd(files, log, writeModel(name + ".tflite", builtInModel(name)));
    upright(ssd);
    std::vector<float> bestScores;
    for (const mw::Picture& picture : pictures) {
      ssd.Invoke(*texture(picture, d.inputSize));
      const std::array<SSD::Result, 10>& results = ssd.GetResults();
      const std::array<float, 10> want = floatScores(picture);
      for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_GT(results[i].score, 0.0f);
        EXPECT_LT(results[i].score, 1.0f);
        // Detections have to come in order of falling score; equal neighbours are allowed.
        if (i > 0) {
          EXPECT_LE(results[i].score, results[i - 1].score);
        }
        EXPECT_NEAR(results[i].score, want[i], 0.03f) << "detection " << i;
      }
      // Ten equal scores would pass the order check above, so a spread is asked for as well.
      EXPECT_GT(results[0].score - results[9].score, 0.01f) << "every box scores the same";
      bestScores.push_back(results[0].score);
    }
    EXPECT_NE(bestScores[0], bestScores[1]) << "the score does not depend on the picture";
  }
}

// Detectors that keep 20 or 100 detections give their ten best, as one that keeps ten does.
TEST_F(SsdTest, DetectorsKeepingMoreThanTenDetectionsGiveTheirTenBest) {
  mw::SsdDescription d = mw::SsdDescription::small64();
  // The three models share these calibration pictures and differ only in maxDetections, which is
  // why the comparison at the end can ask for equal floats.
  const std::vector<mw::Picture> calibration = mw::calibrationPictures(d.inputSize, d.inputSize, 4, 1);
  const auto picture = texture(mw::calibrationPictures(d.inputSize, d.inputSize, 1, 5)[0], d.inputSize);
  std::vector<std::array<SSD::Result, 10>> results;
  for (const int kept : {10, 20, 100}) {
    d.postProcessing.maxDetections = kept;
    const std::string path = writeModel("kept" + std::to_string(kept) + ".tflite",
                                        mw::calibratedModel(mw::floatSsd(d), calibration, {.input = d.inputQuant}));
    SSD ssd(files, log, path);
    // The closing bracket keeps "[1,10]" from matching a model that keeps 100 detections.
    EXPECT_TRUE(
        log.contains("output 2: name: detection_scores, type: Float32, dimensions: [1," + std::to_string(kept) + "]"));
    upright(ssd);
    ssd.Invoke(*picture);
    results.push_back(ssd.GetResults());
  }
  // results[0], from the model that keeps ten, is the reference. Keeping more may add entries
  // after the tenth but must not alter the first ten, not even in the last bit of a score.
  for (std::size_t i = 0; i < 10; ++i) {
    for (const std::size_t k : {1u, 2u}) {
      EXPECT_EQ(results[k][i].score, results[0][i].score) << i;
      EXPECT_EQ(results[k][i].classID, results[0][i].classID) << i;
      EXPECT_EQ(results[k][i].rect.x, results[0][i].rect.x) << i;
      EXPECT_EQ(results[k][i].rect.height, results[0][i].rect.height) << i;
    }
  }
}

TEST_F(SsdTest, ModelsThatAreNoDetectorsAreRefusedSayingWhatWasExpected) {
  namespace mwr = wreckroom::modelwriter;
  const std::string expected =
      "The model is not a detector: expected float32 outputs of boxes [1, N, 4], classes [1, N] and scores [1, N] "
      "with N of 10 or more, as the detection post-processing gives them; it has ";
  // A classifier: one picture in, one row of class scores out.
  mwr::ModelBuilder classifier;
  const int image = classifier.tensor("image", mwr::TensorType::UInt8, {1, 4, 4, 3}, mwr::Quant{1.0f / 128, 128});
  const int pooled = classifier.tensor("pooled", mwr::TensorType::UInt8, {1, 1, 1, 3}, mwr::Quant{1.0f / 128, 128});
  // A 4 x 4 filter on the 4 x 4 picture leaves one value for each of the three channels. The model
  // thus ends in a single uint8 output, wrong in count, type and shape.
  classifier.averagePool2d(image, pooled, {.filterH = 4, .filterW = 4, .strideH = 4, .strideW = 4});
  const int logits = classifier.tensor("logits", mwr::TensorType::UInt8, {1, 3}, mwr::Quant{1.0f / 128, 128});
  classifier.reshape(pooled, logits, {1, 3});
  classifier.inputs({image});
  classifier.outputs({logits});
  mw::SsdDescription five = mw::SsdDescription::small64();
  // Five detections cannot fill the ten results that GetResults returns, so this model is refused
  // although its four outputs are those of a detector.
  five.postProcessing.maxDetections = 5;
  wreckroom::test::ProbeOptions threeBoxValues;
  threeBoxValues.boxValues = 3;
  const std::vector<std::pair<std::string, std::string>> cases{
      {writeModel("classifier.tflite", classifier.finish()),
       "1 output; output 0: name: logits, type: UInt8, dimensions: [1,3]"},
      {writeModel("threebox.tflite", wreckroom::test::probeModel(threeBoxValues)),
       "3 outputs; output 0: name: boxes, type: Float32, dimensions: [1,10,3]"},
      {writeModel("five.tflite", mw::floatSsd(five)), "4 outputs; output 0: name: detection_boxes"},
  };
  // rfind with position 0 can match only at the start, so this is a prefix check; what the message
  // says after the first output is left open.
  for (const auto& [path, outputs] : cases) EXPECT_EQ(constructionError(path).rfind(expected + outputs, 0), 0u) << path;
}

TEST_F(SsdTest, ModelsTheRunnerCannotRunFailWithTheirErrors) {
  wreckroom::test::ProbeOptions custom;
  custom.extraOp = "NoSuchOperator";
  EXPECT_EQ(constructionError(writeModel("custom.tflite", wreckroom::test::probeModel(custom))),
            "Failed to create TensorFlowLite Interpreter");
  EXPECT_TRUE(log.contains("NoSuchOperator")) << "the refused operator is named in the log";

  wreckroom::test::ProbeOptions floatInput;
  floatInput.floatInput = true;
  // Construction accepts the float input; the error comes from Invoke. The tensor takes 30 floats,
  // 120 bytes, against 30 bytes for the uint8 probe. The runner is made outside the try, so an
  // error from its constructor is not mistaken for the expected one.
  SSD ssd(files, log, writeModel("float.tflite", wreckroom::test::probeModel(floatInput)));
  try {
    ssd.Invoke(*probePicture());
    ADD_FAILURE() << "a float input was filled";
  } catch (const wreckroom::InterpreterError& e) {
    EXPECT_STREQ(e.what(), "TensorFlowLite operation failed.");
  }
}

// A class value that is not a number, or beyond int32, names no class: an error, not a made-up
// index.
TEST_F(SsdTest, ClassValuesThatAreNoIndexAreErrors) {
  // The probe's first class output is 1.5, so the factors make it NaN, 1.5e10 and -1.5e10. An
  // int32 ends near 2.1e9 either way, and in C++ converting a float beyond the integer's range is
  // undefined.
  for (const float factor : {std::numeric_limits<float>::quiet_NaN(), 1e10f, -1e10f}) {
    SCOPED_TRACE(factor);
    wreckroom::test::ProbeOptions o;
    o.classFactor = factor;
    SSD ssd(files, log, writeModel("classes.tflite", wreckroom::test::probeModel(o)));
    upright(ssd);
    // Invoke must succeed, since it stands outside the try: the class values are refused only when
    // GetResults decodes them.
    ssd.Invoke(*probePicture());
    try {
      ssd.GetResults();
      ADD_FAILURE() << "the results were decoded";
    } catch (const wreckroom::InterpreterError& e) {
      EXPECT_NE(std::string(e.what()).find("The model gave detection 0 the class value "), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find(", which is no class index"), std::string::npos) << e.what();
    }
  }
}

TEST_F(SsdTest, UnreadableOrInvalidModelFilesFailWithTheModelError) {
  const std::vector<std::uint8_t>& model = builtInModel("small-ssd-uint8");
  std::mt19937 random(7);
  std::vector<std::uint8_t> noise(4096);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  std::vector<std::uint8_t> badRoot = model;
  // Read as a little-endian number, these bytes make the offset at least 0x7f7f7f, which is
  // 8355711.
  badRoot[0] = badRoot[1] = badRoot[2] = 0x7f;  // root table offset far outside the file
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases{
      {"empty.tflite", {}},
      {"noise.tflite", noise},
      {"truncated.tflite",
       std::vector<std::uint8_t>(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(model.size() / 2))},
      {"badroot.tflite", badRoot},
  };
  for (const auto& [name, bytes] : cases) {
    // Without this a line logged for an earlier file could satisfy the check.
    log.clear();
    EXPECT_EQ(constructionError(writeModel(name, bytes)), "Failed to create TensorFlowLite Model") << name;
    EXPECT_TRUE(log.contains("Not a model file the runtime can read (" + std::to_string(bytes.size()) + " bytes)"))
        << name;
  }
  log.clear();
  // A missing file throws the same error as a broken one; the log tells them apart by naming the
  // address that could not be loaded.
  EXPECT_EQ(constructionError((dir / "missing.tflite").string()), "Failed to create TensorFlowLite Model");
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
    // The files are not expected to exist: a failed load returns no bytes and logs the address it
    // tried, which makes the resolved path visible. ASSERT_EQ stops the test before lines()[0] is
    // read from an empty log.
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
