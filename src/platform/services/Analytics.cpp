/*
 * Turns the game's analytics calls into work for a background worker and brings the answers back
 * as `Pending` results. Each request shares a state object with the `Pending` it returns, and a
 * callback fills that state when `inputEvents` runs it on the main thread. Without consent no
 * worker is made: requests are answered from a local queue in the same step-wise way, and events
 * are dropped.
 */
#include "platform/services/Analytics.h"

#include "platform/services/AnalyticsWorker.h"
#include "platform/services/Http.h"

namespace services {

AnalyticsClient::AnalyticsClient(engine::Runtime& runtime, AnalyticsSettings settings)
    : m_runtime(runtime), m_settings(std::move(settings)) {}

// Defined here because destroying the `unique_ptr` needs the complete `AnalyticsWorker`, which the
// header only declares.
AnalyticsClient::~AnalyticsClient() = default;

AnalyticsWorker& AnalyticsClient::worker() {
  if (m_worker) return *m_worker;
  // A copy, since `m_settings` is const and an unusable address must be emptied before the worker
  // gets it; the worker takes an empty address to mean no uploads.
  AnalyticsSettings settings = m_settings;
  if (!settings.uploadAddress.empty() && !isWebAddress(settings.uploadAddress)) {
    m_runtime.log().warning(
        "Analytics: the upload address is not an http or https address; events are only kept in "
        "the files");
    settings.uploadAddress.clear();
  } else if (!settings.uploadAddress.empty()) {
    m_runtime.log().write("Analytics: events are sent to " + publicPartOf(settings.uploadAddress));
  }
  m_worker = std::make_unique<AnalyticsWorker>(std::move(settings), m_runtime.files().fileSystem(),
                                               m_runtime.files().persistentDataFolder() / kAnalyticsFolder);
  return *m_worker;
}

Pending<bool> AnalyticsClient::startCore() {
  auto state = std::make_shared<Pending<bool>::State>();
  if (!m_settings.consent) {  // nothing to read or make: no ID is kept without consent
    // Queued rather than set now, so that callers see the same delay with and without consent. The
    // user ID stays empty although the start succeeds.
    m_answered.push_back([state] { state->value = true; });
    return Pending<bool>(state);
  }
  worker().request(AnalyticsWorker::Job::StartCore, [this, state](const AnalyticsWorker::Result& r) {
    if (r.ok) {
      m_userId = r.userId;
      state->value = true;
    } else {
      state->error = ServiceError{ServiceError::Kind::ServiceStart, "", r.failure};
    }
  });
  return Pending<bool>(state);
}

Pending<std::vector<std::string>> AnalyticsClient::checkForRequiredConsents() {
  auto state = std::make_shared<Pending<std::vector<std::string>>::State>();
  if (!m_settings.consent) {
    // An empty list still counts as a value, so the request ends as done with no consents
    // required.
    m_answered.push_back([state] { state->value.emplace(); });
    return Pending<std::vector<std::string>>(state);
  }
  worker().request(AnalyticsWorker::Job::CheckConsents, [state](const AnalyticsWorker::Result& r) {
    if (r.ok)
      state->value.emplace();
    else
      state->error = ServiceError{ServiceError::Kind::ConsentCheck, "NoInternetConnection", r.failure};
  });
  return Pending<std::vector<std::string>>(state);
}

void AnalyticsClient::customData(std::string name, EventParameters parameters) {
  if (!m_settings.consent) return;
  // The copy for `events()` has to come first, because the next line moves both arguments away.
  m_events.push_back({name, parameters});
  worker().record({std::move(name), std::move(parameters), std::chrono::system_clock::now()});
}

bool AnalyticsClient::awaitAnswers() {
  if (!m_worker) return true;
  constexpr std::chrono::seconds kFileWorkAndMore{5};
  // With a request timeout of 10 s this gives up after 15 s. Answers in `m_answered` need no
  // waiting.
  return m_worker->awaitAnswers(AnalyticsWorker::Clock::now() + m_settings.requestTimeout + kFileWorkAndMore);
}

void AnalyticsClient::inputEvents() {
  // The queue is emptied before its answers run, so one added meanwhile would wait for the next
  // step instead of disturbing this loop.
  for (auto& answered : std::exchange(m_answered, {})) answered();
  if (!m_worker) return;
  for (auto& delivery : m_worker->takeDeliveries()) delivery(m_runtime.log());
}

}  // namespace services
