// The C API over a writer-made detector of the usual shape: what the game's runner reads of it,
// and its runs.
#include <modelwriter/Calibration.h>
#include <tensorflow/lite/delegates/gpu/delegate.h>

#include <cmath>
#include <random>

#include "RuntimeTestSupport.h"
#include "support/TempDir.h"

namespace runtime_test {
namespace {

namespace mw = wreckroom::modelwriter;

// The small detector, written once: 64 x 64 pictures, 288 anchors, two classes.
const Bytes& detectorFile() {
  // Built on the first call and kept until the program ends, so the fixture, the one-thread run
  // and the file test all start from the same bytes.
  static const Bytes file = mw::demoModel("small-ssd-uint8");
  return file;
}

// GoogleTest makes a new fixture object for each test, so a resize in one test cannot reach the
// interpreter of the next.
class DetectorModel : public ::testing::Test {
 protected:
  // An orange oval on blue, rows top first.
  static Bytes picture() {
    Bytes image(64 * 64 * 3);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // Pixels lie row by row with three bytes each: x = 5, y = 2 starts at (2 * 64 + 5) * 3 =
        // 399.
        std::uint8_t* p = &image[static_cast<std::size_t>((y * 64 + x) * 3)];
        // Integer arithmetic keeps the edge the same everywhere. Across, 27 * 27 / 4 = 182 is
        // inside and 28 * 28 / 4 = 196 is not, so the oval spans x 5 to 59 and y 17 to 43, clear
        // of the borders.
        const bool oval = (x - 32) * (x - 32) / 4 + (y - 30) * (y - 30) < 14 * 14;
        p[0] = oval ? 240 : 30;
        p[1] = oval ? 120 : 80;
        p[2] = oval ? 20 : 200;
      }
    return image;
  }
  Loaded loaded{detectorFile()};
};

TEST_F(DetectorModel, ReportsItsTensorsAsTheRunnerReadsThem) {
  // An ASSERT, since everything below goes through the interpreter; the collected messages tell
  // why it is missing.
  ASSERT_NE(loaded.interpreter(), nullptr) << loaded.messages();
  ASSERT_EQ(TfLiteInterpreterGetInputTensorCount(loaded.interpreter()), 1);
  const TfLiteTensor* in = loaded.input(0);
  EXPECT_STREQ(TfLiteTensorName(in), "image");
  EXPECT_EQ(TfLiteTensorType(in), kTfLiteUInt8);
  EXPECT_EQ(shapeOf(in), (std::vector<std::int32_t>{1, 64, 64, 3}));
  EXPECT_EQ(TfLiteTensorByteSize(in), 64u * 64 * 3);
  // A byte q stands for (q - 128) / 128, so 0 means -1, 128 means 0 and 255 means about 0.992.
  EXPECT_NEAR(TfLiteTensorQuantizationParams(in).scale, 1.0f / 128, 1e-6);
  EXPECT_EQ(TfLiteTensorQuantizationParams(in).zero_point, 128);
  // One past the only input: the answer must be null.
  EXPECT_EQ(TfLiteInterpreterGetInputTensor(loaded.interpreter(), 1), nullptr);

  ASSERT_EQ(TfLiteInterpreterGetOutputTensorCount(loaded.interpreter()), 4);
  // Ten detections: four coordinates, a class and a score for each, then a single count.
  const std::vector<std::vector<std::int32_t>> shapes{{1, 10, 4}, {1, 10}, {1, 10}, {1}};
  for (int o = 0; o < 4; ++o) {
    SCOPED_TRACE(o);
    EXPECT_EQ(TfLiteTensorType(loaded.output(o)), kTfLiteFloat32);
    EXPECT_EQ(shapeOf(loaded.output(o)), shapes[static_cast<std::size_t>(o)]);
    // Float outputs carry no quantisation, which the API reports as scale 0 and zero point 0.
    EXPECT_EQ(TfLiteTensorQuantizationParams(loaded.output(o)).scale, 0.0f);
    EXPECT_EQ(TfLiteTensorQuantizationParams(loaded.output(o)).zero_point, 0);
  }
  EXPECT_STREQ(TfLiteTensorName(loaded.output(0)), "detection_boxes");
  EXPECT_STREQ(TfLiteVersion(), "2.14.0");
}

TEST_F(DetectorModel, DetectsTenSaneBoxesTheSameOnEveryRunAndThreadCount) {
  ASSERT_NE(loaded.interpreter(), nullptr) << loaded.messages();
  // The runner's set-up: resize every input to its own shape, then allocate.
  const std::vector<std::int32_t> shape = shapeOf(loaded.input(0));
  ASSERT_EQ(TfLiteInterpreterResizeInputTensor(loaded.interpreter(), 0, shape.data(), 4), kTfLiteOk);
  ASSERT_EQ(TfLiteInterpreterAllocateTensors(loaded.interpreter()), kTfLiteOk);

  // One buffer per output, in the order of the output tensors: boxes, classes, scores, count.
  const std::vector<Bytes> first = loaded.run({picture()});
  ASSERT_EQ(first.size(), 4u);
  const std::vector<float> boxes = as<float>(first[0]), classes = as<float>(first[1]), scores = as<float>(first[2]);
  EXPECT_EQ(as<float>(first[3]).at(0), 10.0f);
  for (std::size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    // Box i takes four floats from i * 4, so box 2 starts at 8 and its xmin is boxes[9].
    const float ymin = boxes[i * 4], xmin = boxes[i * 4 + 1], ymax = boxes[i * 4 + 2], xmax = boxes[i * 4 + 3];
    EXPECT_LT(ymin, ymax);
    EXPECT_LT(xmin, xmax);
    // An untrained detector's boxes may reach past the picture, not far.
    for (const float v : {ymin, xmin, ymax, xmax}) EXPECT_TRUE(v > -3 && v < 4) << v;
    EXPECT_TRUE(classes[i] == 0.0f || classes[i] == 1.0f) << classes[i];  // the model knows two classes
    EXPECT_GT(scores[i], 0.0f);
    EXPECT_LE(scores[i], 1.0f);
    // Scores must come best first, ties allowed. The first has no predecessor: i - 1 would wrap
    // round.
    if (i > 0) {
      EXPECT_LE(scores[i], scores[i - 1]);
    }
  }

  // The raw bytes of all four outputs are compared, so a difference in the last bit of one float
  // fails.
  EXPECT_EQ(loaded.run({picture()}), first);
  // The second argument is the thread count; splitting the work must not change a single bit.
  Loaded single(detectorFile(), 1);
  ASSERT_NE(single.interpreter(), nullptr);
  EXPECT_EQ(single.run({picture()}), first);
}

TEST_F(DetectorModel, RefusesCopiesOfTheWrongSizeAndRunsBeforeAllocation) {
  ASSERT_NE(loaded.interpreter(), nullptr);
  const Bytes small(100);
  EXPECT_EQ(TfLiteTensorCopyFromBuffer(loaded.input(0), small.data(), small.size()), kTfLiteError);
  // One float short: the boxes need 1 * 10 * 4 = 40.
  float boxes[39];
  EXPECT_EQ(TfLiteTensorCopyToBuffer(loaded.output(0), boxes, sizeof boxes), kTfLiteError);

  const std::int32_t bigger[] = {1, 72, 72, 3};
  ASSERT_EQ(TfLiteInterpreterResizeInputTensor(loaded.interpreter(), 0, bigger, 4), kTfLiteOk);
  // The resize is accepted but leaves the tensors unallocated, so a run must fail until they are
  // allocated again.
  EXPECT_EQ(TfLiteInterpreterInvoke(loaded.interpreter()), kTfLiteError);
  EXPECT_NE(loaded.messages().find("not ready"), std::string::npos) << loaded.messages();
  // A larger picture gives grids of 9 and 5 cells: more boxes than the detector has anchors.
  EXPECT_EQ(TfLiteInterpreterAllocateTensors(loaded.interpreter()), kTfLiteError);
  // The counts fit 3 boxes a cell on the fine grid and 6 on the coarse one: 8 * 8 * 3 + 4 * 4 * 6
  // = 288 for 64 pixels, 9 * 9 * 3 + 5 * 5 * 6 = 393 for 72.
  EXPECT_NE(loaded.messages().find("the anchors [288,4] do not fit the box encodings [1,393,4]"), std::string::npos)
      << loaded.messages();
}

TEST(GpuDelegate, GivesDefaultOptionsAndNoDelegate) {
  const TfLiteGpuDelegateOptionsV2 options = TfLiteGpuDelegateOptionsV2Default();
  EXPECT_EQ(options.is_precision_loss_allowed, -1);
  EXPECT_EQ(options.inference_preference, TFLITE_GPU_INFERENCE_PREFERENCE_FAST_SINGLE_ANSWER);
  EXPECT_EQ(options.inference_priority1, TFLITE_GPU_INFERENCE_PRIORITY_MAX_PRECISION);
  EXPECT_EQ(options.inference_priority2, TFLITE_GPU_INFERENCE_PRIORITY_AUTO);
  EXPECT_EQ(options.inference_priority3, TFLITE_GPU_INFERENCE_PRIORITY_AUTO);
  EXPECT_EQ(options.experimental_flags, TFLITE_GPU_EXPERIMENTAL_FLAGS_ENABLE_QUANT);
  EXPECT_EQ(options.max_delegated_partitions, 1);
  // Null even for valid options, so a caller has to be ready to go on without a delegate.
  EXPECT_EQ(TfLiteGpuDelegateV2Create(&options), nullptr);
  // Nothing to expect here: the call passes by returning.
  TfLiteGpuDelegateV2Delete(nullptr);
}

TEST(ModelFile, LoadsFromAPathAndReportsAMissingOne) {
  const testsupport::TempDir dir;
  const std::string path = (dir / "detector_model_test.tflite").string();
  // The temporary stream closes at the end of this statement, so the whole file is on disk before
  // the model is opened.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(detectorFile().data()), static_cast<std::streamsize>(detectorFile().size()));
  TfLiteModel* model = TfLiteModelCreateFromFile(path.c_str());
  EXPECT_NE(model, nullptr);
  TfLiteModelDelete(model);
  ::testing::internal::CaptureStderr();
  // The capture starts only now, so the text searched below comes from this call and not from the
  // load above.
  EXPECT_EQ(TfLiteModelCreateFromFile("/nonexistent/model.tflite"), nullptr);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("could not open '/nonexistent/model.tflite'"),
            std::string::npos);
}

}  // namespace
}  // namespace runtime_test
