// Video players (with and without frames) and animations with named clips.
#include "MediaTestSupport.h"
#include "platform/render/Png.h"

namespace mediatest {
namespace {

class Videos : public MediaTest {
 protected:
  // `count` frames of 2 × 2 pixels under videos/<name>, frame i coloured (i * 50, 0, 0).
  void writeFrames(const std::string& name, int count) {
    // Makes the parent folders too and accepts ones that are already there, so a test can write
    // several frame sets.
    std::filesystem::create_directories(assets / "videos" / name);
    for (int i = 0; i < count; ++i) {
      render::Texture2D frame(2, 2, render::TextureFormat::RGB24);
      // RGB24 stores three bytes per pixel, so p * 3 is the red byte of pixel p. The red fits its
      // byte up to frame 5 (250); frame 6 would give 300 and wrap to 44, so longer sets need a
      // smaller factor.
      for (std::size_t p = 0; p < 4; ++p) frame.rawTextureData()[p * 3] = static_cast<std::uint8_t>(i * 50);
      // Numbering from 100 keeps the names equally long, so for up to 900 frames sorting them by
      // name gives the order of the frames.
      render::savePng(frame, assets / "videos" / name / ("frame_" + std::to_string(100 + i) + ".png"));
    }
    // A file that is no image lies among the frames; the frame count of 3 expected further down
    // shows that it is not counted.
    writeAsset("videos/" + name + "/readme.txt", "not a frame");
  }
  // The frames must have been written under the same name first. The "length" of 99 contradicts
  // them on purpose: a player that believed it would not report the 0.75 s that 3 frames at 4 per
  // second take.
  media::VideoClip& clipWithFrames(const std::string& name, float frameRate) {
    writeAsset("shared/" + name + ".json", R"({"type": "VideoClip", "frameRate": )" + std::to_string(frameRate) +
                                               R"(, "frames": "videos/)" + name + R"(", "length": 99})");
    return rt.assets().load<media::VideoClip>(name);
  }
  // Returns -1 when there is no image, a value no byte can have, so a missing image is not
  // mistaken for the black first frame, whose red is 0.
  int redOfImage(media::VideoPlayer& p) {
    const render::Texture2D* image = p.currentImage();
    return image ? image->rawTextureData()[0] : -1;
  }

  // Initialised after the MediaTest base, so rt exists by then. GoogleTest builds a new fixture
  // for each test, which gives each its own Player.
  engine::SceneObject& o = rt.createObject("Player");
};

TEST_F(Videos, AClipWithoutFramesPlaysToTheEndOfItsLengthOrLoops) {
  media::VideoClip clip;
  clip.length = 0.5f;
  auto& player = o.addComponent<media::VideoPlayer>();
  player.Play();
  EXPECT_FALSE(player.isPlaying());  // no clip
  player.setClip(&clip);
  EXPECT_FLOAT_EQ(player.length(), 0.5f);
  EXPECT_EQ(player.frameCount(), 0);
  EXPECT_EQ(player.currentImage(), nullptr);
  player.Play();
  rt.step(0.25f);
  EXPECT_TRUE(player.isPlaying());
  EXPECT_FLOAT_EQ(player.playbackTime(), 0.25f);
  player.Pause();
  rt.step(0.25f);
  player.Play();
  // 0.25 s before the pause and 0.25 s after it make up the length of 0.5 s, so reaching the end
  // is enough to stop; it need not be passed.
  rt.step(0.25f);
  EXPECT_FALSE(player.isPlaying());

  player.isLooping = true;
  player.Play();
  // Play starts from 0 again after the end. Two steps make 0.75 s, and taking off one length of
  // 0.5 leaves the 0.25 expected below.
  rt.step(0.375f);
  rt.step(0.375f);
  EXPECT_TRUE(player.isPlaying());
  EXPECT_FLOAT_EQ(player.playbackTime(), 0.25f);
  player.setClip(&clip);  // a new clip starts over, stopped
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(player.playbackTime(), 0.0f);
}

TEST_F(Videos, FramesPlayAtTheClipsRateLoopAndStopGoesBackToTheFirst) {
  writeFrames("PlaceCar", 3);
  auto& player = o.addComponent<media::VideoPlayer>();
  player.setClip(&clipWithFrames("PlaceCar", 4));
  EXPECT_EQ(player.frameCount(), 3);
  EXPECT_FLOAT_EQ(player.length(), 0.75f);  // the frames decide, not "length"
  EXPECT_EQ(redOfImage(player), 0);
  player.Play();
  std::vector<std::pair<int, int>> seen;  // frame number and the red of its image
  // At 4 frames per second each step of 0.25 s is one frame: 0.25 s shows frame 1, 0.5 s frame 2,
  // and 0.75 s is the end.
  for (int i = 0; i < 3; ++i) {
    rt.step(0.25f);
    seen.emplace_back(player.frame(), redOfImage(player));
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 50}, {2, 100}, {0, 0}}));
  EXPECT_FALSE(player.isPlaying());  // over: back at the start

  player.isLooping = true;
  player.Play();
  steps(4, 0.25f);
  EXPECT_TRUE(player.isPlaying());
  EXPECT_EQ(player.frame(), 1);  // 1 s into a 0.75 s loop
  EXPECT_EQ(redOfImage(player), 50);
  player.Stop();
  EXPECT_EQ(player.frame(), 0);
  EXPECT_EQ(redOfImage(player), 0);
}

