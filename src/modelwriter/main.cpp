// wreckroom-modelwriter: writes a built-in model, rewrites a detector so that the raw tensors
// feeding its post-processing are its outputs, or quantises a float model from a calibration pass.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "modelwriter/Calibration.h"
#include "modelwriter/ModelWriter.h"
#include "platform/render/Png.h"

namespace {

using namespace wreckroom::modelwriter;

void usage() {
  std::fputs(
      "usage: wreckroom-modelwriter --list\n"
      "       wreckroom-modelwriter NAME OUTPUT.tflite\n"
      "       wreckroom-modelwriter --raw-outputs INPUT.tflite OUTPUT.tflite\n"
      "       wreckroom-modelwriter --quantise uint8|int8 FLOAT.tflite OUTPUT.tflite [PICTURE.png ...]\n"
      "         (calibrates on the pictures, which have the model's input size, or on built-in ones)\n",
      stderr);
}

// Replaces an existing file. The check after the write also catches a failed open, since writing
// to an unopened stream leaves it in a failed state.
void save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Stream buffer iterators take the bytes raw, without skipping whitespace; an empty file gives
  // an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A PNG file's RGB bytes, rows top first.
Picture loadPicture(const std::string& path) {
  const std::unique_ptr<render::Texture2D> image = render::loadPng(path);
  Picture picture;
  const auto& pixels = image->gpuPixels();  // bottom row first
  // Walks from the last stored row to the first to get the top row first. For a picture 3 wide and
  // 2 high, the first pixel taken is index 3.
  for (int y = image->height() - 1; y >= 0; --y)
    for (int x = 0; x < image->width(); ++x) {
      const render::Color32& p = pixels[static_cast<std::size_t>(y * image->width() + x)];
      picture.insert(picture.end(), {p.r, p.g, p.b});
    }
  return picture;
}

// Expects at least five arguments, which main checks; those from index 5 on are picture paths. The
// type is checked before any file is read.
int quantise(int argc, char** argv) {
  const std::string type = argv[2];
  if (type != "uint8" && type != "int8") throw std::runtime_error("the type is uint8 or int8, not '" + type + "'");
  const std::vector<std::uint8_t> model = load(argv[3]);
  std::vector<Picture> pictures;
  for (int i = 5; i < argc; ++i) pictures.push_back(loadPicture(argv[i]));
  if (pictures.empty()) {
    // The built-in pictures take the input's size from the model itself.
    const std::vector<std::int32_t> shape = inputShape(model);
    if (shape.size() != 4) throw std::runtime_error("the model does not take a picture [1, height, width, 3]");
    // The shape is [1, height, width, 3], while the function takes the width first, hence index 2
    // before 1. It makes 8 pictures from seed 300.
    pictures = calibrationPictures(shape[2], shape[1], 8, 300);
  }
  // The input quantisation keeps its default of 1/128 and 128, so byte 0 stands for -1 and byte
  // 128 for 0.
  const QuantiseOptions options{.type = type == "int8" ? QuantisedType::Int8 : QuantisedType::UInt8};
  save(argv[4], calibratedModel(model, pictures, options));
  return 0;
}

}  // namespace

// Returns 0 on success, 1 when an exception was reported and 2 when the arguments match no form
// and the usage is printed.
int main(int argc, char** argv) {
  try {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
      for (const std::string& name : demoModelNames()) std::printf("%s\n", name.c_str());
      return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--raw-outputs") == 0) {
      const std::vector<std::uint8_t> model = load(argv[2]);
      // The first two inputs of the post-processing operator are the box encodings and the class
      // scores; operators that neither needs are dropped.
      save(argv[3], withOutputs(model, postProcessInputs(model, 2)));
      return 0;
    }
    if (argc >= 5 && std::strcmp(argv[1], "--quantise") == 0) return quantise(argc, argv);
    // A leading dash is not taken as a model name, so a mistyped option reaches the usage text.
    if (argc == 3 && argv[1][0] != '-') {
      save(argv[2], demoModel(argv[1]));
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wreckroom-modelwriter: %s\n", e.what());
    return 1;
  }
  usage();
  return 2;
}
