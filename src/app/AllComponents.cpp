#include "app/AllComponents.h"

#include "core/Registration.h"
#include "editor/Registration.h"
#include "gameplay/Registration.h"
#include "persistence/Registration.h"
#include "placement/Registration.h"
#include "platform/ar/Ar.h"
#include "platform/destruction/Destruction.h"
#include "platform/media/Media.h"
#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "platform/services/Analytics.h"
#include "platform/services/DeepLink.h"
#include "platform/services/WebPages.h"
#include "platform/ui/ImmediateGui.h"
#include "platform/ui/Ui.h"
#include "scenery/Registration.h"
#include "services/Registration.h"
#include "showcase/Registration.h"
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
  registerSceneryComponents();
  registerGameplayComponents();
  registerUiComponents();
  registerServicesComponents();
  registerToolsComponents();
  registerEditorComponents();
  registerShowcaseComponents();
}

void installSystems(engine::Runtime& runtime, const services::ServiceSettings& services) {
  // Within each phase of the step the systems' hooks run in this order; installing them in the
  // order of the phases (physics, AR update, input and UI, rendering) keeps the two orders alike.
  // The game's scenes are authored in centimetres, so gravity is a hundred times the engine's.
  runtime.installSystem<physics::World>().setGravity(kGameGravity);
  runtime.installSystem<ar::ArSystem>();
  runtime.installSystem<ui::EventSystem>();
  runtime.installSystem<ui::ImmediateGui>();
  runtime.installSystem<media::Audio>();
  runtime.installSystem<services::AnalyticsClient>(services.analytics);
  runtime.installSystem<services::DeepLinkClient>(services.openedLink);
  runtime.installSystem<services::WebPages>(services.feedbackAddress);
  runtime.installSystem<render::RenderPipeline>();
}

void stepScripted(engine::Runtime& runtime, float frameTime) {
  runtime.step(frameTime);
  runtime.system<services::AnalyticsClient>().awaitAnswers();
}

}  // namespace wreckroom
