#pragma once
// The zombie showcase, a scene of its own: the three zombie characters side by side; pointing at
// one shows a selector above it, tapping it moves the camera close, hides the other two, turns it
// slowly and opens its description; a back control returns to the home view. Controls bound in
// the scene play named animations on all three and cycle their skins.
//
// DemoScript, CameraManager, UIManager, CollidersParent and AnimationManager are each the scene's
// one instance (`instance`), set when they start; the others reach them through it.
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/media/Media.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SurfaceMaterial.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

class ZombieController;
class MenuRaycaster;

// The marker above a zombie that pointing hits; it names the zombie.
class CubeCollider : public engine::Component {
 public:
  int zombieID = 0;
};

// Parent of the markers; switches their colliders off in the close-up.
class CollidersParent : public engine::Component {
 public:
  static inline engine::Ref<CollidersParent> instance;
  std::vector<engine::Ref<engine::SceneObject>> childColliders;

  void DisableAllColliders() { setColliders(false); }
  void EnableAllColliders() { setColliders(true); }

 protected:
  void awake() override { instance = this; }

 private:
  void setColliders(bool on);
};

// The zombies and their markers; shows and hides them for the close-up.
class DemoScript : public engine::Component {
 public:
  static inline engine::Ref<DemoScript> instance;
  static constexpr const char* kMarkerName = "zombieCubeCollider_";

  std::vector<engine::Ref<engine::SceneObject>> allZombiesArray;  // 0 office, 1 police, 2 gym
  std::vector<engine::Ref<ZombieController>> zombieControllers;
  engine::TemplateRef cubeColliderPrefab;
  engine::Ref<engine::SceneObject> collidersParent;
  float colliderHeightVariation = 1.5f;
  int selectedZombie = 0;

  void HideOtherZombies(int selectedZombieID);
  void ShowAllZombies();

 protected:
  void start() override;
  void update() override;

 private:
  engine::Ref<MenuRaycaster> m_raycaster;
};

// Every physics step: which marker the pointer is over, and the selector above it.
class MenuRaycaster : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> selector;
  engine::Vec3 selectorOffset{0, 2, 0};
  engine::Ref<engine::SceneObject> selectedZombie;  // the marker under the pointer, or none
  engine::Ref<engine::SceneObject> lastSelected;
  int selectedZombieID = 0;

 protected:
  void fixedUpdate() override;
};

// The camera: the home view and the close-up of one zombie.
class CameraManager : public engine::Component {
 public:
  static inline engine::Ref<CameraManager> instance;
  static constexpr engine::Vec3 camPositionOffset{-1.38f, 1.46f, -3.13f};

  engine::Vec3 originalCamPosition;

  void FocusCamOnZombie(int selectedZombie);
  void ReturnCameraPosition();

 protected:
  void start() override;

 private:
  engine::Ref<engine::SceneObject> m_camera;
  engine::Ref<DemoScript> m_demo;
};

// The showcase's two panels: home (0) and the description (1).
class UIManager : public engine::Component {
 public:
  static inline engine::Ref<UIManager> instance;
  struct Description {
    const char* name;
    const char* text;
  };
  static const Description kDescriptions[3];

  std::vector<engine::Ref<engine::SceneObject>> menuPanels;
  engine::Ref<ui::Text> zombieNameText, zombieDescriptionText;

  void ShowHomePanel();
  // The texts follow DemoScript's selectedZombie; another number than 0-2 keeps them.
  void ShowDescriptionPanel(int zombieType);

 protected:
  void awake() override;

 private:
  void showOnly(std::size_t panel);
};

// Turns its zombie slowly in the close-up; faces it to 180° otherwise.
class ZombieController : public engine::Component {
 public:
  static constexpr float kHomeHeading = 180;
  float rotateSpeed = 0;  // radians a second
  bool isRotating = false;

 protected:
  void update() override;
};

// Plays one state on the three zombies' animators at once.
class AnimationManager : public engine::Component {
 public:
  static inline engine::Ref<AnimationManager> instance;
  static constexpr const char* kIdle = "IDLE";
  engine::Ref<media::Animator> officeZombie, policeZombie, gymZombie;

  void PlayAnimation(const std::string& animationTrigger);

 protected:
  void awake() override { instance = this; }
};

// The zombies' skins, cycled by a control.
class ZombieTextureSwap : public engine::Component {
 public:
  std::vector<engine::Ref<render::MeshRenderer>> zombieMeshes;
  std::vector<render::TextureSource> zombieTextures;
  int currentTexture = 0;

  void CycleTextures();
  void ResetZombieTextures();

 protected:
  void start() override { ResetZombieTextures(); }

 private:
  void applyTexture();
};

}  // namespace wreckroom
