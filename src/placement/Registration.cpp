/*
 * Registers the placement components with the engine's type registry, tying string names to their
 * member fields and methods. It also defines how a LevelTemplate is read from and written to JSON:
 * a string is a template name, and null stands for an empty one. That codec is a template
 * specialisation, so it has to be declared before any use that would instantiate it, which is why
 * it comes ahead of the registration function.
 */
#include "placement/Registration.h"

#include "placement/ARDepthEstimation.h"
#include "placement/MakeAppearOnPlane.h"
#include "placement/PlaceAndRotateObjectOnPlane.h"
#include "placement/levelPlacingUI.h"
#include "platform/engine/Types.h"

// A template name, or null for a missing entry; the anchor looks the template up at creation.
template <>
struct engine::FieldCodec<wreckroom::LevelTemplate> {
  static void read(const engine::Json& j, wreckroom::LevelTemplate& out, engine::LoadContext*) {
    // Clears the previous contents first, so a null entry ends with an empty name instead of
    // keeping the one it had.
    out = {};
    if (j.is_null()) return;
    if (!j.is_string()) engine::throwFieldError(j, "a template name or null");
    out.name = j.get<std::string>();
  }
  static engine::Json write(const wreckroom::LevelTemplate& level, engine::SaveContext*) {
    // The empty name is the in-memory form of a missing entry, so it goes out as null again and a
    // read followed by a write keeps the entry.
    return level.name.empty() ? engine::Json(nullptr) : engine::Json(level.name);
  }
};

namespace wreckroom {

void registerPlacementComponents() {
  // The callback captures nothing, so it does not depend on any local of this function, whenever
  // the registry runs it.
  engine::types().registerModule("placement", [](engine::TypeRegistry& t) {
    t.component<ARDepthEstimation>("ARDepthEstimation")
        .field("ARCamera", &ARDepthEstimation::ARCamera)
        .method("toggleAnchoringMode", &ARDepthEstimation::toggleAnchoringMode);
    // The strings are keys separate from the C++ identifiers. Spellings such as "levelPlaceHodler"
    // and "customAnalitycs" belong to the key, so changing one here alone would stop it matching
    // data that uses the present spelling.
    t.component<MakeAppearOnPlane>("MakeAppearOnPlane")
        .field("m_Content", &MakeAppearOnPlane::m_Content)
        .field("ug_scanPlane", &MakeAppearOnPlane::ug_scanPlane)
        .field("levelPlaceHodler", &MakeAppearOnPlane::levelPlaceHodler)
        .field("m_Rotation", &MakeAppearOnPlane::m_Rotation)
        .field("levels", &MakeAppearOnPlane::levels)
        .field("destructionScore", &MakeAppearOnPlane::destructionScore)
        .field("inGameScoreText", &MakeAppearOnPlane::inGameScoreText)
        .field("audioSourceLevel", &MakeAppearOnPlane::audioSourceLevel)
        .field("audioClipLevelMusic", &MakeAppearOnPlane::audioClipLevelMusic)
        .field("customAnalitycs", &MakeAppearOnPlane::customAnalitycs)
        .field("tutSlide", &MakeAppearOnPlane::tutSlide)
        .method("turnOnPlanes", &MakeAppearOnPlane::turnOnPlanes)
        .method("ResetARSessionOrigin", &MakeAppearOnPlane::ResetARSessionOrigin)
        .method("changeLevel", &MakeAppearOnPlane::changeLevel)
        .method("nextLevel", &MakeAppearOnPlane::nextLevel)
        .method("retryLevel", &MakeAppearOnPlane::retryLevel);
    // No include above bears this class's name; its declaration arrives through one of the other
    // placement headers.
    t.component<RotationController>("RotationController")
        .method("rotateByXDegree", &RotationController::rotateByXDegree);
    // The gameStateManager pointer is not registered because start() loads it as an asset.
    t.component<levelPlacingUI>("levelPlacingUI")
        .field("startGameButton", &levelPlacingUI::startGameButton)
        .field("positionLockingButton", &levelPlacingUI::positionLockingButton)
        .field("repositionLevelButton", &levelPlacingUI::repositionLevelButton)
        .field("resetARSessionButton", &levelPlacingUI::resetARSessionButton)
        .field("ARSession", &levelPlacingUI::ARSession)
        .field("ARPointCloudManager", &levelPlacingUI::ARPointCloudManager)
        .field("makeAppearOnPlane", &levelPlacingUI::makeAppearOnPlane)
        .field("lockedSymbol", &levelPlacingUI::lockedSymbol)
        .field("unlockedSymbol", &levelPlacingUI::unlockedSymbol)
        .field("lockToggleAnimator", &levelPlacingUI::lockToggleAnimator)
        .field("lockToggleIconAnimator", &levelPlacingUI::lockToggleIconAnimator)
        .field("lockToggleTextAnimator", &levelPlacingUI::lockToggleTextAnimator)
        .method("togglePositionLockingMode", &levelPlacingUI::togglePositionLockingMode)
        .method("lockLevelPositioning", &levelPlacingUI::lockLevelPositioning)
        .method("unlockLevelPositioning", &levelPlacingUI::unlockLevelPositioning)
        .method("setARPointCloud", &levelPlacingUI::setARPointCloud)
        .method("resetARSession", &levelPlacingUI::resetARSession)
        .method("positionAndRotateLevel", &levelPlacingUI::positionAndRotateLevel);
    // The spawnedObject reference is left out: it is set at run time by spawnARCarAtPosition().
    t.component<PlaceAndRotateObjectOnPlane>("PlaceAndRotateObjectOnPlane")
        .field("m_PlacedPrefab", &PlaceAndRotateObjectOnPlane::m_PlacedPrefab)
        .field("parent", &PlaceAndRotateObjectOnPlane::parent);
  });
}

}  // namespace wreckroom
