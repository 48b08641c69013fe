// wreckroom-modelwriter: writes a built-in demo model, or rewrites a detector so that the raw
// tensors feeding its post-processing are its outputs.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "modelwriter/ModelWriter.h"

namespace {

void usage() {
  std::fputs(
      "usage: wreckroom-modelwriter --list\n"
      "       wreckroom-modelwriter NAME OUTPUT.tflite\n"
      "       wreckroom-modelwriter --raw-outputs INPUT.tflite OUTPUT.tflite\n",
      stderr);
}

void save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace wreckroom::modelwriter;
  try {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
      for (const std::string& name : demoModelNames()) std::printf("%s\n", name.c_str());
      return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--raw-outputs") == 0) {
      const std::vector<std::uint8_t> model = load(argv[2]);
      save(argv[3], withOutputs(model, postProcessInputs(model, 2)));
      return 0;
    }
    if (argc == 3) {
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
