/*
 * Registers the module "scenery" with the engine's type registry, tying each component and its
 * listed fields to string names. Values the components work out for themselves, such as
 * WiggleScript's start pose, are not listed as fields. The strings stand apart from the C++ names,
 * so renaming a member does not rename its field.
 */
#include "scenery/Registration.h"

#include "platform/engine/Types.h"
#include "scenery/AutoScale.h"
#include "scenery/Facing.h"
#include "scenery/RotatingObject.h"
#include "scenery/Rotations.h"
#include "scenery/WayPoint.h"
#include "scenery/WiggleScript.h"

namespace wreckroom {

void registerSceneryComponents() {
  engine::types().registerModule("scenery", [](engine::TypeRegistry& t) {
    // currentPoint is left out because every enable sets it back to 0.
    t.component<WayPoint>("WayPoint")
        .field("waypoints", &WayPoint::waypoints)
        .field("speed", &WayPoint::speed)
        .field("shouldTurn", &WayPoint::shouldTurn);
    t.component<RotatingObject>("RotatingObject")
        .field("turnDegree", &RotatingObject::turnDegree)
        .field("turnTime", &RotatingObject::turnTime)
        .field("turnSpeed", &RotatingObject::turnSpeed)
        .field("isFullCircle", &RotatingObject::isFullCircle)
        .field("referseRotation", &RotatingObject::referseRotation);
    t.component<WiggleScript>("WiggleScript")
        .field("animDur", &WiggleScript::animDur)
        .field("posRange", &WiggleScript::posRange)
        .field("noZMove", &WiggleScript::noZMove)
        .field("rotRange", &WiggleScript::rotRange)
        .field("lockRotToZ", &WiggleScript::lockRotToZ);
    // The names stand for 0, 1 and 2, the values fixed in the enum's declaration.
    t.enumeration<DirectionLook>(
        {{"ALL", DirectionLook::ALL}, {"LEFT_RIGHT", DirectionLook::LEFT_RIGHT}, {"UP_DOWN", DirectionLook::UP_DOWN}});
    t.component<LookAtCameraALL>("LookAtCameraALL").field("myDirectionLook", &LookAtCameraALL::myDirectionLook);
    t.component<LookAtStartpositionALL>("LookAtStartpositionALL")
        .field("startPosition", &LookAtStartpositionALL::startPosition)
        .field("myDirectionLook", &LookAtStartpositionALL::myDirectionLook);
    // No mode field here: its update passes DirectionLook::ALL as a constant.
    t.component<LookAtCamera>("LookAtCamera");
    // It needs no fields, as its start finds the session origin and reads the object's own scale.
    t.component<AutoScale>("AutoScale");
    t.component<Rotator>("Rotator").field("rotationSpeed", &Rotator::rotationSpeed);
    t.component<RotateYAxis360>("RotateYAxis360");
    t.component<SmallYRotation>("SmallYRotation")
        .field("speed", &SmallYRotation::speed)
        .field("RotAnglez", &SmallYRotation::RotAnglez);
    t.component<LevelAndObstacleCounter>("LevelAndObstacleCounter");
  });
}

}  // namespace wreckroom
