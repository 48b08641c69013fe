/*
 * Follows the car's inner collider through the play field's trigger and ends the round when it
 * leaves. Both trigger callbacks filter by tag and go through setCarInField, which writes the flag
 * on the collider's parent object.
 */
#include "gameplay/Boundary.h"

#include <string>

#include "core/RoundControl.h"
#include "gameplay/Car.h"
#include "gameplay/Spawn.h"
#include "platform/engine/Runtime.h"

namespace wreckroom {

namespace {
bool isInnerCollider(const engine::Component& other) { return other.object().compareTag("PlayerInnerCollider"); }
}  // namespace

void Boundary::awake() {
  gameStateManager = &runtime().assets().load<SoGameStateManager>(kGameStateManagerAsset);
  if (!spawnZone) warning("no spawnZone template");
}

void Boundary::onTriggerEnter(engine::Component& other) {
  if (isInnerCollider(other)) setCarInField(other.object(), true);
}

void Boundary::onTriggerExit(engine::Component& other) {
  if (!isInnerCollider(other)) return;
  // The player puts the car back where it left the field.
  if (engine::SceneObject* container = runtime().find("StartPosition"))
    replaceStartZones(runtime(), *container, spawnZone, other.transform().position());
  else
    warning("no scene object \"StartPosition\" for the new start zone");
  // The flag is cleared before the round is ended, so whatever reacts to that end already reads
  // the car as outside. A missing start-zone container does not stop either step.
  setCarInField(other.object(), false);
  if (RoundControl* round = findRoundControl(runtime()))
    round->endCurrentRound();
  else
    warning("no round flow controller to end the round");
}

// The store loaded in awake picks the marker. Without a parent or a matching marker the pointer is
// null and nothing is written.
void Boundary::setCarInField(const engine::SceneObject& innerCollider, bool inField) {
  engine::SceneObject* car = innerCollider.parent();
  bool* flag = car ? inFieldFlag(*car, gameStateManager->isReal) : nullptr;
  if (flag)
    *flag = inField;
  else
    warning(std::string("no ") + (gameStateManager->isReal ? "RealCar" : "VirtualArCar") + " on the parent of '" +
            innerCollider.name() + "'");
}

}  // namespace wreckroom
