#pragma once
// The level anchor on "AR Session Origin". It notices the first detected plane and moves the game
// to positioning; while the level is unlocked in `PositionAndRotateLevel` it aims every frame at
// the screen centre, takes a floor pose from the plane raycast, from environment depth or from
// both (colouring the scan marker by how far it trusts the aim) and makes the level appear there;
// it shows a placeholder while the level is positioned and the level once it is locked; it shows
// and hides the planes and resets the session.
//
// It also holds the level catalogue: the level templates in level order, and the operations that
// choose a level, replace the one in the room, restart it and go on to the next. A level has an
// index (0-based, `levelIndex`) and a number (1-based, `currentLevelNumber` = index + 1).
//
// The turn. `m_Rotation` is the level's turn in session space (the room as the phone tracks it).
// The session origin takes rotations as world rotations of the world as it stands at the call, so
// the anchor hands it the turn composed with the origin's own rotation; handing it the bare turn
// would turn the room once more with every frame.
//
// Bad data: a catalogue entry that names no readable template, or a template whose root is not
// tagged "Level", is reported when the anchor is created and refused when it is chosen (the
// current level stays); a plane template without a box collider on layer 21 (the floor layer the
// car's ground ray looks for) is reported when the anchor is created.
#include <optional>
#include <string>
#include <vector>

#include "core/FloatVariabelSO.h"
#include "core/SoGameStateManager.h"
#include "placement/ARDepthEstimation.h"
#include "platform/ar/Ar.h"
#include "platform/engine/Engine.h"
#include "platform/media/Media.h"
#include "platform/ui/Ui.h"
#include "services/customAnalitycs.h"
#include "ui/TutorialSlide.h"

namespace wreckroom {

// One entry of the level catalogue: a template by the name the scene data gives; the template is
// looked up when the anchor is created, so that one bad name does not keep the scene from loading.
struct LevelTemplate {
  std::string name;
  const engine::Template* value = nullptr;  // none until looked up, or when it cannot be read
  explicit operator bool() const { return value != nullptr; }
};

class MakeAppearOnPlane : public engine::Component {
 public:
  static constexpr int kFloorLayer = 21;
  static constexpr const char* kLevelTag = "Level";
  // Gaps between a plane hit and the depth point up to these (world units) colour the scan
  // marker green, then yellow; beyond, red.
  static constexpr float kGreenHeightGap = 3.0f;
  static constexpr float kYellowHeightGap = 5.0f;
  static constexpr engine::Color kGreen{0, 1, 0, 1};
  static constexpr engine::Color kYellow{1, 0.92156863f, 0.015686275f, 1};
  static constexpr engine::Color kRed{1, 0, 0, 1};

  // ---- placement ----
  engine::Ref<engine::SceneObject> m_Content;  // scene data: the level goes under it
  engine::Ref<ar::ArPlaneManager> _arPlaneManager;
  engine::Ref<engine::SceneObject> spawnedObject;  // the level instance
  engine::Ref<engine::SceneObject> ug_scanPlane;   // scene data
  bool isFirstPlaneFound = false;
  engine::TemplateRef levelPlaceHodler;  // scene data
  engine::Ref<engine::SceneObject> spawnedLevelPlaceHodler;
  ar::Pose raycastPose;
  ar::Pose depthPose;
  engine::Ref<wreckroom::ARDepthEstimation> ARDepthEstimation;
  // While true the level never moves.
  bool isPositionLocked = true;
  engine::Quat m_Rotation;  // initial value: scene data
  SoGameStateManager* gameStateManager = nullptr;
  engine::Ref<ar::ArSessionOrigin> m_SessionOrigin;
  engine::Ref<ar::ArRaycastManager> m_RaycastManager;
  // Shared by every anchor and refilled by each raycast: the positioning step allocates nothing.
  static inline std::vector<ar::ArRaycastHit> s_Hits;

