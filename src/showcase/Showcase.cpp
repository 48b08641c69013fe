/*
 * Lets the player pick a zombie and look at it alone. DemoScript puts a marker at each zombie,
 * MenuRaycaster finds the marker under the pointer, and a press makes CameraManager focus on that
 * zombie: the others are hidden, the camera moves, the markers' colliders go off and the
 * description panel opens. ReturnCameraPosition takes all this back. The components reach one
 * another through static instance members, which are tested before use, and the choice travels as
 * an index into allZombiesArray.
 */
#include "showcase/Showcase.h"

#include <limits>

#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace wreckroom {

// ---- markers ----

void CollidersParent::setColliders(bool on) {
  // Only the colliders are switched and the marker objects stay active. With the colliders off,
  // the pointer's ray no longer meets these markers, so a press picks no other zombie.
  for (const auto& marker : childColliders)
    if (marker)
      for (physics::Collider* c : marker->getComponents<physics::Collider>()) c->setEnabled(on);
}

// ---- zombies and markers ----

void DemoScript::start() {
  instance = this;
  m_raycaster = runtime().findObjectOfType<MenuRaycaster>();
  if (!cubeColliderPrefab) {
    warning("no marker template (cubeColliderPrefab)");
    return;
  }
  auto* parent = collidersParent ? collidersParent->getComponent<CollidersParent>() : nullptr;
  for (std::size_t i = 0; i < allZombiesArray.size(); ++i) {
    // An empty slot gets no marker but still counts: with slot 1 empty, the markers carry the IDs
    // 0 and 2, which still match the array.
    if (!allZombiesArray[i]) continue;
    const engine::Vec3 at = allZombiesArray[i]->transform().position() + engine::Vec3{0, colliderHeightVariation, 0};
    engine::SceneObject& marker =
        runtime().instantiate(*cubeColliderPrefab.value, at, engine::Quat::identity(), collidersParent.getOrNull());
    marker.setName(kMarkerName + std::to_string(i));
    if (auto* cube = marker.getComponent<CubeCollider>()) cube->zombieID = static_cast<int>(i);
    // CollidersParent switches just the markers in this list, so each new one has to be added.
    if (parent) parent->childColliders.emplace_back(&marker);
  }
}

void DemoScript::update() {
  // The raycaster's result comes from its latest physics step; a press while the pointer is on no
  // marker does nothing.
  if (!runtime().input().pointerPressedThisFrame() || !m_raycaster || !m_raycaster->selectedZombie) return;
  log().write("Clicked on " + m_raycaster->selectedZombie->name());
  // This selectedZombie is the index that the raycaster wrote here; the raycaster's own
  // selectedZombie is the marker object.
  if (CameraManager::instance) CameraManager::instance->FocusCamOnZombie(selectedZombie);
}

void DemoScript::HideOtherZombies(int selectedZombieID) {
  for (const auto& zombie : allZombiesArray)
    if (zombie) zombie->setActive(false);
  // All zombies are hidden by now, so an index out of range or an empty slot leaves none showing.
  if (selectedZombieID >= 0 && selectedZombieID < static_cast<int>(allZombiesArray.size()) &&
      allZombiesArray[static_cast<std::size_t>(selectedZombieID)])
    allZombiesArray[static_cast<std::size_t>(selectedZombieID)]->setActive(true);
  for (const auto& controller : zombieControllers)
    if (controller) controller->isRotating = true;
}

void DemoScript::ShowAllZombies() {
  for (const auto& zombie : allZombiesArray)
    if (zombie) zombie->setActive(true);
  // With isRotating false, ZombieController's next update puts the zombie back to its home
  // heading.
  for (const auto& controller : zombieControllers)
    if (controller) controller->isRotating = false;
  if (AnimationManager::instance) AnimationManager::instance->PlayAnimation(AnimationManager::kIdle);
}

// ---- pointing ----

void MenuRaycaster::fixedUpdate() {
  render::Camera* camera = render::Camera::main(runtime());
  if (!camera) return;
  const engine::Vec2 pointer = runtime().input().pointerPosition();
  const render::Ray ray = camera->screenPointToRay({pointer.x, pointer.y, 0});
  // The default layers: all but the one that raycasts ignore.
  constexpr int kDefaultLayers = ~physics::layerBit(2);
  physics::RaycastHit hit;
  CubeCollider* marker = nullptr;
  if (physics::raycast(runtime(), ray.origin, ray.direction, hit, std::numeric_limits<float>::infinity(),
                       kDefaultLayers) &&
      hit.object)
    marker = hit.object->getComponent<CubeCollider>();
  // A hit on an object without a CubeCollider counts as no marker. Only selectedZombie is cleared:
  // lastSelected and DemoScript's index keep the previous choice.
  if (!marker) {
    selectedZombie = nullptr;
    return;
  }
  selectedZombie = &marker->object();
  lastSelected = &marker->object();
  if (selector) selector->transform().setPosition(marker->transform().position() + selectorOffset);
  if (DemoScript::instance) DemoScript::instance->selectedZombie = marker->zombieID;
  selectedZombieID = marker->zombieID;
}

// ---- the camera ----

