// The frame-rate monitor, its CSV file and the smoothed frame-time label, in the AR quality-check
// scene that carries them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "platform/ui/ImmediateGui.h"
#include "support/FailingDisk.h"
#include "support/GameRuntime.h"
#include "support/SceneLookup.h"
#include "tools/ShowFPS.h"
#include "tools/fpsMonitor_modified.h"

namespace wreckroom::testing {
namespace {

class FrameRate : public ::testing::Test {
 protected:
  void SetUp() override {
    rt.loadScene("CheckEnvironmentQuality");
    rt.step(0);  // loads the scene; its first frame is the next
  }
  fpsMonitor_modified& monitor() { return testsupport::componentOn<fpsMonitor_modified>(rt, "Monitors"); }
  std::string label() { return testsupport::componentOn<ui::Text>(rt, "Txt_Fps").text; }
  void frames(int n, float frameTime) {
    for (int i = 0; i < n; ++i) rt.step(frameTime);
  }
  void press(std::string_view button) { testsupport::componentOn<ui::Button>(rt, button).invokeClick(); }
  std::vector<std::string> csvFiles() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(game.data.path()))
      if (e.path().extension() == ".csv") names.push_back(e.path().filename().string());
    return names;
  }
  std::string onlyCsv() {
    const auto names = csvFiles();
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a string. The check for an empty list then protects front().
    EXPECT_EQ(names.size(), 1u);
    if (names.empty()) return "";
    std::ifstream in(game.data.path() / names.front(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  testsupport::GameRuntime game{WRECKROOM_ASSETS_DIR};
  engine::Runtime& rt = game.rt;
};

TEST_F(FrameRate, OneRowASecondAtASteady60AndTheFileAsTheSaveControlWritesIt) {
  // Three seconds and five spare frames: enough for the third row, too few for a fourth.
  frames(185, 1.0f / 60);
  EXPECT_EQ(label(), "fps: 60.00");
  press("BTN_SaveFrameRate");
  EXPECT_EQ(onlyCsv(),
            "Frame Count,time,FPS\n"
            "60.00,1.00,60.00\n"
            "60.00,2.00,60.00\n"
            "60.00,3.00,60.00\n"
            "\n");
  const std::string name = csvFiles().front();
  // The date and time come from the clock, so just their shape is checked, with the hour held to
  // 01 to 12.
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(frameRate_\d\d-\d\d_(0[1-9]|1[0-2]):[0-5]\d:[0-5]\d\.csv)")))
      << name;
  EXPECT_EQ(rt.screen().vSyncCount, 1) << "the scene does not pin the frame rate";
}

TEST_F(FrameRate, BelowOneFrameASecondEachFrameIsASampleAndTheCarryOverCountsAgain) {
  frames(3, 2.5f);
  EXPECT_EQ(label(), "fps: 0.18");
  monitor().savedDataName = "slow";
  press("BTN_SaveFrameRate");
  EXPECT_EQ(onlyCsv(),
            "Frame Count,time,FPS\n"
            "1.00,2.50,0.40\n"
            "1.00,6.50,0.25\n"
            "1.00,12.00,0.18\n"
            "\n");
}

TEST_F(FrameRate, AResetEmptiesTheTableButKeepsTheRunningTime) {
  frames(61, 1.0f / 60);
  press("BTN_ResetFrameRate");
  press("BTN_SaveFrameRate");
  EXPECT_EQ(onlyCsv(), "Frame Count,time,FPS\n\n");
  // onlyCsv() expects a single file, and the next save may get a new name from the clock.
  std::filesystem::remove(game.data.path() / csvFiles().front());
  frames(31, 1.0f / 30);
  press("BTN_SaveFrameRate");
  // The time reads 2.00 because the second before the reset still counts, though its row is gone.
  EXPECT_EQ(onlyCsv(), "Frame Count,time,FPS\n30.00,2.00,30.00\n\n");
}

TEST_F(FrameRate, TheOverallMeanShowsTwoDecimalsAndRecordsNothing) {
  monitor().showOverallMean = true;
  frames(10, 1.0f / 40);
  EXPECT_EQ(label(), "fps: 40.00");
  frames(10, 1.0f / 20);
  // All frames over all time: 10 frames in 0.25 s and 10 in 0.5 s make 20 / 0.75 = 26.67, not the
  // 30 that averaging the two rates would give.
  EXPECT_EQ(label(), "fps: 26.67");
  press("BTN_SaveFrameRate");
  EXPECT_EQ(onlyCsv(), "Frame Count,time,FPS\n\n");
}

TEST_F(FrameRate, NotRecordingWritesNoFileAndAFailedWriteIsLoggedWithTheTableKept) {
  // Set after the scene has started, so the monitor has to pick it up while running.
  monitor().runAppIn60FPS = true;
  frames(70, 1.0f / 60);
  EXPECT_EQ(rt.screen().vSyncCount, 0);
  EXPECT_EQ(rt.screen().targetFrameRate, 60);

  FailingDisk disk;
  disk.replaceError = std::errc::read_only_file_system;
  rt.files().useFileSystem(disk);
  press("BTN_SaveFrameRate");
  EXPECT_EQ(csvFiles(), std::vector<std::string>{});
  const auto errors = rt.log().lines(engine::LogKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Read-only file system"), std::string::npos) << errors[0];
  // Data is a static member, so it is reached through the class; the next line dereferences it,
  // hence ASSERT.
  ASSERT_TRUE(fpsMonitor_modified::Data);
  EXPECT_EQ(fpsMonitor_modified::Data->size(), 2u) << "the header and the one sample stay";

  // The working disk is back before the second save, so a missing file can be due to isRecording
  // alone.
  rt.files().useFileSystem(engine::diskFileSystem());
  monitor().isRecording = false;
  press("BTN_SaveFrameRate");
  EXPECT_EQ(csvFiles(), std::vector<std::string>{});
}

TEST(CsvFileName, DayMonthAndTheTwelveHourClock) {
  struct Case {
    int hour;
    const char* name;
  };
  // Hours 0 and 12 both become 12, and 9 and 21 both become 09: the name carries no morning or
  // afternoon mark, so times twelve hours apart share it.
  for (const Case c : {Case{0, "d_18-12_12:05:33.csv"}, Case{9, "d_18-12_09:05:33.csv"},
                       Case{12, "d_18-12_12:05:33.csv"}, Case{21, "d_18-12_09:05:33.csv"}}) {
    std::tm t{};
    t.tm_mday = 18;
    // std::tm counts months from 0, so 11 is written as 12.
    t.tm_mon = 11;
    t.tm_hour = c.hour;
    t.tm_min = 5;
    t.tm_sec = 33;
    EXPECT_EQ(csvFileName("d", t), c.name) << c.hour;
  }
}

TEST_F(FrameRate, ShowFpsDrawsTheSmoothedFrameTimeTopLeftSizedByTheScreen) {
  rt.screen().width = 1080;
  rt.screen().height = 1920;
  frames(200, 1.0f / 60);  // smoothed to a sixtieth of a second
  const auto labels = rt.system<ui::ImmediateGui>().run();
  ASSERT_EQ(labels.size(), 1u);
  // The height is 2 percent of 1920, 38.4 cut to 38, and the font size is twice that.
  EXPECT_EQ(labels[0].rect, (ui::Rect{0, 0, 1080, 38}));
  EXPECT_EQ(labels[0].style.fontSize, 76);
  EXPECT_EQ(labels[0].style.alignment, ui::TextAnchor::UpperLeft);
  EXPECT_EQ(labels[0].style.textColor, (engine::Color{0, 0, 0.5f, 1}));
  EXPECT_EQ(labels[0].text, "16.7 ms (60 fps)");
  struct Case {
    float deltaTime;
    const char* text;
  };
  // The rate is rounded to a whole number with halves going up: 0.4 s is 2.5 fps and shows as 3,
  // where printf's "%.0f" would normally give 2.
  for (const Case c :
       {Case{0.02f, "20.0 ms (50 fps)"}, Case{0.0125f, "12.5 ms (80 fps)"}, Case{0.4f, "400.0 ms (3 fps)"}})
    EXPECT_EQ(ShowFPS::text(c.deltaTime), c.text) << c.deltaTime;
}

}  // namespace
}  // namespace wreckroom::testing