  // ---- the catalogue ----
  std::vector<LevelTemplate> levels;  // scene data; entry i is level number i + 1
  int levelIndex = 0;
  FloatVariabelSO* destructionScore = nullptr;       // scene data
  engine::Ref<ui::Text> inGameScoreText;             // scene data
  int currentLevelNumber = 0;                        // 0 until a level has been chosen
  engine::Ref<media::AudioSource> audioSourceLevel;  // scene data
  // Scene data: the music slots, indexed as changeLevelMusic says.
  std::vector<media::AudioClip*> audioClipLevelMusic = std::vector<media::AudioClip*>(3);
  engine::Ref<wreckroom::customAnalitycs> customAnalitycs;  // scene data
  TutorialSlide* tutSlide = nullptr;                        // scene data: shown when level 1 is chosen

  engine::Transform& content() const { return m_Content->transform(); }
  void setContent(engine::SceneObject* c) { m_Content = c; }
  engine::Quat rotation() const { return m_Rotation; }
  // Stores the turn and turns the content in place.
  void setRotation(engine::Quat r);

  void planeEvents(const ar::ArPlanesChangedEventArgs& report);
  // The first placement of a chosen level creates it and its placeholder turned by `rotation`;
  // later calls move the content to `position` with the stored turn.
  void spawnLevelAt(engine::Vec3 position, engine::Quat rotation);
  // True: the level shown, the placeholder hidden; false: the other way round.
  void setLevelVisibility(bool isActive);
  void visiblePlanes();
  void inVisiblePlanes();
  void turnOnPlanes(bool isActive);
  void ResetARSessionOrigin();

  // Chooses level `index`: nothing for an index outside the catalogue or a bad entry (logged).
  void changeLevel(int index);
  void nextLevel() { changeLevel(levelIndex + 1); }
  void retryLevel() { changeLevel(levelIndex); }
  // Whether `nextLevel` would choose a level: there is one after the current one, and it is sound.
  bool hasNextLevel() const { return !levelProblem(levelIndex + 1); }
  // Puts the music of level index `levelI` on the level's audio source without starting it.
  void changeLevelMusic(int levelI);
  int CurrentLevelNumber() const { return currentLevelNumber; }
  // The music slot of a level index.
  static int musicSlotOf(int levelI);
  // What is wrong with catalogue entry `index`, or nothing when it is a level template.
  std::optional<std::string> levelProblem(int index) const;
  // A level added for this run (a level file given at start-up) rather than one of the scene's.
  bool isAddedLevel(int index) const { return index >= m_firstAddedLevel && index < static_cast<int>(levels.size()); }

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override { m_planeEvents.release(); }
  // The positioning step.
  void update() override;

 private:
  void placeFromPlaneHit();
  bool placeFromDepth();
  void placeFromDepthMatchedHit();
  void setMarkerColour(const engine::Color& colour);
  // Makes the content appear at `position` (world) with the stored turn.
  void appearWithStoredTurn(engine::Vec3 position);
  engine::SceneObject& instantiateUnderContent(const engine::Template& t, engine::Quat rotation);
  void resetScore();
  void startLevelMusic(int index);
  // Looks the catalogue's templates up and reports the bad entries.
  void lookUpLevels();
  // Reports a plane template whose planes the car's ground ray would not find.
  void checkPlaneTemplate();
  std::string reportPrefix() const;

  engine::ScopedSubscription m_planeEvents;
  int m_firstAddedLevel = 0;  // index of the first added level: the scene data's count
};

// Turns the level about the vertical axis in steps; the turn buttons of the placement canvas call it.
class RotationController : public engine::Component {
 public:
  engine::Ref<MakeAppearOnPlane> m_MakeAppearOnPlane;  // the first in the scene, found at creation

  // The anchor's turn about the up axis, degrees in [0, 360).
  float angle() const;
  // A pure turn about the up axis: any tilt of the old turn is dropped.
  void setAngle(float degrees);
  void rotateByXDegree(float addedAngle) { setAngle(angle() + addedAngle); }

 protected:
  void awake() override { m_MakeAppearOnPlane = runtime().findObjectOfType<MakeAppearOnPlane>(); }
};

}  // namespace wreckroom
