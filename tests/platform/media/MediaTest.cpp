// Video players and named animation clips.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/media/Media.h"

namespace media {
namespace {

// Each test steps the runtime by hand and checks how far playback has got, with clips made in code
// from little more than a length. The steps and lengths are sums of powers of two, so times add up
// exactly and a clip ends on the very step that reaches its length.
class Media : public ::testing::Test {
 protected:
  engine::Runtime rt{engine::RuntimeOptions{.assetsDir = ".", .persistentDataDir = "."}};
  engine::SceneObject& o = rt.createObject("Player");
};

TEST_F(Media, AVideoPlaysToTheEndOfItsClipOrLoops) {
  VideoClip clip;
  clip.length = 0.5f;
  auto& player = o.addComponent<VideoPlayer>();
  player.Play();
  EXPECT_FALSE(player.isPlaying());  // no clip
  player.setClip(&clip);
  player.Play();
  rt.step(0.25f);
  EXPECT_TRUE(player.isPlaying());
  EXPECT_FLOAT_EQ(player.playbackTime(), 0.25f);
  player.Pause();
  // Paused time does not count: the position stays at 0.25, and the next step after Play reaches
  // 0.5, the end.
  rt.step(0.25f);
  player.Play();
  rt.step(0.25f);
  EXPECT_FALSE(player.isPlaying());

  player.isLooping = true;
  player.Play();
  rt.step(0.375f);
  rt.step(0.375f);
  EXPECT_TRUE(player.isPlaying());
  // Two steps make 0.75 s; less one length of 0.5 that leaves 0.25.
  EXPECT_FLOAT_EQ(player.playbackTime(), 0.25f);
  player.setClip(&clip);  // a new clip starts over, stopped
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(player.playbackTime(), 0.0f);
}

TEST_F(Media, AnAnimationPlaysOneNamedClipUntilItsLengthHasPassed) {
  auto& anim = o.addComponent<Animation>();
  anim.clips = {{"Show", 0.25f}, {"Hide", 0.5f}};
  EXPECT_FALSE(anim.Play("Spin"));
  EXPECT_FALSE(anim.isPlaying());
  EXPECT_TRUE(anim.Play("Hide"));
  rt.step(0.25f);
  EXPECT_TRUE(anim.Play("Show"));  // replaces the clip playing before
  // Show counts from zero: had the 0.25 s spent in Hide carried over, it would already be over
  // here.
  rt.step(0.125f);
  EXPECT_EQ(anim.playingClip(), "Show");
  rt.step(0.125f);
  EXPECT_FALSE(anim.isPlaying());
  EXPECT_EQ(anim.playingClip(), "");
  anim.Play("Hide");
  o.setActive(false);  // hidden, it stops
  EXPECT_FALSE(anim.isPlaying());
}

}  // namespace
}  // namespace media
