/*
 * Builds the service settings from three environment variables, leaving every other field at its
 * default.
 */
#include "platform/services/ServiceSettings.h"

#include <cstdlib>
#include <stdexcept>

namespace services {

namespace {
std::string environmentValue(const char* name) {
  // getenv gives null for an unset variable, and a std::string must not be built from null; unset
  // and empty therefore look the same to the caller.
  const char* value = std::getenv(name);
  return value ? value : "";
}
}  // namespace

ServiceSettings settingsFromEnvironment() {
  ServiceSettings settings;
  settings.analytics.uploadAddress = environmentValue("WRECKROOM_ANALYTICS_URL");
  settings.feedbackAddress = environmentValue("WRECKROOM_FEEDBACK_URL");
  if (const std::string consent = environmentValue("WRECKROOM_ANALYTICS_CONSENT"); !consent.empty()) {
    if (consent != "yes" && consent != "no")
      throw std::invalid_argument("WRECKROOM_ANALYTICS_CONSENT must be \"yes\" or \"no\", not \"" + consent + "\"");
    settings.analytics.consent = consent == "yes";
  }
  return settings;
}

}  // namespace services
