// wreckroom-modelwriter as a separate process would use it: a float model written, then quantised
// from calibration pictures given as PNG files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tensorflow/lite/c/c_api.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "modelwriter/Calibration.h"
#include "platform/render/Png.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
namespace mw = wreckroom::modelwriter;

// Each test gets a fixture of its own, and with it its own scratch directory for models, pictures
// and captured output.
class ModelWriterCommand : public ::testing::Test {
 protected:
  testsupport::TempDir dir;

  // The command's exit code; what it prints goes to `output.txt`.
  int run(const std::string& arguments) {
    // The file redirection precedes 2>&1, so error messages reach output.txt too, where the
    // refusal test looks for them. Each run overwrites the text of the one before, so output() has
    // to be read before the next run.
    const int status = std::system(
        (std::string(WR_MODELWRITER_COMMAND) + " " + arguments + " > " + (dir / "output.txt").string() + " 2>&1")
            .c_str());
    // std::system returns a wait status, from which WEXITSTATUS takes the exit code. The -1 for a
    // shell that did not exit normally matches neither 0 nor 1, the codes the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string output() const {
    std::ifstream in(dir / "output.txt");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // A calibration picture of `size` x `size` as a PNG file.
  std::string savePicture(const std::string& name, int size, unsigned seed) {
    const mw::Picture rgb = mw::calibrationPictures(size, size, 1, seed)[0];
    render::Texture2D image(size, size, render::TextureFormat::RGB24);
    // With size 64 a row is 192 bytes, and the picture's row 0 goes to offset 63 * 192 = 12096,
    // the last row of the texture.
    const auto row = static_cast<std::size_t>(size) * 3;
    for (int y = 0; y < size; ++y)  // the image is bottom row first
      std::copy_n(
          rgb.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row), row,
          image.rawTextureData().begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(size - 1 - y) * row));
    render::savePng(image, dir / name);
    return (dir / name).string();
  }
  TfLiteType inputType(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // TfLiteModelCreate does not copy the buffer, so bytes must outlive the model.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TfLiteModel* model = TfLiteModelCreate(bytes.data(), bytes.size());
    TfLiteInterpreter* interpreter = TfLiteInterpreterCreate(model, nullptr);
    // The tensor belongs to the interpreter, so its type is read before the deletion. A file that
    // yields no interpreter gives kTfLiteNoType, which fails the caller's comparison.
    const TfLiteType type =
        interpreter ? TfLiteTensorType(TfLiteInterpreterGetInputTensor(interpreter, 0)) : kTfLiteNoType;
    TfLiteInterpreterDelete(interpreter);
    TfLiteModelDelete(model);
    return type;
  }
};

TEST_F(ModelWriterCommand, QuantisesAFloatModelOnGivenOrBuiltInPictures) {
  const std::string floatModel = (dir / "float.tflite").string();
  ASSERT_EQ(run("small-ssd-float " + floatModel), 0) << output();
  const std::string pictures = savePicture("a.png", 64, 1) + " " + savePicture("b.png", 64, 2);
  ASSERT_EQ(run("--quantise uint8 " + floatModel + " " + (dir / "uint8.tflite").string() + " " + pictures), 0)
      << output();
  EXPECT_EQ(inputType(dir / "uint8.tflite"), kTfLiteUInt8);
  // Without picture arguments the command calibrates on its built-in ones.
  ASSERT_EQ(run("--quantise int8 " + floatModel + " " + (dir / "int8.tflite").string()), 0) << output();
  EXPECT_EQ(inputType(dir / "int8.tflite"), kTfLiteInt8);
}

TEST_F(ModelWriterCommand, RefusesPicturesOfAnotherSizeAndUnknownTypes) {
  const std::string floatModel = (dir / "float.tflite").string();
  ASSERT_EQ(run("small-ssd-float " + floatModel), 0) << output();
  EXPECT_EQ(run("--quantise uint8 " + floatModel + " " + (dir / "out.tflite").string() + " " +
                savePicture("small.png", 32, 1)),
            1);
  EXPECT_NE(output().find("calibration picture 0 does not fit the model's input"), std::string::npos) << output();
  EXPECT_EQ(run("--quantise int4 " + floatModel + " " + (dir / "out.tflite").string()), 1);
  EXPECT_NE(output().find("the type is uint8 or int8, not 'int4'"), std::string::npos) << output();
  // Both refused commands named this output path, so one check shows that neither left a file.
  EXPECT_FALSE(fs::exists(dir / "out.tflite"));
}

}  // namespace
