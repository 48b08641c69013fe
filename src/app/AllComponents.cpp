#include "app/AllComponents.h"

#include "core/Registration.h"
#include "gameplay/Registration.h"
#include "persistence/Registration.h"
#include "placement/Registration.h"
#include "platform/ar/Ar.h"
#include "platform/destruction/Destruction.h"
#include "platform/media/Media.h"
#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "platform/ui/Ui.h"
#include "services/Registration.h"
#include "tools/Registration.h"
#include "tracking/Registration.h"
#include "ui/Registration.h"

namespace wreckroom {

void registerAllComponents() {
  render::registerComponents();
  ui::registerComponents();
  physics::registerComponents();
  ar::registerComponents();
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

}  // namespace wreckroom
