#pragma once
// The analytics client's worker thread: it keeps recorded events in the files, sends them to the
// server and answers the client's requests. The game thread only queues work and takes results;
// one mutex guards what the two threads share, one condition variable wakes the worker and
// another tells a waiting game thread that every request has been answered.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/FileSystem.h"
#include "platform/engine/Log.h"
#include "platform/services/Analytics.h"
#include "platform/services/EventSpool.h"
#include "platform/services/Http.h"

namespace services {

// The user ID's file in the analytics folder.
inline constexpr const char* kUserIdFile = "user-id";

class AnalyticsWorker {
 public:
  using Clock = std::chrono::steady_clock;
  // Run on the main thread, with the engine's log at hand.
  using Delivery = std::function<void(engine::Log&)>;

  struct Event {
    std::string name;
    EventParameters parameters;
    std::chrono::system_clock::time_point time;
  };
  struct Result {
    bool ok = false;
    std::string userId;   // of a started core
    std::string failure;  // when not ok
  };
  enum class Job { StartCore, CheckConsents };

  // `settings.uploadAddress` is empty or a web address.
  AnalyticsWorker(AnalyticsSettings settings, engine::FileSystem& fileSystem, std::filesystem::path folder);
  // Keeps what is still queued, ends a request in progress and joins the thread.
  ~AnalyticsWorker();
  AnalyticsWorker(const AnalyticsWorker&) = delete;
  AnalyticsWorker& operator=(const AnalyticsWorker&) = delete;

  // ---- from the game thread; each returns at once ----
  void record(Event event);
  // `done` gets the result in the delivery that carries it.
  void request(Job job, std::function<void(const Result&)> done);
  std::vector<Delivery> takeDeliveries();
  // Blocks until every request asked so far has its answer among the deliveries, or `until`
  // has passed (false).
  bool awaitAnswers(Clock::time_point until);

 private:
  // Waits after failures: the first delay, doubled each time up to the last.
  class Retry {
   public:
    Retry(std::chrono::milliseconds first, std::chrono::milliseconds max)
        : m_first(first), m_max(max), m_delay(first) {}
    bool due(Clock::time_point now) const { return now >= m_next; }
    Clock::time_point next() const { return m_next; }
    // Returns true for the first failure after a success.
    bool failed(Clock::time_point now);
    // Returns true when it ends a run of failures.
    bool succeeded();

   private:
    std::chrono::milliseconds m_first, m_max, m_delay;
    Clock::time_point m_next{};
    bool m_failing = false;
  };
  struct Request {
    Job job;
    std::function<void(const Result&)> done;
  };

  void run();
  void answer(Request& request);
  void saveEvents();
  void uploadBatch();
  void uploadFailed(const std::string& reason);
  bool uploadWanted() const { return !m_settings.uploadAddress.empty() && m_spoolHasEvents; }
  std::optional<Clock::time_point> nextWake() const;
  const std::string& userId();
  bool stopRequested();
  void deliver(Delivery delivery);
  void deliverAnswer(Delivery delivery);
  // `write` is the log's call for the line's kind (&engine::Log::warning, ...).
  void deliverLogLine(void (engine::Log::*write)(std::string), std::string line);

  const AnalyticsSettings m_settings;
  engine::FileSystem& m_fileSystem;
  const std::filesystem::path m_folder;
  HttpClient m_http;  // the game thread only calls its interrupt()

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_allAnswered;
  // ---- shared, under m_mutex ----
  bool m_stopping = false;
  std::vector<Event> m_recorded;
  std::vector<Request> m_requests;
  int m_unanswered = 0;  // requests whose answer is not among the deliveries yet
  std::vector<Delivery> m_deliveries;

  // ---- the worker thread's own ----
  EventSpool m_spool;
  std::string m_userId;
  std::vector<Event> m_unsaved;             // taken from m_recorded, not yet in a file
  std::vector<std::string> m_unsavedLines;  // the same, as lines, once the user ID is known
  bool m_spoolHasEvents = true;             // until the files are seen empty
  Retry m_saveRetry;
  Retry m_uploadRetry;

  std::thread m_thread;  // last: it starts once everything above exists
};

}  // namespace services