TEST_F(Videos, AMissingFrameFolderIsReportedOnceAndTheClipPlaysForItsLength) {
  writeAsset("shared/Flick.json", R"({"type": "VideoClip", "frames": "videos/Flick", "length": 0.5})");
  build(R"([{"name": "Screen", "components": [{"type": "VideoPlayer", "clip": "Flick"}]}])");
  auto& player = *rt.find("Screen")->getComponent<media::VideoPlayer>();
  player.Play();
  rt.step(0.25f);
  EXPECT_EQ(player.frameCount(), 0);
  EXPECT_EQ(player.currentImage(), nullptr);
  EXPECT_TRUE(player.isPlaying());
  rt.step(0.25f);
  EXPECT_FALSE(player.isPlaying());
  std::size_t reports = 0;
  // The text between the folder and the ending is left open. Two steps, frameCount and
  // currentImage have all met the missing folder by now, yet one line is expected.
  for (const auto& line : rt.log().lines())
    reports += line.starts_with("video clip 'Flick': " + (assets / "videos/Flick").string()) &&
               line.ends_with("; it plays without frames");
  EXPECT_EQ(reports, 1u);
}

// ---- animations with named clips ----

TEST_F(MediaTest, AnAnimationPlaysOneNamedClipUntilItsLengthHasPassed) {
  auto& o = rt.createObject("Popup");
  auto& anim = o.addComponent<media::Animation>();
  anim.clips = {{.name = "Show", .length = 0.25f}, {.name = "Hide", .length = 0.5f}};
  // An unknown name is answered with false and starts nothing.
  EXPECT_FALSE(anim.Play("Spin"));
  EXPECT_FALSE(anim.isPlaying());
  EXPECT_TRUE(anim.Play("Hide"));
  rt.step(0.25f);
  EXPECT_TRUE(anim.Play("Show"));  // replaces the clip playing before
  // Show runs for its own 0.25 s, counted from its Play: the 0.25 s spent in Hide do not shorten
  // it, and what was left of Hide is not resumed afterwards.
  rt.step(0.125f);
  EXPECT_EQ(anim.playingClip(), "Show");
  rt.step(0.125f);
  EXPECT_FALSE(anim.isPlaying());
  EXPECT_EQ(anim.playingClip(), "");
  anim.Play("Hide");
  o.setActive(false);  // hidden, it stops
  EXPECT_FALSE(anim.isPlaying());
}

TEST_F(MediaTest, AnAnimationFromDataMovesItsObjectAndALoopPlaysUntilStopped) {
  build(R"([{"name": "Points", "position": [0, 1, 0], "components": [{"type": "Animation", "clips": [
    {"name": "Rise", "length": 0.5, "tracks": [{"property": "Position", "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": [0, 20, 0]}]}]},
    {"name": "Pulse", "length": 0.25, "loop": true, "tracks": [{"property": "Scale", "keys": [{"time": 0, "value": 1}, {"time": 0.25, "value": 2}]}]}]}]}])");
  engine::SceneObject& points = *rt.find("Points");
  auto& anim = *points.getComponent<media::Animation>();
  anim.Play("Rise");
  // Halfway between the keys the track gives 10, which is added to the y of 1 the object started
  // at: 11. At the end it is 1 + 20 = 21.
  rt.step(0.25f);
  EXPECT_FLOAT_EQ(points.transform().position().y, 11);
  // Goes to 0.75 s, past the clip's 0.5 s, so this also shows that an overshooting step does not
  // carry the value beyond the last key.
  rt.step(0.5f);
  EXPECT_FLOAT_EQ(points.transform().position().y, 21);  // holds the last key
  EXPECT_FALSE(anim.isPlaying());

  anim.Play("Pulse");
  // 0.3125 - 0.25 leaves 0.0625 s, a quarter of the clip, and a quarter of the way from scale 1 to
  // 2 is 1.25.
  steps(5, 0.0625f);
  EXPECT_TRUE(anim.isPlaying());
  EXPECT_FLOAT_EQ(points.transform().localScale().x, 1.25f);  // 0.3125 s: 1/4 into the second loop
  anim.Stop();
  EXPECT_FALSE(anim.isPlaying());
}

}  // namespace
}  // namespace mediatest