void CameraManager::start() {
  instance = this;
  if (render::Camera* camera = render::Camera::main(runtime())) m_camera = &camera->object();
  // Its own (on the same object), else the scene's: first frames run in creation order, so the
  // scene's may not have registered yet.
  m_demo = object().getComponent<DemoScript>();
  if (!m_demo) m_demo = DemoScript::instance;
  // Read once, before any focus through this component's own start, as the place
  // ReturnCameraPosition goes back to.
  if (m_camera) originalCamPosition = m_camera->transform().position();
}

void CameraManager::FocusCamOnZombie(int selectedZombie) {
  if (!m_demo || !m_camera) return;
  m_demo->HideOtherZombies(selectedZombie);
  // For an index without a zombie the camera stays where it is, while the colliders and the panel
  // below still change.
  if (selectedZombie >= 0 && selectedZombie < static_cast<int>(m_demo->allZombiesArray.size()) &&
      m_demo->allZombiesArray[static_cast<std::size_t>(selectedZombie)])
    m_camera->transform().setPosition(
        m_demo->allZombiesArray[static_cast<std::size_t>(selectedZombie)]->transform().position() + camPositionOffset);
  if (CollidersParent::instance) CollidersParent::instance->DisableAllColliders();
  if (UIManager::instance) UIManager::instance->ShowDescriptionPanel(selectedZombie);
}

void CameraManager::ReturnCameraPosition() {
  if (m_demo) m_demo->ShowAllZombies();
  if (m_camera) m_camera->transform().setPosition(originalCamPosition);
  if (CollidersParent::instance) CollidersParent::instance->EnableAllColliders();
  if (UIManager::instance) UIManager::instance->ShowHomePanel();
}

// ---- panels ----

const UIManager::Description UIManager::kDescriptions[3] = {
    {"Office Zombie",
     "This poor guy was working after hours on his little cubicle when the zombie outbreak occured. He can move "
     "quickly because he still retained some basic memories of his alive self running late for work."},
    {"Police Zombie",
     "Even the police department had its casualties when the outbreak happened. This guy is not really fast but he "
     "is carrying some weapons and some memories of himself shooting at bad guys... too bad he doesn't know good "
     "from evil in his current state."},
    {"Gym Zombie",
     "This is what happens when you skip leg day during the zombie outbreak... good thing he managed to steal some "
     "dumbells for attacking and stay in shape."},
};

void UIManager::awake() {
  instance = this;
  ShowHomePanel();
}

void UIManager::showOnly(std::size_t panel) {
  // Hiding every panel first leaves at most one showing, and none if the wanted entry is missing.
  for (const auto& p : menuPanels)
    if (p) p->setActive(false);
  if (panel < menuPanels.size() && menuPanels[panel]) menuPanels[panel]->setActive(true);
}

void UIManager::ShowHomePanel() { showOnly(0); }

void UIManager::ShowDescriptionPanel(int /*zombieType*/) {
  showOnly(1);
  // The argument is ignored and the index is read from DemoScript; without one, -1 leaves the
  // texts as they were.
  const int zombie = DemoScript::instance ? DemoScript::instance->selectedZombie : -1;
  // kDescriptions has three entries, so only 0 to 2 may index it. Its order has to match
  // allZombiesArray: office, police, gym.
  if (zombie < 0 || zombie > 2) return;
  const Description& d = kDescriptions[zombie];
  if (zombieNameText) zombieNameText->text = d.name;
  if (zombieDescriptionText) zombieDescriptionText->text = d.text;
}

// ---- turning, animations, skins ----

void ZombieController::update() {
  engine::Transform& t = transform();
  // rotateSpeed is in radians a second, as kRadToDeg shows: 1 gives about 57.3 degrees a second.
  // The new turn multiplies from the left, so it goes about the world's up axis.
  if (isRotating)
    t.setRotation(engine::Quat::angleAxis(rotateSpeed * time().deltaTime() * engine::kRadToDeg, engine::Vec3::up()) *
                  t.rotation());
  else
    t.setRotation(engine::Quat::euler(0, kHomeHeading, 0));
}

void AnimationManager::PlayAnimation(const std::string& animationTrigger) {
  // All three get the same animation, whichever zombie is in focus; an unset animator is skipped.
  for (engine::Ref<media::Animator>* a : {&officeZombie, &policeZombie, &gymZombie})
    if (*a) (*a)->Play(animationTrigger);
}

void ZombieTextureSwap::applyTexture() {
  // currentTexture is 0 for an empty list too, so without this return the index below would be out
  // of range.
  if (zombieTextures.empty()) return;
  for (const auto& mesh : zombieMeshes)
    if (mesh) mesh->material.texture = zombieTextures[static_cast<std::size_t>(currentTexture)];
}

void ZombieTextureSwap::ResetZombieTextures() {
  currentTexture = 0;
  applyTexture();
}

void ZombieTextureSwap::CycleTextures() {
  const int count = static_cast<int>(zombieTextures.size());
  // With three textures, 2 is followed by (2 + 1) % 3 = 0. An empty list is handled apart, as a
  // remainder by 0 is undefined.
  currentTexture = count == 0 ? 0 : (currentTexture + 1) % count;
  applyTexture();
  log().write("Swapping Zombie Textures; Current texture =" + std::to_string(currentTexture));
}

}  // namespace wreckroom
