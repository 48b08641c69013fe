#pragma once
// The analytics service client. The service itself is simulated: requests complete on the main
// thread in a later step, and every recorded event is kept so that tests and tools can read it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/Runtime.h"

namespace services {

// Why a request failed.
struct ServiceError {
  enum class Kind { ServiceStart, ConsentCheck } kind = Kind::ServiceStart;
  std::string reason;  // consent checks: the reason's name, e.g. "NoInternetConnection"
  std::string message;
};

// The result of an asynchronous request; `done()` turns true in a step after the request.
template <class T>
class Pending {
 public:
  struct State {
    engine::Runtime* runtime = nullptr;
    std::int64_t readyFrame = 0;
    std::optional<T> value;
    std::optional<ServiceError> error;
  };
  explicit Pending(std::shared_ptr<State> s) : m_state(std::move(s)) {}
  bool done() const { return m_state->runtime->time().frameCount() >= m_state->readyFrame; }
  bool failed() const { return done() && m_state->error.has_value(); }
  // Only once done.
  const ServiceError& error() const { return *m_state->error; }
  const T& value() const { return *m_state->value; }

 private:
  std::shared_ptr<State> m_state;
};

using EventValue = std::variant<std::int32_t, std::string>;
using EventParameters = std::vector<std::pair<std::string, EventValue>>;  // in the order given

struct RecordedEvent {
  std::string name;
  EventParameters parameters;
  friend bool operator==(const RecordedEvent&, const RecordedEvent&) = default;
};

class AnalyticsClient : public engine::System {
 public:
  explicit AnalyticsClient(engine::Runtime& runtime);

  // Starts the service core.
  Pending<bool> startCore();
  // The consent identifiers the player's region requires.
  Pending<std::vector<std::string>> checkForRequiredConsents();
  const std::string& userId() const { return m_userId; }
  // Records one custom event at once.
  void customData(std::string name, EventParameters parameters);
  const std::vector<RecordedEvent>& events() const { return m_events; }

  // ---- the simulated service ----
  // Without a network the consent check fails with the reason "NoInternetConnection".
  void setOnline(bool online) { m_online = online; }
  // A non-empty message makes the service core fail to start with it.
  void setStartFailure(std::string message) { m_startFailure = std::move(message); }
  void setRequiredConsents(std::vector<std::string> ids) { m_requiredConsents = std::move(ids); }
  void setUserId(std::string id) { m_userId = std::move(id); }

 private:
  template <class T>
  std::shared_ptr<typename Pending<T>::State> request();

  engine::Runtime& m_runtime;
  bool m_online = true;
  std::string m_startFailure;
  std::vector<std::string> m_requiredConsents;
  std::string m_userId;
  std::vector<RecordedEvent> m_events;
};

}  // namespace services
