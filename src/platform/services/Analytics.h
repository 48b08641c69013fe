#pragma once
// The analytics service client. Events go as JSON lines to files in the persistent data folder
// ("analytics/"), and from there, when an upload address is set, to the server in batches. All
// file and network work runs on a worker thread: the game's calls return at once, and their
// results arrive on the main thread in a later step. Installed by the app with its settings
// (wreckroom::installSystems). See docs/services.md.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/Runtime.h"
#include "platform/services/ServiceSettings.h"

namespace services {

// The folder of the analytics files inside the persistent data folder.
inline constexpr const char* kAnalyticsFolder = "analytics";

// Why a request failed.
struct ServiceError {
  enum class Kind { ServiceStart, ConsentCheck } kind = Kind::ServiceStart;
  std::string reason;  // consent checks: the reason's name, e.g. "NoInternetConnection"
  std::string message;
};

// The result of an asynchronous request; it arrives on the main thread in a later step.
template <class T>
class Pending {
 public:
  struct State {
    std::optional<T> value;
    std::optional<ServiceError> error;
  };
  explicit Pending(std::shared_ptr<State> s) : m_state(std::move(s)) {}
  bool done() const { return m_state->value.has_value() || m_state->error.has_value(); }
  bool failed() const { return m_state->error.has_value(); }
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

class AnalyticsWorker;

class AnalyticsClient : public engine::System {
 public:
  AnalyticsClient(engine::Runtime& runtime, AnalyticsSettings settings = {});
  ~AnalyticsClient() override;

  // Starts the service core: the user ID is read, or made and kept on the first start.
  Pending<bool> startCore();
  // The consent identifiers the player's region requires: none. Fails with the reason
  // "NoInternetConnection" when the upload address cannot be reached.
  Pending<std::vector<std::string>> checkForRequiredConsents();
  // Empty until the core has started (and always without consent).
  const std::string& userId() const { return m_userId; }

  // Records one custom event; returns at once.
  void customData(std::string name, EventParameters parameters);
  // The events recorded in this run, in order.
  const std::vector<RecordedEvent>& events() const { return m_events; }

  // Delivers what the worker finished (results, log lines) on the main thread.
  void inputEvents() override;

  // Blocks until the worker has answered every request asked so far, so that their results
  // arrive in the next step; gives up after the request timeout and a few seconds more (false).
  // For scripted runs whose output must not depend on the disk's or the network's speed (the
  // walk-through, `wreckroom scene`); the game itself never waits.
  bool awaitAnswers();

 private:
  AnalyticsWorker& worker();

  engine::Runtime& m_runtime;
  const AnalyticsSettings m_settings;
  std::string m_userId;
  std::vector<std::function<void()>> m_answered;  // answers given without the worker
  std::vector<RecordedEvent> m_events;
  std::unique_ptr<AnalyticsWorker> m_worker;  // started on first use
};

}  // namespace services
