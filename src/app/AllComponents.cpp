#include "app/AllComponents.h"

#include "core/Registration.h"
#include "gameplay/Registration.h"
#include "persistence/Registration.h"
#include "placement/Registration.h"
#include "platform/destruction/Destruction.h"
#include "platform/media/Media.h"
#include "platform/physics/Physics.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Ui.h"
#include "services/Registration.h"
#include "tools/Registration.h"
#include "tracking/Registration.h"
#include "ui/Registration.h"

namespace wreckroom {

void registerAllComponents() {
  ui::registerComponents();
  physics::registerComponents();
  destruction::registerComponents();
  media::registerComponents();
  persistence::registerComponents();
  registerCoreComponents();
  registerTrackingComponents();
  registerPlacementComponents();
  registerGameplayComponents();
  registerUiComponents();
  registerServicesComponents();
  registerToolsComponents();
}

void installSystems(engine::Runtime& runtime) {
  // Within each phase of the step the systems' hooks run in this order; the systems of further
  // platform parts take their places in it here.
  runtime.installSystem<physics::World>();
  runtime.installSystem<ui::EventSystem>();
  runtime.installSystem<media::Audio>();
  runtime.installSystem<services::AnalyticsClient>();
}

}  // namespace wreckroom
