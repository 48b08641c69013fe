/*
 * Choosing a level and placing it are separate steps joined by shared state. changeLevel checks
 * the entry and, when no level stands yet, only records the choice and unlocks positioning; update
 * then finds an aim point and spawnLevelAt creates the level there, and later frames just move the
 * content. When a level already stands, changeLevel swaps it on the spot. An empty `spawnedObject`
 * is what tells the two cases apart, in changeLevel as in spawnLevelAt.
 */
#include "placement/MakeAppearOnPlane.h"

#include <cmath>

#include "core/NumberText.h"
#include "core/RoundControl.h"
#include "placement/AddedLevels.h"
#include "placement/PlaceAndRotateObjectOnPlane.h"
#include "placement/SceneSwitches.h"
#include "placement/TemplateRoot.h"
#include "ui/TutorialPopupUI.h"

namespace wreckroom {

namespace {

// The quarter turn given to floor poses: the level's own X axis along the pose's forward axis.
const engine::Quat kQuarterTurn = engine::Quat::euler(0, -90, 0);

}  // namespace

// ---- creation ----

void MakeAppearOnPlane::awake() {
  gameStateManager = &runtime().assets().load<SoGameStateManager>(kGameStateManagerAsset);
  m_SessionOrigin = object().getComponent<ar::ArSessionOrigin>();
  _arPlaneManager = object().getComponent<ar::ArPlaneManager>();
  m_RaycastManager = object().getComponent<ar::ArRaycastManager>();
  ARDepthEstimation = object().getComponent<wreckroom::ARDepthEstimation>();
  isPositionLocked = true;
  // Taken before the added names are appended, since isAddedLevel compares against it: with 20
  // scene levels the first added one has index 20.
  m_firstAddedLevel = static_cast<int>(levels.size());
  for (const std::string& added : runtime().assets().load<AddedLevels>(kAddedLevelsAsset).names)
    levels.push_back({added});
  // Runs after the append so that added levels are looked up and checked like those of the scene.
  lookUpLevels();
  checkPlaneTemplate();
}

std::string MakeAppearOnPlane::reportPrefix() const { return "MakeAppearOnPlane on '" + object().name() + "': "; }

void MakeAppearOnPlane::lookUpLevels() {
  for (int i = 0; i < static_cast<int>(levels.size()); ++i) {
    LevelTemplate& level = levels[static_cast<std::size_t>(i)];
    std::string why;
    // An entry that already has a template keeps it. A failed lookup is caught per entry, so the
    // remaining levels are still resolved, and its reason is added to the warning below.
    if (!level.value && !level.name.empty()) {
      try {
        level.value = &runtime().templateNamed(level.name);
      } catch (const engine::EngineError& e) {
        why = std::string(" (") + e.what() + ")";
      }
    }
    if (auto problem = levelProblem(i)) log().warning(reportPrefix() + *problem + why);
  }
}

void MakeAppearOnPlane::checkPlaneTemplate() {
  if (!_arPlaneManager) return;
  if (!_arPlaneManager->planePrefab) {
    log().warning(reportPrefix() +
                  "the plane manager has no plane template, so detected planes have no collider on layer " +
                  std::to_string(kFloorLayer) + " for the car's ground ray");
    return;
  }
  const engine::Template& plane = *_arPlaneManager->planePrefab.value;
  const TemplateRoot root = templateRoot(runtime(), plane);
  // Both conditions are needed: a collider on another layer is as useless to the ground ray as no
  // collider. This only warns; the anchor works on.
  if (root.layer != kFloorLayer || !root.hasComponent("BoxCollider"))
    log().warning(reportPrefix() + "the plane template '" + plane.name() + "' has no box collider on layer " +
                  std::to_string(kFloorLayer) + " (layer " + std::to_string(root.layer) +
                  "), so the car's ground ray will not find the detected floor");
}

// The checks build on each other: the index is tested before the entry is read, and the template
// pointer before its root is. An empty result means the level can be chosen, which changeLevel and
// hasNextLevel both rely on.
std::optional<std::string> MakeAppearOnPlane::levelProblem(int index) const {
  if (index < 0 || index >= static_cast<int>(levels.size())) return "there is no level index " + std::to_string(index);
  const LevelTemplate& level = levels[static_cast<std::size_t>(index)];
  const std::string which = "level " + std::to_string(index + 1) + " of the catalogue";
  if (level.name.empty()) return which + " is missing (no template named)";
  if (!level.value) return which + " names the template '" + level.name + "', which cannot be read";
  std::string tag;
  // An unreadable base template becomes a problem text here, so hasNextLevel can answer false
  // instead of throwing.
  try {
    tag = templateRoot(runtime(), *level.value).tag;
  } catch (const engine::EngineError& e) {
    return which + ", '" + level.name + "', is built on a template that cannot be read (" + e.what() + ")";
  }
  if (tag != kLevelTag)
    return which + ", '" + level.name + "', is not a level template (its root is tagged \"" + tag + "\", not \"" +
           kLevelTag + "\")";
  return std::nullopt;
}

void MakeAppearOnPlane::onEnable() {
  if (_arPlaneManager)
    m_planeEvents =
        _arPlaneManager->planesChanged.add([this](const ar::ArPlanesChangedEventArgs& r) { planeEvents(r); });
}

void MakeAppearOnPlane::planeEvents(const ar::ArPlanesChangedEventArgs& report) {
  // Reports that only update or remove planes do not count, and after the first find later planes
  // no longer touch the game state.
  if (report.added.empty() || isFirstPlaneFound) return;
  setActiveIfPresent(ug_scanPlane, false);
  isFirstPlaneFound = true;
  gameStateManager->UpdateGameState(GameState::PositionAndRotateLevel);
}

// ---- the positioning step ----

void MakeAppearOnPlane::update() {
  // A locked level or any other game state ends the step before the raycast, so nothing below can
  // move the level.
  if (isPositionLocked || gameStateManager->gameState != GameState::PositionAndRotateLevel) {
    setActiveIfPresent(ug_scanPlane, false);
    return;
  }
  setActiveIfPresent(ug_scanPlane, true);
  const engine::Screen& screen = runtime().screen();
  const engine::Vec2 centre{static_cast<float>(screen.width) * 0.5f, static_cast<float>(screen.height) * 0.5f};
  const bool hit = m_RaycastManager->raycast(centre, s_Hits);
  const bool updated = ARDepthEstimation->hasDepthImageBeenUpdated;
  // Four cases: a plane hit alone places the level and shows yellow; neither source shows red and
  // places nothing; depth alone places it in yellow, or shows red if no heading can be had; with
  // both, the depth point picks among the hits.
  if (!updated && hit) {
    placeFromPlaneHit();
  } else if (!updated) {
    setMarkerColour(kRed);
  } else if (!hit) {
    setMarkerColour(placeFromDepth() ? kYellow : kRed);
  } else {
    placeFromDepthMatchedHit();
  }
}

void MakeAppearOnPlane::placeFromPlaneHit() {
  // Relies on update calling this only after a raycast that reported a hit, as front() needs a
  // filled list.
  const ar::Pose& nearest = s_Hits.front().pose;
  raycastPose = {nearest.position, nearest.rotation * kQuarterTurn};
  setMarkerColour(kYellow);
  spawnLevelAt(raycastPose.position, raycastPose.rotation);
}

bool MakeAppearOnPlane::placeFromDepth() {
  engine::Vec3 point;
  if (!ARDepthEstimation->Calculated3DDepthPositionOfScreenCenter(point)) return false;
  depthPose.position = point;
  engine::Quat facing;
  // Fails when the point is 1 unit or less away horizontally, where the heading would be unsteady;
  // no level is then created or moved in this frame.
  if (!ARDepthEstimation->Calculated3DDepthOrientation(facing)) return false;
  depthPose.rotation = facing * kQuarterTurn;
  spawnLevelAt(depthPose.position, depthPose.rotation);
  return true;
}

void MakeAppearOnPlane::placeFromDepthMatchedHit() {
  engine::Vec3 point;
  if (!ARDepthEstimation->Calculated3DDepthPositionOfScreenCenter(point)) {
    setMarkerColour(kRed);
    return;
  }
  depthPose.position = point;
  // Starts above any gap expected in a room, so the first hit normally replaces it; if none comes
  // under it, the front hit stays chosen.
  float best = 99999;
  const ar::ArRaycastHit* chosen = &s_Hits.front();
  for (const ar::ArRaycastHit& h : s_Hits) {
    // Only heights are compared. With the depth point at y = -1.2, a hit at -1.0 has a gap of 0.2
    // and beats one at -0.4 with 0.8, so the floor wins over a table top.
    const float gap = std::abs(h.pose.position.y - point.y);
    if (gap <= best) {  // among equal gaps the later hit wins
      chosen = &h;
      best = gap;
    }
  }
  // The colour only informs: a gap of 4 shows yellow and one of 6 red, yet the level is placed at
  // the chosen hit in both cases.
  setMarkerColour(best <= kGreenHeightGap ? kGreen : best <= kYellowHeightGap ? kYellow : kRed);
  raycastPose = {chosen->pose.position, chosen->pose.rotation * kQuarterTurn};
  spawnLevelAt(raycastPose.position, raycastPose.rotation);
}

void MakeAppearOnPlane::setMarkerColour(const engine::Color& colour) {
  if (!ug_scanPlane) return;
  if (auto* image = ug_scanPlane->getComponentInChildren<ui::Image>(true)) image->color = colour;
}

// ---- placing the level ----

engine::SceneObject& MakeAppearOnPlane::instantiateUnderContent(const engine::Template& t, engine::Quat rotation) {
  // Created at the world origin; spawnLevelAt and changeLevel both follow with a call that brings
  // the content to its real position.
  engine::SceneObject& o = runtime().instantiate(t, engine::Vec3::zero(), rotation);
  o.setParent(&m_Content.get(), true);
  return o;
}

void MakeAppearOnPlane::appearWithStoredTurn(engine::Vec3 position) {
  m_SessionOrigin->MakeContentAppearAt(content(), position, m_SessionOrigin->transform().rotation() * m_Rotation);
}

void MakeAppearOnPlane::spawnLevelAt(engine::Vec3 position, engine::Quat rotation) {
  // Once a level exists the `rotation` argument is ignored, so the player's own turn is not
  // overwritten by the pose of each new frame.
  if (spawnedObject) {
    appearWithStoredTurn(position);
    return;
  }
  // A bad entry is never chosen; the anchor unlocked before any choice may still meet one.
  if (levelIndex < 0 || levelIndex >= static_cast<int>(levels.size()) || !levels[static_cast<std::size_t>(levelIndex)])
    return;
  spawnedObject = &instantiateUnderContent(*levels[static_cast<std::size_t>(levelIndex)].value, rotation);
  // Kept if one already exists, and left out when the scene names no placeholder template.
  if (!spawnedLevelPlaceHodler && levelPlaceHodler)
    spawnedLevelPlaceHodler = &instantiateUnderContent(*levelPlaceHodler.value, rotation);
  m_SessionOrigin->MakeContentAppearAt(content(), position, rotation);
  setLevelVisibility(false);
}

void MakeAppearOnPlane::setLevelVisibility(bool isActive) {
  // The one to hide goes first in both branches, so level and placeholder are not active together.
  if (isActive) {
    setActiveIfPresent(spawnedLevelPlaceHodler, false);
    setActiveIfPresent(spawnedObject, true);
  } else {
    setActiveIfPresent(spawnedObject, false);
    setActiveIfPresent(spawnedLevelPlaceHodler, true);
  }
}

void MakeAppearOnPlane::setRotation(engine::Quat r) {
  // Normalizing keeps rounding errors from building up over many small turns. Before awake has
  // found the session origin the turn is only stored.
  m_Rotation = r.normalized();
  if (m_SessionOrigin) appearWithStoredTurn(content().position());
}

// ---- planes and the session ----

void MakeAppearOnPlane::visiblePlanes() {
  for (ar::ArPlane* plane : _arPlaneManager->trackables())
    if (auto* mesh = plane->object().getComponent<ar::ArPlaneMeshVisualizer>()) mesh->setEnabled(true);
}

void MakeAppearOnPlane::inVisiblePlanes() {
  for (ar::ArPlane* plane : _arPlaneManager->trackables())
    if (auto* mesh = plane->object().getComponent<ar::ArPlaneMeshVisualizer>()) mesh->setEnabled(false);
}

void MakeAppearOnPlane::turnOnPlanes(bool isActive) {
  if (isActive) {
    visiblePlanes();
    _arPlaneManager->setEnabled(true);
  } else {
    // Two separate effects: the visualizers hide planes already found, and disabling the manager
    // stops the detection of new ones.
    inVisiblePlanes();
    _arPlaneManager->setEnabled(false);
  }
}

void MakeAppearOnPlane::ResetARSessionOrigin() {
  for (ar::ArPlane* plane : _arPlaneManager->trackables()) plane->object().destroy();
  if (auto* session = runtime().findObjectOfType<ar::ArSession>()) session->reset();
}

// ---- the catalogue ----

int MakeAppearOnPlane::musicSlotOf(int levelI) {
  if (levelI <= 3) return 0;
  if (levelI <= 9) return 2;
  if (levelI <= 14) return 1;
  return 3;
}

void MakeAppearOnPlane::changeLevelMusic(int levelI) {
  const int slot = musicSlotOf(levelI);
  // The list has three entries by default, so slot 3 needs a fourth from the scene data. Without
  // it the source keeps its previous clip, which startLevelMusic then plays.
  if (slot >= static_cast<int>(audioClipLevelMusic.size())) {
    log().warning(reportPrefix() + "no music in slot " + std::to_string(slot) + " for level " +
                  std::to_string(levelI + 1));
    return;
  }
  audioSourceLevel->clip = audioClipLevelMusic[static_cast<std::size_t>(slot)];
}

void MakeAppearOnPlane::startLevelMusic(int index) {
  changeLevelMusic(index);
  audioSourceLevel->Play();
}

void MakeAppearOnPlane::resetScore() {
  destructionScore->RuntimeValue = 0;
  inGameScoreText->text = generalText(destructionScore->RuntimeValue);
}

void MakeAppearOnPlane::changeLevel(int index) {
  // This test and the next come before any side effect, so a refused choice leaves level, score
  // and music untouched. An index past the end, as nextLevel gives after the last level, is
  // ignored silently.
  if (index < 0 || index >= static_cast<int>(levels.size())) return;
  if (auto problem = levelProblem(index)) {
    log().warning("Level " + std::to_string(index + 1) + " cannot be chosen: " + *problem +
                  "; the current level stays");
    return;
  }
  if (index == 0) {
    if (auto* popup = runtime().findObjectOfType<TutorialPopupUI>(true); popup && tutSlide) popup->Show(*tutSlide);
  }
  if (RoundControl* round = findRoundControl(runtime())) round->resetNumberOfPushes();

  // First choice: there is no position to create the level at yet, so only the choice is stored.
  if (!spawnedObject) {
    levelIndex = index;
    currentLevelNumber = index + 1;
    startLevelMusic(index);
    resetScore();
    gameStateManager->UpdateGameState(GameState::PositionAndRotateLevel);
    isPositionLocked = false;  // the next positioning frame creates the level at the aim point
  } else {
    // Read before destroy, because the replacement takes over this position and turn. retryLevel
    // comes this way too and rebuilds the same level from its template.
    const engine::Vec3 position = spawnedObject->transform().position();
    const engine::Quat turn = spawnedObject->transform().rotation();
    spawnedObject->destroy();
    if (spawnedLevelPlaceHodler) spawnedLevelPlaceHodler->destroy();
    levelIndex = index;
    currentLevelNumber = index + 1;
    startLevelMusic(index);
    spawnedObject = &instantiateUnderContent(*levels[static_cast<std::size_t>(index)].value, turn);
    // Assigned even without a template, so the reference to the destroyed placeholder does not
    // linger.
    spawnedLevelPlaceHodler = levelPlaceHodler ? &instantiateUnderContent(*levelPlaceHodler.value, turn) : nullptr;
    appearWithStoredTurn(position);
    resetScore();
    // The object set down by the placer belonged to the old round; clearing its reference keeps
    // the placer from using a destroyed object.
    if (auto* placer = object().getComponent<PlaceAndRotateObjectOnPlane>(); placer && placer->spawnedObject) {
      placer->spawnedObject->destroy();
      placer->spawnedObject = nullptr;
    }
    // Shown at once, unlike in spawnLevelAt, since the new level stands where the old one did.
    // `isPositionLocked` is not changed here, so a locked level stays locked.
    setLevelVisibility(true);
    gameStateManager->UpdateGameState(GameState::PositionAndRotateLevel);
  }
  // Both branches have set the number by now, so the new level is the one reported.
  if (customAnalitycs) customAnalitycs->levelStarted(currentLevelNumber);
}

// ---- the turn buttons ----

float RotationController::angle() const { return m_MakeAppearOnPlane->rotation().eulerAngles().y; }

// Needs no wrapping of its input: 350 plus a step of 20 gives 370, the same turn as 10, and
// angle() then reads 10.
void RotationController::setAngle(float degrees) {
  m_MakeAppearOnPlane->setRotation(engine::Quat::angleAxis(degrees, engine::Vec3::up()));
}

}  // namespace wreckroom
