/*
 * Runs the `detect` command inside the test process and checks its printed lines, error text and
 * exit code. Each test starts from a fresh temp folder holding a picture of ten one-pixel rows,
 * two models and a label file. The command line goes through a real `CLI::App`, and both output
 * streams are captured in strings. Results are then read back as one JSON object per line, while
 * failures are matched against the captured error text.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "ProbeModel.h"
#include "app/commands/detect_command.h"

namespace {

namespace fs = std::filesystem;
using wreckroom::test::kProbeRows;
using wreckroom::test::writeFile;

class DetectCommandTest : public ::testing::Test {
 protected:
  // The process id keeps test processes running at the same time out of each other's files. Tests
  // within one process share the path, so TearDown has to remove it.
  fs::path dir = fs::path(::testing::TempDir()) / ("wr_detect_" + std::to_string(::getpid()));
  // Both streams collect across calls of `run`, so a test that calls it repeatedly must clear them
  // in between.
  std::ostringstream out, err;
  std::string detector, labels;

  void SetUp() override {
    fs::create_directories(dir);
    // The probe picture as a viewer shows it: a PNG file's rows go top first.
    std::vector<std::uint8_t> rows;
    for (const auto& rgb : wreckroom::test::kProbeRows) rows.insert(rows.end(), rgb.begin(), rgb.end());
    png_image png;
    // libpng's simplified API expects a zeroed struct with the version set before the call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = 1;
    png.height = 10;
    png.format = PNG_FORMAT_RGB;
    // A row stride of 0 means tightly packed rows, here 3 bytes each. The buffer must therefore
    // hold at least 30 bytes, ten rows of one RGB pixel.
    ASSERT_TRUE(png_image_write_to_file(&png, (dir / "probe.png").c_str(), 0, rows.data(), 0, nullptr));
    writeFile(dir / "probe.tflite", wreckroom::test::probeModel());
    detector = writeFile(dir / "detector.tflite", wreckroom::test::builtInModel("small-ssd-uint8"));
    // The line feed after "roses" leaves an empty third entry, which the label check for class 2
    // relies on.
    labels = writeFile(dir / "labels.txt", std::string("ClownFish\nroses\n"));
  }
  void TearDown() override { fs::remove_all(dir); }

  // Builds a new app per call, so no option value carries over from an earlier run. The string is
  // split at spaces, so an unquoted path containing one would break apart.
  int run(const std::string& arguments) {
    CLI::App app;
    commands::registerDetectCommand(app, out, err);
    try {
      app.parse("detect " + arguments, false);
    } catch (const CLI::ParseError& e) {
      // Turns the parse exception into the exit code and writes its message to the captured
      // streams.
      return app.exit(e, out, err);
    }
    return 0;
  }

  std::vector<std::string> lines() const {
    std::vector<std::string> all;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
  }
};

TEST_F(DetectCommandTest, PrintsTheTenDetectionsOfTheUprightPicture) {
  ASSERT_EQ(
      run("--model " + (dir / "probe.tflite").string() + " --labels " + labels + " " + (dir / "probe.png").string()), 0)
      << err.str();
  const std::vector<std::string> printed = lines();
  ASSERT_EQ(printed.size(), 10u) << out.str();
  // The ordered type keeps the keys as printed; plain `nlohmann::json` would sort them and the
  // order check below would fail.
  const auto first = nlohmann::ordered_json::parse(printed[0]);
  std::vector<std::string> keys;
  for (const auto& item : first.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"classID", "label", "score", "rect"}));
  EXPECT_EQ(first["classID"], 1);
  EXPECT_EQ(first["label"], "roses");
  EXPECT_NEAR(first["score"].get<double>(), 0.6, 1e-6);
  EXPECT_NEAR(first["rect"]["x"].get<double>(), 0.1, 1e-6);
  EXPECT_NEAR(first["rect"]["y"].get<double>(), 0.8, 1e-6);
  EXPECT_NEAR(first["rect"]["width"].get<double>(), 0.4, 1e-6);
  EXPECT_NEAR(first["rect"]["height"].get<double>(), 0.4, 1e-6);
  // Class 2 is the label map's empty last entry, which names nothing.
  EXPECT_EQ(nlohmann::json::parse(printed[1])["label"], "?");
  EXPECT_EQ(nlohmann::json::parse(printed[2])["label"], "ClownFish");
  for (std::size_t i = 0; i < 10; ++i) {
    // The rect's y follows the first byte of the row: 50 in row 0 gives 1 - 50 / 250 = 0.8. An
    // upside-down picture would pair line i with row 9 - i.
    EXPECT_NEAR(nlohmann::json::parse(printed[i])["rect"]["y"].get<double>(), 1 - kProbeRows[i][0] / 250.0, 1e-6)
        << "line " << i << " is picture row " << i << " from the top";
  }
  EXPECT_EQ(err.str(), "");
}

TEST_F(DetectCommandTest, RepeatAddsTheMedianTime) {
  ASSERT_EQ(run("--repeat 3 --model " + detector + " " + (dir / "probe.png").string()), 0) << err.str();
  const std::vector<std::string> printed = lines();
  // Three runs still print ten detections once, then the timing object as the eleventh line.
  ASSERT_EQ(printed.size(), 11u);
  EXPECT_EQ(nlohmann::json::parse(printed[0])["label"], "?") << "no label map given";
  const auto timing = nlohmann::json::parse(printed[10]);
  EXPECT_EQ(timing["runs"], 3);
  EXPECT_GT(timing["medianMs"].get<double>(), 0.0);
}

// Each says what is wrong with which file, and nothing else.
TEST_F(DetectCommandTest, UnreadableFilesEndWithAMessageAndExitCodeOne) {
  std::ofstream(dir / "garbage.png") << "no picture";
  std::ofstream(dir / "garbage.tflite") << "no model";
  fs::create_directories(dir / "folder");
  const std::string model = " --model " + detector + " ";
  const std::string image = (dir / "probe.png").string();
  const auto at = [&](const char* name) { return (dir / name).string(); };
  struct Case {
    std::string arguments, message;
  };
  // Each case spoils a single file and keeps the others valid, so the message can only come from
  // that one.
  const std::vector<Case> cases{
      {model + at("missing.png"), "PNG file " + at("missing.png") + " does not exist"},
      {model + at("garbage.png"), at("garbage.png") + " is not a PNG file"},
      {model + at("folder"), at("folder") + " is a folder, not a PNG file"},
      {"--model " + at("missing.tflite") + " " + image, "model file " + at("missing.tflite") + " does not exist"},
      {"--model " + at("folder") + " " + image, at("folder") + " is a folder, not a model file"},
      {"--model " + at("garbage.tflite") + " " + image, "Failed to create TensorFlowLite Model"},
      {model + "--labels " + at("missing.txt") + " " + image, "labels file " + at("missing.txt") + " does not exist"},
      {model + "--labels " + at("folder") + " " + image, at("folder") + " is a folder, not a labels file"},
      // A file that opens but cannot be read: the system's reason.
      {model + "--labels /proc/self/mem " + image, "cannot read labels file /proc/self/mem: Input/output error"},
  };
  for (const Case& c : cases) {
    // Without clearing, a message left by an earlier case could satisfy the search.
    out.str("");
    err.str("");
    EXPECT_EQ(run(c.arguments), 1) << c.arguments;
    EXPECT_NE(err.str().find("wreckroom detect: " + c.message), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("(0 bytes)"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
  }
  // A file that is no model: the runtime's reason comes first.
  out.str("");
  err.str("");
  run("--model " + at("garbage.tflite") + " " + image);
  EXPECT_NE(err.str().find("FlatBuffers verifier"), std::string::npos) << err.str();
}

TEST_F(DetectCommandTest, RepeatTakesOneRunOrMore) {
  for (const char* repeat : {"0", "-3"}) {
    err.str("");
    EXPECT_NE(run("--repeat " + std::string(repeat) + " --model " + detector + " " + (dir / "probe.png").string()), 0);
    EXPECT_NE(err.str().find("--repeat: the number of runs is 1 or more, not " + std::string(repeat)),
              std::string::npos)
        << err.str();
    // The expected message takes 49 characters with "-3", so the limit leaves room for a short
    // prefix but not for a usage text.
    EXPECT_LT(err.str().size(), 120u) << err.str();
  }
}

}  // namespace
