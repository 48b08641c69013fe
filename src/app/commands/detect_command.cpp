/*
 * Registers the `detect` subcommand and carries out its work. Parsing fills a shared DetectArgs,
 * and the callback passes it to detect, which checks the model file, reads the labels, loads the
 * picture, runs the model and writes JSON lines to `out`. The helpers report trouble by throwing,
 * and only the callback turns an exception into a message on `err` and an exit code.
 */
#include "app/commands/detect_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/engine/Error.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/render/Png.h"
#include "tracking/LabelMap.h"
#include "tracking/SSD.h"

namespace commands {

namespace {

// Floats written as float32 in their shortest form, fields in insertion order.
using Json =
    nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

struct DetectArgs {
  std::string model;
  std::string labels;
  std::string image;
  // 0 means the option was not given: the model still runs once, but no timing line is printed.
  int repeat = 0;
  bool verbose = false;
};

// Refuses a path that names no readable file, saying why: `what` names the file's role.
void expectReadableFile(const std::string& path, const std::string& what) {
  // With an error_code the status call does not throw, so the user gets the messages below rather
  // than a filesystem_error.
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) throw engine::EngineError(what + " " + path + " does not exist");
  // Has to come before the open: on Linux a folder can be opened for reading, and only the reads
  // fail.
  if (std::filesystem::is_directory(status)) throw engine::EngineError(path + " is a folder, not a " + what);
  if (!std::ifstream(path, std::ios::binary))
    throw engine::EngineError("cannot open " + what + " " + path + ": " + std::strerror(errno));
}

// Labels are optional: an empty path gives an empty list, while a path that was given must be
// readable.
std::vector<std::string> readLabels(const std::string& path) {
  if (path.empty()) return {};
  expectReadableFile(path, "labels file");
  std::ifstream in(path, std::ios::binary);
  std::string text;
  // The last read usually comes up short and fails, yet gcount still counts its bytes. A 5000-byte
  // file arrives as 4096, then 904, and the next read of 0 bytes ends the loop.
  char chunk[4096];
  // Cleared so that the message below cannot quote an error left by an earlier call.
  errno = 0;
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) text.append(chunk, static_cast<std::size_t>(in.gcount()));
  // Reaching the end of the file sets the eof and fail bits but not bad, so this catches real read
  // errors only.
  if (in.bad()) {
    throw engine::EngineError("cannot read labels file " + path + ": " +
                              (errno ? std::strerror(errno) : "the read failed"));
  }
  return wreckroom::splitLabelMap(text);
}

// Takes a copy because it sorts. The list must not be empty, or the even branch would index before
// its start. {3, 1, 2} gives 2, and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void detect(const DetectArgs& args, std::ostream& out, engine::Log& log) {
  expectReadableFile(args.model, "model file");
  const std::vector<std::string> labels = readLabels(args.labels);
  const std::unique_ptr<render::Texture2D> picture = render::loadPng(args.image);
  // Relative paths are the user's, not the streaming assets folder's.
  const engine::Files files(std::filesystem::current_path(), engine::Files::defaultPersistentDataPath(),
                            engine::PlatformKind::LinuxPlayer);
  wreckroom::SSD ssd(files, log, std::filesystem::absolute(args.model).string());
  // The picture is stored bottom row first: no turn and no mirror shows it upright.
  wreckroom::ResizeOptions options = ssd.ResizeOptions();
  options.flipX = false;
  options.flipY = false;
  // `options` is a copy, so the flips take effect only once it is handed back, ahead of the first
  // run.
  ssd.ResizeOptions(options);

  // At least one run, so `results` is set and `millis` has an entry by the time they are used
  // below.
  const int runs = std::max(args.repeat, 1);
  std::vector<double> millis;
  const std::array<wreckroom::SSD::Result, 10>* results = nullptr;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ssd.Invoke(*picture);
    // Fetched before the clock is read, so its cost counts in the run's time. Each run overwrites
    // the pointer, and only the last run's results are printed.
    results = &ssd.GetResults();
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  for (const wreckroom::SSD::Result& r : *results) {
    Json line;
    line["classID"] = r.classID;
    line["label"] = wreckroom::labelName(labels, r.classID);
    line["score"] = r.score;
    line["rect"] = Json{{"x", r.rect.x}, {"y", r.rect.y}, {"width", r.rect.width}, {"height", r.rect.height}};
    // A label that is not valid UTF-8 would make a plain dump throw; here its bad bytes become
    // replacement characters.
    out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  }
  if (args.repeat > 0) {
    Json timing;
    timing["runs"] = runs;
    timing["medianMs"] = static_cast<float>(median(millis));
    out << timing.dump() << '\n';
  }
}

}  // namespace

void registerDetectCommand(CLI::App& app, std::ostream& out, std::ostream& err) {
  // Shared with the callback, which runs during parsing, after this function has returned.
  auto args = std::make_shared<DetectArgs>();
  CLI::App* cmd = app.add_subcommand("detect", "Print the ten detections of the detector model on one PNG picture");
  cmd->add_option("--model", args->model, "Model file")->required();
  cmd->add_option("--labels", args->labels, "Label map, one class name per line");
  cmd->add_option("--repeat", args->repeat, "Run N times and print the median time of a run")
      ->check(CLI::Validator(
          [](const std::string& value) {
            long long runs = 0;
            // Only a whole number below 1 is refused here: "0" and "-3" get the message, while
            // "2x" or a number too big for long long passes on to the conversion.
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), runs);
            // What is no number at all is left to the option's own conversion to refuse.
            const bool below = error == std::errc() && end == value.data() + value.size() && runs < 1;
            return below ? "the number of runs is 1 or more, not " + value : std::string();
          },
          "N >= 1"));
  cmd->add_flag("--verbose", args->verbose, "Print the runtime's log lines");
  cmd->add_option("IMAGE", args->image, "PNG picture")->required();
  cmd->callback([args, &out, &err] {
    engine::Log log;
    if (args->verbose) log.setEcho([&err](const std::string& line) { err << line << '\n'; });
    try {
      detect(*args, out, log);
    } catch (const std::exception& e) {
      // Without --verbose the log has been silent so far, so its lines are printed now to explain
      // the failure. With it they were already echoed, and would appear twice.
      if (!args->verbose) {
        for (const std::string& line : log.lines()) err << line << '\n';
      }
      err << "wreckroom detect: " << e.what() << '\n';
      throw CLI::RuntimeError(1);
    }
  });
}

}  // namespace commands
