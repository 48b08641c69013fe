// The trainer as a separate process: a tiny model trained for a few steps on a tiny synthetic set
// learns, and what it writes reads back in the game's runner, in the project's runtime and in the
// independent reference. (The trainer's own library never shares a process with the runtime.)
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "ArmnnReference.h"
#include "CApiModel.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/render/Png.h"
#include "support/TempDir.h"
#include "tracking/LabelMap.h"
#include "tracking/SSD.h"
#include "training/DetectorData.h"
#include "training/SyntheticSet.h"

namespace {

namespace fs = std::filesystem;
namespace training = wreckroom::training;

std::string text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The losses of training.csv, step by step.
std::vector<float> losses(const fs::path& csv) {
  std::istringstream in(text(csv));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "step,epoch,loss,box_loss,class_loss,seconds");
  std::vector<float> out;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string step, epoch, loss;
    std::getline(fields, step, ',');
    std::getline(fields, epoch, ',');
    std::getline(fields, loss, ',');
    out.push_back(std::stof(loss));
  }
  return out;
}

struct Detection {
  float score;
  training::Box box;  // parts of the input's side
};

// The post-processing's outputs: boxes (ymin, xmin, ymax, xmax), classes, scores, count.
std::vector<Detection> detections(const std::map<std::string, reference::Tensor>& outputs,
                                  const std::vector<std::string>& names) {
  const std::vector<float> boxes = outputs.at(names[0]).realValues(), scores = outputs.at(names[2]).realValues();
  std::vector<Detection> out;
  for (std::size_t i = 0; i < scores.size(); ++i)
    out.push_back({scores[i], {boxes[i * 4 + 1], boxes[i * 4], boxes[i * 4 + 3], boxes[i * 4 + 2]}});
  return out;
}

float mean(std::vector<float>::const_iterator first, std::vector<float>::const_iterator last) {
  return std::accumulate(first, last, 0.0f) / static_cast<float>(last - first);
}

// The trainer's exit code; what it prints goes to DIR/output.txt, its files to DIR/OUT.
// One thread: the trainer's threads wait on each other every step, and on a two-core machine that
// other tests keep busy two of them took minutes instead of seconds.
int train(const testsupport::TempDir& dir, const std::string& options, const std::string& out = "out") {
  const std::string command = std::string(WR_TRAIN_DETECTOR_COMMAND) + " train --shape tiny --batch 8 --threads 1 " +
                              options + " --out " + (dir / out).string() + " " + (dir / "set").string() + " > " +
                              (dir / "output.txt").string() + " 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void writeTinySet(const testsupport::TempDir& dir) {
  training::writeSyntheticSet(dir / "set", {.frames = 32, .seed = 4, .width = 160, .height = 120});
}

void expectLossFellAndProgressShown(const testsupport::TempDir& dir) {
  const std::vector<float> l = losses(dir / "out" / "training.csv");
  ASSERT_EQ(l.size(), 150u);
  EXPECT_LT(mean(l.end() - 10, l.end()), 0.6f * mean(l.begin(), l.begin() + 10));
  const std::string output = text(dir / "output.txt");
  EXPECT_NE(output.find("step 150/150 loss"), std::string::npos) << output;
  // The calibration pictures are gone; the float model stays beside the quantised one.
  EXPECT_FALSE(fs::exists(dir / "out" / "calibration"));
  EXPECT_TRUE(fs::exists(dir / "out" / "blue_toy_car.float.tflite"));
}

void expectLabelMapNamesTheCarAsClassZero(const testsupport::TempDir& dir) {
  const std::string labels = text(dir / "out" / "blue_toy_car_labels.txt");
  EXPECT_EQ(labels, "BlueToyCar\n");
  EXPECT_EQ(wreckroom::labelName(wreckroom::splitLabelMap(labels), 0), "BlueToyCar");
}

