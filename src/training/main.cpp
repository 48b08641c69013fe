// wreckroom-train-detector: trains the toy-car detector on data set folders and writes the
// quantised model with its label map; or writes a small synthetic data set.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "modelwriter/MobileSsd.h"
#include "training/DetectorData.h"
#include "training/DetectorShapes.h"
#include "training/Export.h"
#include "training/SyntheticSet.h"
#include "training/TrainDetector.h"

namespace {

using namespace wreckroom::training;
namespace fs = std::filesystem;

// Values of the train subcommand. CLI11 leaves a bound variable as it is when its option is
// absent, so these initialisers are the defaults.
struct TrainArgs {
  std::vector<std::string> dataSets;
  std::string out;
  std::string name = "blue_toy_car";
  std::string shape = "game";
  std::string orientation = "portrait";
  unsigned seed = 1;
  int epochs = 40;
  // 0 means "not given": epochs then decide the length. The option's check refuses 0, so it can't
  // be typed.
  int steps = 0;
  int batch = 32;
  float learningRate = 2e-3f;
  // hardware_concurrency() may return 0 where the count is unknown, hence the floor of 1.
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  bool noAugment = false;
  int calibrationFrames = 64;
  std::string modelWriter = WR_MODELWRITER_COMMAND;
};

// Runs the whole job in order: names checked, frames read, training, float model, quantised model,
// label map. A failure throws to main(), and the files written up to then stay.
void train(const TrainArgs& args) {
  const std::optional<wreckroom::modelwriter::SsdDescription> shape = detectorShape(args.shape);
  if (!shape) throw std::runtime_error("unknown model shape '" + args.shape + "'");
  // Empty both for "any" and for an unknown name; the next test tells them apart. Left empty, it
  // reaches the augmentation as "no fixed orientation".
  const std::optional<engine::ScreenOrientation> orientation = orientationNamed(args.orientation);
  if (!orientation && args.orientation != "any")
    throw std::runtime_error("unknown orientation '" + args.orientation + "'");

  std::vector<TruthFrame> frames;
  // All folders feed one list in the order given, so a folder named twice contributes its frames
  // twice.
  for (const std::string& folder : args.dataSets) {
    const std::vector<TruthFrame> set = readDataSet(folder);
    frames.insert(frames.end(), set.begin(), set.end());
  }
  // Tested before the output folder is made, and before the first and last frames are relied on
  // for step counts.
  if (frames.empty()) throw std::runtime_error("the data sets hold no frames");
  const fs::path out(args.out);
  fs::create_directories(out);

  TrainingOptions options;
  options.shape = *shape;
  options.batch = args.batch;
  // Whole batches only: 100 frames in batches of 32 give 3 steps an epoch, so 40 epochs make 120
  // steps. With 10 frames the division gives 0, raised to 1 so that training has a step and the
  // modulus below is never zero.
  const int perEpoch = std::max<int>(1, static_cast<int>(frames.size()) / std::max(1, args.batch));
  options.steps = args.steps > 0 ? args.steps : args.epochs * perEpoch;
  options.learningRate = args.learningRate;
  options.seed = args.seed;
  options.threads = args.threads;
  options.augmentation.enabled = !args.noAugment;
  options.augmentation.orientation = orientation;
  std::ofstream log(out / "training.csv");
  log << "step,epoch,loss,box_loss,class_loss,seconds\n";
  std::fprintf(stderr, "training on %zu frames, %d steps of %d, %d threads, model %s (%d x %d)\n", frames.size(),
               options.steps, options.batch, options.threads, args.shape.c_str(), shape->inputSize, shape->inputSize);
  // Progress on standard error: the mean losses since the last line.
  const int every = std::max(1, std::min(perEpoch, 50));
  double loss = 0, boxLoss = 0, classLoss = 0;
  int summed = 0;
  // Captures the log and the running sums by reference, so it must not be called once train() has
  // returned.
  options.progress = [&](const TrainingProgress& p) {
    log << p.step << ',' << p.epoch << ',' << p.loss << ',' << p.boxLoss << ',' << p.classLoss << ',' << p.seconds
        << '\n';
    loss += p.loss, boxLoss += p.boxLoss, classLoss += p.classLoss, ++summed;
    // The CSV gets a row at each call, standard error only at multiples of `every` and at the last
    // step. Called once a step from 1, with `every` 50 and 120 steps, it prints at 50, 100 and
    // 120, the last line averaging 20 steps.
    if (p.step % every != 0 && p.step != p.steps) return;
    log.flush();
    std::fprintf(stderr, "epoch %d/%d step %d/%d loss %.4f (box %.4f, class %.4f) %.1f s\n", p.epoch, p.epochs, p.step,
                 p.steps, loss / summed, boxLoss / summed, classLoss / summed, p.seconds);
    loss = boxLoss = classLoss = 0, summed = 0;
  };
  const TrainedDetector trained = trainDetector(frames, options);
  // Both references point into `trained`, which therefore has to live until the model is written.
  const WeightsByName& weights = trained.weights;
  const ScoreCalibration& c = trained.scores;
  if (c.cars > 0 && c.empties > 0)
    std::fprintf(stderr,
                 "score offset %+.2f from %d held-out frames: %.1f %% of their %d cars found, %.1f %% of the %d "
                 "without a car detected\n",
                 c.offset, c.cars + c.empties, 100 * c.recall, c.cars, 100 * c.falseRate, c.empties);
  else
    std::fprintf(stderr, "score offset 0: the held-out frames need cars and frames without (%d and %d)\n", c.cars,
                 c.empties);
  // A stream keeps its failed state, so this one test also catches a failed open and earlier
  // failed writes.
  if (!log.flush()) throw std::runtime_error("cannot write " + (out / "training.csv").string());

  // The writer asks for weights by name and the callback returns a copy. A name the network lacks
  // stops the run before a model file is written; the second argument is ignored.
  const std::vector<std::uint8_t> floatModel =
      wreckroom::modelwriter::floatSsd(*shape, [&](const std::string& name, const std::vector<std::int32_t>&) {
        const auto found = weights.find(name);
        if (found == weights.end()) throw std::runtime_error("the trained network has no weights " + name);
        return found->second;
      });
  const fs::path floatFile = out / (args.name + ".float.tflite");
  const fs::path modelFile = out / (args.name + ".tflite");
  // The child process is given paths, not bytes, so the float model must be on disk before
  // quantising. It stays beside the quantised one afterwards.
  writeBytes(floatFile, floatModel);
  const fs::path calibration = out / "calibration";
  // These pictures need one definite orientation, so "any" falls back to portrait here.
  const auto pictures =
      writeCalibrationPictures(frames, shape->inputSize, args.calibrationFrames,
                               orientation.value_or(engine::ScreenOrientation::Portrait), calibration);
  std::fprintf(stderr, "quantising on %zu pictures\n", pictures.size());
  quantiseInChildProcess(args.modelWriter, floatFile, modelFile, pictures);
  // Only after quantising has returned, since it works from these pictures. If it throws, the
  // folder stays.
  fs::remove_all(calibration);
  writeLabelMap(out / (args.name + "_labels.txt"));
  std::fprintf(stderr, "wrote %s and %s\n", modelFile.c_str(), (out / (args.name + "_labels.txt")).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Trains the toy-car detector, or writes a synthetic data set"};
  // Exactly one subcommand, so just one of the two branches after parsing does work.
  app.require_subcommand(1);

  // The options hold references to these members, so `t` has to outlive the parse.
  TrainArgs t;
  CLI::App* trainCommand =
      app.add_subcommand("train", "Train on data set folders; write NAME.tflite and its label map");
  trainCommand->add_option("DATA", t.dataSets, "Data set folders (truth.jsonl and PNG frames)")->required();
  trainCommand->add_option("--out", t.out, "Output folder")->required();
  trainCommand->add_option("--name", t.name, "Model file name, without .tflite");
  trainCommand->add_option("--shape", t.shape, "Model shape: game or tiny");
  trainCommand->add_option("--orientation", t.orientation,
                           "Screen orientation of frames that do not name one (portrait, portrait_upside_down, "
                           "landscape_left, landscape_right), or any: each sample at random");
  trainCommand->add_option("--seed", t.seed, "Seed of the weights, the data order and the augmentation");
  trainCommand->add_option("--epochs", t.epochs, "Passes over the frames")->check(CLI::PositiveNumber);
  trainCommand->add_option("--steps", t.steps, "Training steps (instead of --epochs)")->check(CLI::PositiveNumber);
  trainCommand->add_option("--batch", t.batch, "Frames per step")->check(CLI::PositiveNumber);
  trainCommand->add_option("--learning-rate", t.learningRate, "Peak learning rate")->check(CLI::PositiveNumber);
  trainCommand->add_option("--threads", t.threads, "Threads (default: all cores)")->check(CLI::PositiveNumber);
  trainCommand->add_flag("--no-augment", t.noAugment, "Show the frames as the game does, unchanged");
  trainCommand->add_option("--calibration-frames", t.calibrationFrames, "Frames to calibrate the quantisation on")
      ->check(CLI::PositiveNumber);
  trainCommand->add_option("--modelwriter", t.modelWriter, "The wreckroom-modelwriter command");

  SyntheticSetOptions s;
  std::string syntheticOut;
  CLI::App* syntheticCommand = app.add_subcommand("synthetic", "Write a small synthetic data set");
  syntheticCommand->add_option("--out", syntheticOut, "Output folder")->required();
  syntheticCommand->add_option("--seed", s.seed, "Seed");
  syntheticCommand->add_option("--frames", s.frames, "Frames")->check(CLI::PositiveNumber);

  // This macro returns from main() itself, for --help as well as for bad arguments; the handler
  // below sees only failures of the work.
  CLI11_PARSE(app, argc, argv);
  try {
    if (trainCommand->parsed()) train(t);
    if (syntheticCommand->parsed()) writeSyntheticSet(syntheticOut, s);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wreckroom-train-detector: %s\n", e.what());
    return 1;
  }
  return 0;
}
