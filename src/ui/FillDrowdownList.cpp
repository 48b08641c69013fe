/*
 * Collects the effect objects once at start, then lets update() move them to the followed object
 * and turn the dropdown's value into the current effect. The object list, the names and the
 * dropdown's options share one order, so an index means the same in all three. The play control
 * acts on whatever currentAnimation holds at that moment. A value written by step() becomes the
 * selection at the next update() with `activObject` active.
 */
#include "ui/FillDrowdownList.h"

#include <sstream>

namespace wreckroom {

namespace {

std::string textOf(const engine::SceneObject* o) { return o ? o->name() : "null"; }

std::string textOf(engine::Vec3 v) {
  std::ostringstream out;
  out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
  return out.str();
}

// Null for an empty reference as well as for an object without particles, so callers need one
// test.
media::ParticleSystem* effectOn(const engine::Ref<engine::SceneObject>& o) {
  return o ? o->getComponent<media::ParticleSystem>() : nullptr;
}

}  // namespace

void FillDrowdownList::start() {
  carAnimations.clear();
  animationNames.clear();
  for (engine::SceneObject* o : runtime().findAllWithTag("carA")) {
    carAnimations.emplace_back(o);
    animationNames.push_back(o->name());
  }
  if (dropDown) dropDown->options = animationNames;
}

void FillDrowdownList::update() {
  log().write("Hello1");
  if (activObject && activObject->activeSelf()) {
    log().write("Hello2");
    animationPlace = runtime().find("ObjectDetector");
    log().write(textOf(animationPlace.getOrNull()) + ": Hello3");
    if (animationPlace) {
      log().write("Hello4");
      spawnedObject = runtime().findWithTag("Player");
      log().write(textOf(spawnedObject.getOrNull()) + ": Hello5");
      if (spawnedObject) {
        pos = spawnedObject->transform().position();
        log().write(textOf(pos));
        for (const auto& effect : carAnimations) {
          if (!effect) continue;
          effect->transform().setPosition(pos);
          if (auto* particles = effectOn(effect)) particles->Stop();
        }
      }
    }
    // Needs neither the detector object nor the car: the selection follows the dropdown even
    // before tracking begins.
    if (dropDown) select(dropDown->value());
  }
  if (labelDropdown && nameOfAnimation) labelDropdown->text = nameOfAnimation->text;
}

// An index out of range keeps the earlier selection. With no effects found, even index 0 returns
// here.
void FillDrowdownList::select(int index) {
  if (index < 0 || index >= static_cast<int>(carAnimations.size())) return;
  animationObject = carAnimations[static_cast<std::size_t>(index)];
  currentAnimation = effectOn(animationObject);
}

void FillDrowdownList::step(int by) {
  if (currentAnimation) currentAnimation->Stop();
  labelFromDropdown = runtime().findWithTag("LabelForDrop");
  if (by < 0) currentAnimation = effectOn(animationObject);
  if (dropDown) dropDown->setValue(dropDown->value() + by);
}

void FillDrowdownList::playAnimation() {
  if (currentAnimation) currentAnimation->Play();
}

void FillDrowdownList::stopAnimation() {
  for (const auto& effect : carAnimations)
    if (auto* particles = effectOn(effect)) {
      currentAnimation = particles;
      particles->Stop();
    }
}

}  // namespace wreckroom
