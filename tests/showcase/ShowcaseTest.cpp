// The zombie showcase on a small scene: three zombies at x = -2, 0 and 2 in front of a camera,
// their markers, pointing and tapping through the camera, the close-up and back, skins.
#include <gtest/gtest.h>

#include <cmath>

#include "CloseUpChecks.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneData.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "showcase/Showcase.h"
#include "support/GameRuntime.h"
#include "support/SceneLookup.h"

namespace wreckroom {
namespace {

// Builds the JSON of one zombie: a parent that carries the controller and turns, and a child named
// with the suffix Body that carries the mesh and the animator. zombie("Office", -2) gives "Office"
// at x = -2.000000 with the child "OfficeBody", and the scene below refers to both names.
std::string zombie(const char* name, float x) {
  const std::string n = name;
  return R"({"name": ")" + n + R"(", "position": [)" + std::to_string(x) + R"(, 0, 0],
    "components": [{"type": "ZombieController", "rotateSpeed": 1.5}],
    "children": [{"name": ")" +
         n + R"(Body", "components": [
      {"type": "MeshRenderer", "mesh": {"shape": "box", "size": [0.6, 1.8, 0.4]}},
      {"type": "Animator", "controller": "ShowcaseZombieAnimator"}]}]})";
}

// The order Office, Police, Gym is the same in every array and gives the IDs 0, 1 and 2. The
// panels start the wrong way round, home hidden and description shown, so the first test can tell
// that the code sets them and does not merely inherit the scene's state.
const std::string kScene = R"([
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1.5, -8],
   "components": [{"type": "Camera", "fieldOfView": 50}]},
  )" + zombie("Office", -2) +
                           "," + zombie("Police", 0) + "," + zombie("Gym", 2) + R"(,
  {"name": "Markers", "components": [{"type": "CollidersParent"}]},
  {"name": "Selector", "components": [{"type": "MeshRenderer", "mesh": {"shape": "sphere", "radius": 0.2}}]},
  {"name": "Showcase", "components": [
    {"type": "DemoScript", "allZombiesArray": ["Office", "Police", "Gym"],
     "zombieControllers": ["Office", "Police", "Gym"], "cubeColliderPrefab": "ShowcaseMarker",
     "collidersParent": "Markers"},
    {"type": "MenuRaycaster", "selector": "Selector"},
    {"type": "CameraManager"},
    {"type": "AnimationManager", "officeZombie": "OfficeBody", "policeZombie": "PoliceBody", "gymZombie": "GymBody"},
    {"type": "ZombieTextureSwap", "zombieMeshes": ["OfficeBody", "PoliceBody", "GymBody"],
     "zombieTextures": [{"pattern": "checker", "size": 8}, {"pattern": "wood", "size": 8}, {"pattern": "carpet", "size": 8}]}]},
  {"name": "Canvas", "components": [{"type": "Canvas"},
    {"type": "UIManager", "menuPanels": ["HomePanel", "DescriptionPanel"], "zombieNameText": "ZombieName",
     "zombieDescriptionText": "ZombieDescription"}],
   "children": [
     {"name": "HomePanel", "active": false},
     {"name": "DescriptionPanel", "children": [
       {"name": "ZombieName", "components": [{"type": "Text"}]},
       {"name": "ZombieDescription", "components": [{"type": "Text"}]}]}]}
])";

// The collider is 1 wide while the zombies stand 2 apart, so neighbouring markers leave a gap and
// a ray aimed at one zombie does not meet two of them at the same depth.
constexpr const char* kMarker = R"({"name": "ShowcaseMarker",
  "components": [{"type": "BoxCollider", "size": [1, 2, 1]}, {"type": "CubeCollider"}]})";

class Showcase : public ::testing::Test {
 protected:
  // The marker template is registered first because the scene refers to it by name. The one step
  // lets first-frame work finish, so each test starts with the markers in place.
  Showcase() {
    rt.sceneData().addTemplate("ShowcaseMarker", engine::SceneData::parse(kMarker, "marker"));
    rt.sceneData().buildFromText(kScene, nullptr, "showcase");
    step();
  }
  // Makes every test in this fixture fail on any logged error, even one it does not look for.
  void TearDown() override { EXPECT_EQ(rt.log().lines(engine::LogKind::Error), std::vector<std::string>{}); }

