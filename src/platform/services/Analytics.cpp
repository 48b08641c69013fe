#include "platform/services/Analytics.h"

#include "platform/engine/Error.h"
#include "platform/services/AnalyticsWorker.h"
#include "platform/services/Http.h"

namespace services {

AnalyticsClient::AnalyticsClient(engine::Runtime& runtime) : m_runtime(runtime) {}

AnalyticsClient::~AnalyticsClient() = default;

void AnalyticsClient::configure(AnalyticsSettings settings) {
  if (m_inUse) throw engine::EngineError("the analytics client cannot be configured once it is in use");
  m_settings = std::move(settings);
}

AnalyticsWorker& AnalyticsClient::worker() {
  if (m_worker) return *m_worker;
  AnalyticsSettings settings = m_settings;
  if (!settings.uploadAddress.empty() && !isWebAddress(settings.uploadAddress)) {
    m_runtime.log().write(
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
  m_inUse = true;
  auto state = std::make_shared<Pending<bool>::State>();
  if (!m_settings.consent) {  // nothing to read or make: no ID is kept without consent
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
  m_inUse = true;
  auto state = std::make_shared<Pending<std::vector<std::string>>::State>();
  if (!m_settings.consent) {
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
  m_inUse = true;
  if (!m_settings.consent) return;
  m_events.push_back({name, parameters});
  worker().record({std::move(name), std::move(parameters), std::chrono::system_clock::now()});
}

void AnalyticsClient::inputEvents() {
  for (auto& answered : std::exchange(m_answered, {})) answered();
  if (!m_worker) return;
  for (auto& delivery : m_worker->takeDeliveries()) delivery(m_runtime.log());
}

}  // namespace services
