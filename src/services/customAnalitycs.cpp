/*
 * Starts the analytics client in a routine and sends game events to it. The routine waits frame by
 * frame, first for the core and then for the consent check, and stops with a log line at the first
 * failure. The event methods do not wait for it: each passes its event straight to the client.
 */
#include "services/customAnalitycs.h"

#include "platform/engine/Runtime.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

namespace {
services::AnalyticsClient& client(engine::Runtime& rt) { return rt.system<services::AnalyticsClient>(); }
}  // namespace

engine::Routine customAnalitycs::startUp() {
  auto& analytics = client(runtime());
  auto started = analytics.startCore();
  while (!started.done()) co_await engine::nextFrame();
  if (started.failed()) {
    log().error("Error: analytics service did not start: " + started.error().message);
    co_return;
  }
  // Asked for only once the core has started, as a failed start has already left the routine.
  auto consents = analytics.checkForRequiredConsents();
  while (!consents.done()) co_await engine::nextFrame();
  if (consents.failed()) {
    // Both kinds of failure end the routine, but a failed consent check counts as a warning and
    // logs its reason, not its message.
    if (consents.error().kind == services::ServiceError::Kind::ConsentCheck)
      log().warning(" Something went wrong when checking the GeoIP. e.Reason: " + consents.error().reason);
    else
      log().error("Error: analytics consent check failed: " + consents.error().message);
    co_return;
  }
  log().write("Started Orbit Analytics Sample with user ID: " + analytics.userId());
}

void customAnalitycs::levelStarted(int levelIndex) {
  client(runtime()).customData("levelStarted", {{"levelIndex", std::int32_t{levelIndex}}});
}

void customAnalitycs::levelFinished(int levelIndex, int score) {
  client(runtime()).customData("levelFinished",
                               {{"levelIndex", std::int32_t{levelIndex}}, {"levelScore", std::int32_t{score}}});
}

void customAnalitycs::clickedButtonName() {
  // findSystem may give null, and so may the selection; in both cases no event is sent.
  auto* events = runtime().findSystem<ui::EventSystem>();
  engine::SceneObject* selected = events ? events->currentSelected() : nullptr;
  if (!selected) return;
  client(runtime()).customData("clickedButtonName", {{"buttonName", selected->name()}});
}

}  // namespace wreckroom
