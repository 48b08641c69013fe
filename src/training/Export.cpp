/*
 * Writes the files that follow training and runs the quantising step between them.
 * `writeCalibrationPictures` renders frames through the same `View` and `modelInput` as the
 * training samples, without augmentation, and returns the paths that `quantiseInChildProcess`
 * passes on to the model writer. The float model must already be on disk by then, since the child
 * gets only file names. Failures to start, run or write surface as std::runtime_error.
 */
#include "training/Export.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/render/Png.h"
#include "training/DetectorShapes.h"

// Hands the child this process's own environment.
extern char** environ;

namespace wreckroom::training {

std::vector<std::filesystem::path> writeCalibrationPictures(const std::vector<TruthFrame>& frames, int size, int count,
                                                            engine::ScreenOrientation orientation,
                                                            const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::vector<std::filesystem::path> files;
  // A count below 1 still asks for one picture. An empty set makes `wanted` 0, so the loop and its
  // division are never reached.
  const std::size_t wanted = std::min(frames.size(), static_cast<std::size_t>(std::max(count, 1)));
  for (std::size_t i = 0; i < wanted; ++i) {
    // Spreads the picks over the set: 4 out of 10 frames takes 0, 2, 5 and 7.
    const TruthFrame& frame = frames[i * frames.size() / wanted];
    const std::unique_ptr<render::Texture2D> picture = render::loadPng(frame.picture);
    const std::vector<std::uint8_t> input =
        modelInput(*picture, View::forOrientation(frameOrientation(frame, orientation)), size);
    render::Texture2D image(size, size, render::TextureFormat::RGB24);
    std::span<std::uint8_t> bytes = image.rawTextureData();
    const auto row = static_cast<std::size_t>(size) * 3;
    for (std::size_t y = 0; y < static_cast<std::size_t>(size); ++y)  // the image is bottom row first
      std::memcpy(bytes.data() + (static_cast<std::size_t>(size) - 1 - y) * row, input.data() + y * row, row);
    files.push_back(folder / ("calibration_" + std::to_string(i) + ".png"));
    render::savePng(image, files.back());
  }
  return files;
}

void quantiseInChildProcess(const std::filesystem::path& modelWriter, const std::filesystem::path& floatModel,
                            const std::filesystem::path& quantisedModel,
                            const std::vector<std::filesystem::path>& pictures) {
  std::vector<std::string> args{modelWriter.string(), "--quantise", "uint8", floatModel.string(),
                                quantisedModel.string()};
  for (const std::filesystem::path& p : pictures) args.push_back(p.string());
  // These pointers lead into the strings of `args`, which must therefore be complete before this
  // loop and stay unchanged until the spawn. The closing null marks the end of the list.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  // The path is used as given, without a search through PATH. The error comes back as the return
  // value, not in errno.
  if (const int error = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ); error != 0)
    throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(error));
  int status = 0;
  // A signal can interrupt the wait while the child still runs, so EINTR waits again.
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) throw std::runtime_error("lost the model writer: " + std::string(std::strerror(errno)));
  // The exit code has meaning only after a normal exit, so that is tested first.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(
        "the model writer could not quantise " + floatModel.string() +
        (WIFEXITED(status) ? " (exit code " + std::to_string(WEXITSTATUS(status)) + ")" : " (it was killed)"));
}

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that could not be opened also ends here, as writes to a failed stream do nothing.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void writeLabelMap(const std::filesystem::path& file) {
  // The post-processing numbers classes without the background, so the car is class 0: the
  // map's first line.
  std::ofstream out(file, std::ios::binary);
  out << kCarLabel << '\n';
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace wreckroom::training
