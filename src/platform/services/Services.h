#pragma once
// The settings of the service clients, and their installation in a runtime.
#include <string>

#include "platform/engine/Runtime.h"
#include "platform/services/Analytics.h"

namespace services {

struct ServiceSettings {
  AnalyticsSettings analytics{};
  std::string openedLink{};       // the deep link the app was opened with; empty: none
  std::string feedbackAddress{};  // the feedback web form; empty: none
};

// The settings the environment gives: WRECKROOM_ANALYTICS_URL, WRECKROOM_ANALYTICS_CONSENT
// ("yes" or "no") and WRECKROOM_FEEDBACK_URL; unset or empty variables leave the defaults.
// Throws std::invalid_argument for a consent value other than "yes" or "no".
ServiceSettings settingsFromEnvironment();

// Sets up the runtime's service clients; before its first step.
void installServices(engine::Runtime& runtime, const ServiceSettings& settings);

}  // namespace services