void expectModelReadsBackInTheRunnerAndAgreesWithTheReference(const testsupport::TempDir& dir) {
  const std::vector<training::TruthFrame> frames = training::readDataSet(dir / "set");
  const auto withCar = std::find_if(frames.begin(), frames.end(), [](const training::TruthFrame& f) {
    return f.carBox && f.carVisible > 0.9f && f.carBox->height() > 20;
  });
  ASSERT_NE(withCar, frames.end());
  const auto picture = render::loadPng(withCar->picture);

  // The game's runner: a uint8 input of the model's size and ten results.
  engine::Log log;
  const engine::Files files(dir.path(), dir.path(), engine::PlatformKind::LinuxPlayer);
  const fs::path model = dir / "out" / "blue_toy_car.tflite";
  wreckroom::SSD ssd(files, log, model.string());
  wreckroom::ResizeOptions options = ssd.ResizeOptions();
  EXPECT_EQ(options.width, 64);
  EXPECT_EQ(options.height, 64);
  const training::ConversionTurn turn = training::conversionTurn(engine::ScreenOrientation::Portrait);
  options.rotationDegree = turn.rotationDegree;
  options.flipX = turn.flipX;
  options.flipY = turn.flipY;
  ssd.ResizeOptions(options);
  ssd.Invoke(*picture);
  for (const wreckroom::SSD::Result& r : ssd.GetResults()) {
    EXPECT_GE(r.score, 0.0f);
    EXPECT_LE(r.score, 1.0f);
    if (r.score > 0) {
      EXPECT_EQ(r.classID, 0);
    }
  }

  // The same input in the project's runtime and in Arm NN's reference backend.
  const std::vector<std::uint8_t> file = reference::readFile(model.string());
  reference::CApiModel project(file, 2);
  const reference::ArmnnModel armnn(file);
  ASSERT_EQ(project.inputs().at(0).type, reference::ElementType::UInt8);
  ASSERT_EQ(project.inputs().at(0).shape, (std::vector<std::uint32_t>{1, 64, 64, 3}));
  const std::vector<std::vector<std::uint8_t>> input{
      training::modelInput(*picture, training::View::forOrientation(engine::ScreenOrientation::Portrait), 64)};
  const auto ours = project.run(input);
  const auto theirs = armnn.run(input);
  const std::vector<std::string> names = project.outputNames();
  ASSERT_EQ(names.size(), 4u);
  const std::vector<Detection> ourDetections = detections(ours, names), theirDetections = detections(theirs, names);
  ASSERT_EQ(ourDetections.size(), 10u);
  ASSERT_EQ(theirDetections.size(), 10u);
  // Scores within a couple of steps of their grid and the same boxes, for the detections clearly
  // above the tenth (below it, near-ties may keep other boxes).
  const float step = 1.0f / 256, cut = ourDetections.back().score + 3 * step;
  int compared = 0;
  for (const Detection& d : ourDetections) {
    if (d.score <= cut) continue;
    ++compared;
    const bool found = std::any_of(theirDetections.begin(), theirDetections.end(), [&](const Detection& t) {
      return std::abs(t.score - d.score) <= 2.5f * step && training::intersectionOverUnion(t.box, d.box) >= 0.9f;
    });
    EXPECT_TRUE(found) << "score " << d.score << " box " << d.box.left << " " << d.box.top;
  }
  EXPECT_GT(compared, 0) << "a trained model tells some boxes from the rest";
  // And the runner saw the same: its conversion is the trainer's.
  EXPECT_NEAR(ssd.GetResults()[0].score, ourDetections[0].score, 2.5f * step);
}

// One training run (a few seconds) serves all the checks.
TEST(Trainer, TinyTrainingLearnsAndItsModelReadsBackEverywhere) {
  const testsupport::TempDir dir;
  writeTinySet(dir);
  ASSERT_EQ(train(dir, "--steps 150 --seed 3 --no-augment --learning-rate 1e-2 --calibration-frames 8"), 0)
      << text(dir / "output.txt");
  {
    SCOPED_TRACE("the loss");
    expectLossFellAndProgressShown(dir);
  }
  {
    SCOPED_TRACE("the label map");
    expectLabelMapNamesTheCarAsClassZero(dir);
  }
  {
    SCOPED_TRACE("reading the model back");
    expectModelReadsBackInTheRunnerAndAgreesWithTheReference(dir);
  }
}

// The shipped model is made again from its seed: the same seed, data and threads give the same
// file, another seed another one.
TEST(Trainer, TheSeedDecidesTheModel) {
  const testsupport::TempDir dir;
  writeTinySet(dir);
  for (const auto& [seed, out] : {std::pair{"5", "first"}, std::pair{"5", "again"}, std::pair{"6", "other"}})
    ASSERT_EQ(train(dir, std::string("--steps 8 --calibration-frames 2 --seed ") + seed, out), 0)
        << text(dir / "output.txt");
  const auto model = [&](const char* out) { return text(dir / out / "blue_toy_car.tflite"); };
  EXPECT_EQ(model("first"), model("again"));
  EXPECT_NE(model("first"), model("other"));
}

}  // namespace