  void step() { rt.step(1.0f / 30.0f); }
  engine::SceneObject& named(std::string_view name) { return testsupport::objectNamed(rt, name); }
  template <class T>
  T& on(std::string_view name) {
    return testsupport::componentOn<T>(rt, name);
  }
  engine::Transform& camera() { return named("Main Camera").transform(); }
  // The pointer over a world point, as the camera shows it; `press` taps there.
  void pointAt(engine::Vec3 world, bool press = false) {
    // Projected through the camera's current position, so the same world point gives another pixel
    // once the camera has moved to the close-up.
    const engine::Vec3 p = render::Camera::main(rt)->worldToScreenPoint(world);
    if (press)
      rt.input().pressPointer({p.x, p.y});
    else
      rt.input().movePointer({p.x, p.y});
    // Input is read during a step, so the press gets a frame of its own before the release;
    // without it both would fall into the same frame.
    step();
    if (press) {
      rt.input().releasePointer();
      step();
    }
  }
  // The turn about the vertical axis, in degrees; it can jump by 360 between two readings, so
  // differences need wrapping.
  static float heading(const engine::Transform& t) { return t.rotation().eulerAngles().y; }

  testsupport::GameRuntime game{WRECKROOM_ASSETS_DIR};
  // Refers into game, which must therefore stay declared above it.
  engine::Runtime& rt = game.rt;
};

TEST_F(Showcase, MarkersStandAboveTheZombiesAndPointingMovesTheSelector) {
  for (int i = 0; i < 3; ++i) {
    engine::SceneObject& marker = named("zombieCubeCollider_" + std::to_string(i));
    EXPECT_EQ(marker.parent(), &named("Markers"));
    EXPECT_EQ(marker.getComponent<CubeCollider>()->zombieID, i);
    const engine::Vec3 at = marker.transform().position();
    // The IDs 0, 1 and 2 map to x = -2, 0 and 2, the positions given to the zombies in the scene.
    EXPECT_NEAR(at.x, -2.0f + 2.0f * static_cast<float>(i), 1e-5f);
    EXPECT_NEAR(at.y, 1.5f, 1e-5f);
  }
  EXPECT_EQ(on<CollidersParent>("Markers").childColliders.size(), 3u);
  EXPECT_TRUE(named("HomePanel").activeSelf()) << "the home panel at creation";
  EXPECT_FALSE(named("DescriptionPanel").activeSelf());

  auto& raycaster = on<MenuRaycaster>("Showcase");
  // Only moves the pointer: pointing alone must select, without a press.
  pointAt({2, 1.5f, 0});
  ASSERT_TRUE(raycaster.selectedZombie);
  EXPECT_EQ(raycaster.selectedZombieID, 2);
  EXPECT_EQ(on<DemoScript>("Showcase").selectedZombie, 2);
  const engine::Vec3 selector = named("Selector").transform().position();
  EXPECT_NEAR(selector.x, 2, 1e-5f);
  // The selector floats 2 above the marker: 1.5 + 2 = 3.5.
  EXPECT_NEAR(selector.y, 3.5f, 1e-5f);

  pointAt({-5, 4, 0});  // nothing there
  EXPECT_FALSE(raycaster.selectedZombie);
  // The current selection is cleared, but the last one is remembered; the press below checks that
  // a tap does not act on this remembered marker.
  EXPECT_EQ(raycaster.lastSelected, &named("zombieCubeCollider_2"));
  const engine::Vec3 nothing = render::Camera::main(rt)->worldToScreenPoint({-5, 4, 0});
  rt.input().pressPointer({nothing.x, nothing.y});
  step();
  EXPECT_EQ(rt.log().count("Clicked on zombieCubeCollider_2"), 0u) << "a tap on nothing does nothing";
  EXPECT_TRUE(named("HomePanel").activeSelf());
}

