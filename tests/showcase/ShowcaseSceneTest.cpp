// The shipped showcase scene, driven through taps as a player would: a zombie's close-up and
// back, and the controls under the panels.
#include <gtest/gtest.h>

#include "CloseUpChecks.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/ui/Ui.h"
#include "showcase/Showcase.h"
#include "support/GameRuntime.h"
#include "support/SceneLookup.h"

namespace wreckroom {
namespace {

class ShowcaseScene : public ::testing::Test {
 protected:
  ShowcaseScene() {
    rt.loadScene("ZombieShowcase");
    step();
    step();
  }
  void TearDown() override {
    EXPECT_EQ(rt.log().lines(engine::LogKind::Error), std::vector<std::string>{});
    EXPECT_EQ(rt.log().lines(engine::LogKind::Warning), std::vector<std::string>{});
  }

  void step() { rt.step(1.0f / 30.0f); }
  engine::SceneObject& named(std::string_view name) { return testsupport::objectNamed(rt, name); }
  template <class T>
  T& on(std::string_view name) {
    return testsupport::componentOn<T>(rt, name);
  }
  void tapAt(engine::Vec2 at) {
    rt.input().pressPointer(at);
    step();
    rt.input().releasePointer();
    step();
  }
  // Where the camera shows a world point; the pointer rests there for a physics step first.
  engine::Vec2 screenPointOf(engine::Vec3 world) {
    const engine::Vec3 p = render::Camera::main(rt)->worldToScreenPoint(world);
    rt.input().movePointer({p.x, p.y});
    step();
    return {p.x, p.y};
  }
  void tap(std::string_view button) {
    const ui::Button& b = on<ui::Button>(button);
    const engine::Vec2 at = ui::tapPoint(b);
    const ui::Graphic* top = rt.system<ui::EventSystem>().elementAt(at);
    ASSERT_TRUE(top && &top->object() == &b.object()) << button << " is covered";
    tapAt(at);
  }

  testsupport::GameRuntime game{WRECKROOM_ASSETS_DIR};
  engine::Runtime& rt = game.rt;
};

TEST_F(ShowcaseScene, TheMainPathThroughTaps) {
  const engine::Vec3 home = named("Main Camera").transform().position();
  // The police zombie's body, below its marker.
  const engine::Vec3 police = named("zombieCubeCollider_1").transform().position() - engine::Vec3{0, 0.5f, 0};
  tapAt(screenPointOf(police));
  showcasetest::expectPoliceCloseUp(rt, {"OfficeZombie", "PoliceZombie", "GymZombie"});

  // The controls work in the close-up too.
  tap("BTN_Walk");
  for (const char* body : {"OfficeZombieBody", "PoliceZombieBody", "GymZombieBody"})
    EXPECT_EQ(on<media::Animator>(body).currentState(), "WALK") << body;
  tap("BTN_Skin");
  EXPECT_EQ(on<ZombieTextureSwap>("Showcase").currentTexture, 1);
  EXPECT_EQ(on<render::MeshRenderer>("GymZombieBody").material.texture,
            on<ZombieTextureSwap>("Showcase").zombieTextures[1]);

  tap("BTN_Back");
  EXPECT_TRUE(named("HomePanel").activeSelf());
  EXPECT_FALSE(named("DescriptionPanel").activeSelf());
  for (const char* z : {"OfficeZombie", "PoliceZombie", "GymZombie"}) {
    EXPECT_TRUE(named(z).activeSelf()) << z;
    EXPECT_EQ(on<media::Animator>(std::string(z) + "Body").currentState(), "IDLE") << z;
  }
  EXPECT_NEAR(engine::distance(named("Main Camera").transform().position(), home), 0, 1e-5f);
  // The markers are back: the gym zombie can be picked now.
  screenPointOf(named("zombieCubeCollider_2").transform().position() - engine::Vec3{0, 0.5f, 0});
  EXPECT_EQ(on<MenuRaycaster>("Showcase").selectedZombieID, 2);
}

}  // namespace
}  // namespace wreckroom
