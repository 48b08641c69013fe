/*
 * Reads service settings from the environment and distributes them to the clients of a runtime.
 * The two steps are separate, so a caller can change the settings in between; the opened link, for
 * one, is not read from the environment.
 */
#include "platform/services/Services.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/services/DeepLink.h"
#include "platform/services/WebPages.h"

namespace services {

namespace {
std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
}  // namespace

ServiceSettings settingsFromEnvironment() {
  ServiceSettings settings;
  settings.analytics.uploadAddress = environmentValue("WRECKROOM_ANALYTICS_URL");
  settings.feedbackAddress = environmentValue("WRECKROOM_FEEDBACK_URL");
  if (const std::string consent = environmentValue("WRECKROOM_ANALYTICS_CONSENT"); !consent.empty()) {
    // The comparison is exact, so "Yes" or "1" throws and does not silently count as a choice.
    if (consent != "yes" && consent != "no")
      throw std::invalid_argument("WRECKROOM_ANALYTICS_CONSENT must be \"yes\" or \"no\", not \"" + consent + "\"");
    settings.analytics.consent = consent == "yes";
  }
  return settings;
}

// Each client is fetched from the runtime by its type and given just its own part of the settings.
void installServices(engine::Runtime& runtime, const ServiceSettings& settings) {
  runtime.system<AnalyticsClient>().configure(settings.analytics);
  runtime.system<DeepLinkClient>().setOpenedLink(settings.openedLink);
  runtime.system<WebPages>().setFeedbackAddress(settings.feedbackAddress);
}

}  // namespace services