TEST_F(Showcase, TappingThePoliceZombieOpensItsCloseUpAndTheBackControlReturnsHome) {
  const engine::Vec3 home = camera().position();
  // The point is the middle marker's position, so the tap lands on the police zombie, whose ID is
  // 1.
  pointAt({0, 1.5f, 0}, true);
  showcasetest::expectPoliceCloseUp(rt, {"Office", "Police", "Gym"});
  const engine::Vec3 close = camera().position();
  // The close-up has a fixed place, well away from the scene's starting camera at (0, 1.5, -8).
  EXPECT_NEAR(close.x, -1.38f, 1e-5f);
  EXPECT_NEAR(close.y, 1.46f, 1e-5f);
  EXPECT_NEAR(close.z, -3.13f, 1e-5f);

  // It turns at its speed; the other markers cannot be pointed at.
  const float before = heading(named("Police").transform());
  for (int i = 0; i < 10; ++i) step();
  // Adding 360 before fmod keeps the difference positive across the wrap: from 350 to 18.65
  // degrees gives -331.35 + 360 = 28.65.
  const float turned = std::fmod(heading(named("Police").transform()) - before + 360.0f, 360.0f);
  // 1.5 rad/s over 10/30 s is 0.5 rad, about 28.65 degrees.
  EXPECT_NEAR(turned, 1.5f * (10 / 30.0f) * engine::kRadToDeg, 1e-2f) << "1.5 rad/s for a third of a second";
  // The pointer is aimed exactly at the marker as the close-up camera sees it, so a miss comes
  // from the marker being off, not from poor aim.
  pointAt(named("zombieCubeCollider_0").transform().position());
  EXPECT_FALSE(on<MenuRaycaster>("Showcase").selectedZombie) << "markers are off in the close-up";

  // Back: all three shown, facing 180°, playing IDLE; the camera home; markers on again.
  on<AnimationManager>("Showcase").PlayAnimation("WALK");
  // Called directly because this small scene has no back button. WALK was set just before, so
  // finding IDLE afterwards proves a reset and not a state left untouched.
  on<CameraManager>("Showcase").ReturnCameraPosition();
  step();
  for (const char* z : {"Office", "Police", "Gym"}) {
    EXPECT_TRUE(named(z).activeSelf()) << z;
    // The police zombie had turned away during the close-up, so this also shows that its heading
    // is reset.
    EXPECT_NEAR(heading(named(z).transform()), 180, 1e-3) << z;
    EXPECT_EQ(on<media::Animator>(std::string(z) + "Body").currentState(), "IDLE") << z;
  }
  EXPECT_NEAR(engine::distance(camera().position(), home), 0, 1e-5f);
  EXPECT_TRUE(named("HomePanel").activeSelf());
  // Aims at a zombie other than the one just visited, so ID 0 can only come from a new hit and not
  // from the earlier selection.
  pointAt({-2, 1.5f, 0});
  EXPECT_EQ(on<MenuRaycaster>("Showcase").selectedZombieID, 0);
}

TEST_F(Showcase, AnimationsPlayOnAllThreeAndSkinsCycleBackToTheFirst) {
  on<AnimationManager>("Showcase").PlayAnimation("ATTACK");
  for (const char* body : {"OfficeBody", "PoliceBody", "GymBody"})
    EXPECT_EQ(on<media::Animator>(body).currentState(), "ATTACK") << body;

  auto& skins = on<ZombieTextureSwap>("Showcase");
  auto& mesh = on<render::MeshRenderer>("GymBody");
  // Nothing has been cycled yet, so the texture must have been applied by the component itself.
  EXPECT_EQ(mesh.material.texture, skins.zombieTextures[0]) << "the first skin from the first frame";
  // With three textures the index runs 0, 1, 2, 0, so the third call tests the wrap.
  for (int i = 0; i < 3; ++i) skins.CycleTextures();
  EXPECT_EQ(skins.currentTexture, 0);
  EXPECT_EQ(mesh.material.texture, skins.zombieTextures[0]);
  // The logged number is the index after the change, which is why the sequence reads 1, 2, 0.
  for (const char* line :
       {"Swapping Zombie Textures; Current texture =1", "Swapping Zombie Textures; Current texture =2",
        "Swapping Zombie Textures; Current texture =0"})
    EXPECT_EQ(rt.log().count(line), 1u) << line;

  // The index is 0 at this point, so it stays valid after the list shrinks; the next cycle must
  // wrap from 0 straight back to 0.
  skins.zombieTextures.resize(1);  // one skin: every cycle keeps it
  skins.CycleTextures();
  EXPECT_EQ(skins.currentTexture, 0);
  EXPECT_EQ(mesh.material.texture, skins.zombieTextures[0]);
}

}  // namespace
}  // namespace wreckroom
