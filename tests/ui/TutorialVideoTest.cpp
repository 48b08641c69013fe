// The tutorial slides' videos in the game scene: frame folders rendered from the simulated room,
// played by the popup's video players and shown on their video areas.
#include <vector>

#include "core/GameFlowFixture.h"
#include "ui/TutorialPopupUI.h"
#include "ui/TutorialSlide.h"

namespace wreckroom::testing {
namespace {

// Fixture helpers look objects up by name in the running scene on each call, so a test must open
// the game scene before using them.
class TutorialVideo : public GameFlow {
 protected:
  // Searches the children of the layout and throws when none is called VideoArea, so a renamed
  // object fails with the layout's name. The child must carry an Image, since the result is
  // dereferenced unchecked.
  ui::Image& videoArea(const char* layout) {
    for (engine::SceneObject* c : named(layout).children())
      if (c->name() == "VideoArea") return *c->getComponent<ui::Image>();
    throw std::runtime_error(std::string("no video area in ") + layout);
  }
  TutorialPopupUI& popup() { return *rt.findObjectOfType<TutorialPopupUI>(true); }
  TutorialSlide& slide(const char* name) { return rt.assets().load<TutorialSlide>(name); }
};

TEST_F(TutorialVideo, TheCarSlidesPlayTheirFramesOnTheVideoAreaOfTheirLayout) {
  openGameScene();
  struct Case {
    const char* slide;
    const char* layout;
    int width, height;
  } cases[] = {{"PlaceCarTutorial", "VerticalLayout", 150, 240}, {"FlickCarTutorial", "HorizontalLayout", 240, 150}};
  for (const Case& c : cases) {
    popup().Show(slide(c.slide));
    // A zero step lets the popup and player update without using up clip time, so the checks below
    // still see frame 0.
    step(0);
    media::VideoPlayer& player = *named(c.layout).getComponent<media::VideoPlayer>();
    ASSERT_EQ(player.frameCount(), 24) << c.slide;
    EXPECT_FLOAT_EQ(player.length(), 2.0f) << c.slide << ": 24 frames at 12 a second";
    const std::string folder = player.clip->frames;
    EXPECT_EQ(videoArea(c.layout).sprite, folder + "/frame_000.png") << c.slide;
    EXPECT_EQ(videoArea(c.layout).color, (engine::Color{1, 1, 1, 1})) << "frames are shown untinted";
    const render::Texture2D& image = *player.currentImage();
    EXPECT_EQ(image.width(), c.width) << c.slide;
    EXPECT_EQ(image.height(), c.height) << c.slide;
    // Copied, so the comparison with the last frame doesn't depend on what the player does with
    // its image meanwhile.
    const std::vector<std::uint8_t> first(image.rawTextureData().begin(), image.rawTextureData().end());

    // Fifteen steps make half a second, so a step is 1/30 s and 0.5 s * 12 frames a second gives
    // frame 6.
    steps(15);  // half a second
    EXPECT_EQ(videoArea(c.layout).sprite, folder + "/frame_006.png") << c.slide;
    // 59 steps in all: 59 / 30 * 12 = 23.6, which is still frame 23.
    steps(44);  // to the last frame
    EXPECT_EQ(player.frame(), 23) << c.slide;
    const auto last = player.currentImage()->rawTextureData();
    EXPECT_NE(std::vector<std::uint8_t>(last.begin(), last.end()), first) << c.slide << ": the car moves";
    // 61 steps are about 2.03 s, just past the 2 s length, so playback has wrapped to frame 0.
    steps(2);
    EXPECT_EQ(player.frame(), 0) << c.slide << ": the clip loops";
    popup().Hide();
    steps(10);
  }
}

TEST_F(TutorialVideo, ASlideWithoutFramesKeepsThePlainVideoArea) {
  openGameScene();
  // Read before any slide is shown, as the first Show replaces the sprite with a frame.
  const std::string plainSprite = videoArea("VerticalLayout").sprite;
  const engine::Color plainColour = videoArea("VerticalLayout").color;
  popup().Show(slide("PlaceCarTutorial"));
  step();
  // Shown straight over the car slide with no Hide between, so the frame left on the shared video
  // area has to be undone by this call or the step after it.
  popup().Show(slide("PlaceLevelTutorial"));
  step();
  EXPECT_EQ(videoArea("VerticalLayout").sprite, plainSprite);
  EXPECT_EQ(videoArea("VerticalLayout").color, plainColour);
}

}  // namespace
}  // namespace wreckroom::testing
