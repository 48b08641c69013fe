#pragma once
// The settings of the service clients, which the app reads from the environment and its command
// line and hands to the clients when it installs them (wreckroom::installSystems).
#include <chrono>
#include <cstddef>
#include <string>

namespace services {

struct AnalyticsSettings {
  // The player's consent. Without it nothing is recorded, kept or sent.
  bool consent = true;
  // Where batches of events are POSTed (http or https); empty: they are only kept in the files.
  std::string uploadAddress;
  // A file that would grow past this is closed and the next one started.
  std::size_t maxFileBytes = 64 * 1024;
  std::size_t maxBatchEvents = 100;
  std::chrono::milliseconds requestTimeout{10'000};
  // After a failed upload: the first wait, doubled after each further failure up to the last.
  std::chrono::milliseconds firstRetryDelay{1'000};
  std::chrono::milliseconds maxRetryDelay{300'000};
};

struct ServiceSettings {
  AnalyticsSettings analytics{};
  std::string openedLink{};       // the deep link the app was opened with; empty: none
  std::string feedbackAddress{};  // the feedback web form; empty: none
};

// The settings the environment gives: WRECKROOM_ANALYTICS_URL, WRECKROOM_ANALYTICS_CONSENT
// ("yes" or "no") and WRECKROOM_FEEDBACK_URL; unset or empty variables leave the defaults.
// Throws std::invalid_argument for a consent value other than "yes" or "no".
ServiceSettings settingsFromEnvironment();

}  // namespace services
