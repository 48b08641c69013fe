#include "platform/services/Analytics.h"

#include <cstdio>
#include <random>

namespace services {

namespace {
// 32 hexadecimal digits, as an installation of the client would be given.
std::string freshUserId() {
  std::random_device rd;
  std::string id;
  for (int i = 0; i < 4; ++i) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(rd()));
    id += buf;
  }
  return id;
}
}  // namespace

AnalyticsClient::AnalyticsClient(engine::Runtime& runtime) : m_runtime(runtime), m_userId(freshUserId()) {}

template <class T>
std::shared_ptr<typename Pending<T>::State> AnalyticsClient::request() {
  auto s = std::make_shared<typename Pending<T>::State>();
  s->runtime = &m_runtime;
  s->readyFrame = m_runtime.time().frameCount() + 1;
  return s;
}

Pending<bool> AnalyticsClient::startCore() {
  auto s = request<bool>();
  if (!m_startFailure.empty()) {
    s->error = ServiceError{ServiceError::Kind::ServiceStart, "", m_startFailure};
  } else {
    s->value = true;
  }
  return Pending<bool>(s);
}

Pending<std::vector<std::string>> AnalyticsClient::checkForRequiredConsents() {
  auto s = request<std::vector<std::string>>();
  if (!m_online)
    s->error = ServiceError{ServiceError::Kind::ConsentCheck, "NoInternetConnection", "no network"};
  else
    s->value = m_requiredConsents;
  return Pending<std::vector<std::string>>(s);
}

void AnalyticsClient::customData(std::string name, EventParameters parameters) {
  m_events.push_back({std::move(name), std::move(parameters)});
}

}  // namespace services
