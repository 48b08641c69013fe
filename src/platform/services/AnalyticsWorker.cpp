/*
 * Runs the loop that turns recorded events into JSON lines, appends them to a spool on disk and
 * posts them from there in batches. Events move from the shared queue to the worker's own list,
 * then become lines, then go to the spool, and leave it once the server has accepted them. Saving
 * and uploading each have their own retry timer, so a failing server does not hold up the files.
 * Results and log lines go back as deliveries that the game thread collects and runs. The mutex is
 * held only to exchange queues and flags, never during file or network work.
 */
#include "platform/services/AnalyticsWorker.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <variant>

namespace services {

namespace {

// 32 hexadecimal digits from the system's random source.
std::string randomId() {
  std::random_device source;
  std::string id;
  for (int i = 0; i < 4; ++i) {
    char digits[9];
    // Each draw gives 32 bits, padded to eight digits: 0x2a becomes "0000002a". Without the
    // padding an ID could come out shorter than the 32 digits `isUserId` demands.
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(source()));
    id += digits;
  }
  return id;
}

bool isUserId(const std::string& text) {
  return text.size() == 32 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// "2025-03-01T12:34:56.789Z"
std::string utcTime(std::chrono::system_clock::time_point time) {
  // Split into whole seconds and a rest: 1740832496789 ms gives 1740832496 s, which is 2025-03-01
  // 12:34:56, and 789 ms.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
  return text;
}

std::string lineOf(const AnalyticsWorker::Event& event, const std::string& userId) {
  // The ordered kind of JSON object keeps the parameters in the order given; a repeated name keeps
  // its first place and takes the last value.
  nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
  for (const auto& parameter : event.parameters)
    std::visit([&](const auto& value) { parameters[parameter.first] = value; }, parameter.second);
  const nlohmann::ordered_json line = {{"eventId", randomId()},
                                       {"userId", userId},
                                       {"time", utcTime(event.time)},
                                       {"name", event.name},
                                       {"parameters", std::move(parameters)}};
  // An indent of -1 puts everything on one line, and line breaks inside strings are escaped, so
  // one event is exactly one line. Invalid UTF-8 is replaced instead of making `dump` throw.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

bool AnalyticsWorker::Retry::failed(Clock::time_point now) {
  const bool first = !m_failing;
  // The delay starts over only here, at the beginning of a run of failures. With a first delay of
  // 1 s and a maximum of 5 s the waits are 1, 2, 4, 5 and 5 s.
  if (first) m_delay = m_first;
  m_next = now + m_delay;
  m_delay = std::min(m_delay * 2, m_max);
  m_failing = true;
  return first;
}

bool AnalyticsWorker::Retry::succeeded() {
  // A time in the past, so the next attempt is due at once.
  m_next = {};
  return std::exchange(m_failing, false);
}

AnalyticsWorker::AnalyticsWorker(AnalyticsSettings settings, engine::FileSystem& fileSystem,
                                 std::filesystem::path folder)
    : m_settings(std::move(settings)),
      m_fileSystem(fileSystem),
      m_folder(std::move(folder)),
      m_spool(fileSystem, m_folder, m_settings.maxFileBytes),
      m_saveRetry(m_settings.firstRetryDelay, m_settings.maxRetryDelay),
      m_uploadRetry(m_settings.firstRetryDelay, m_settings.maxRetryDelay),
      m_thread([this] { run(); }) {}

AnalyticsWorker::~AnalyticsWorker() {
  {
    const std::lock_guard lock(m_mutex);
    // Set under the mutex so that the worker cannot miss it between testing its condition and
    // going to sleep. It also comes before the interrupt, so that a request ended by it finds
    // `stopRequested` true.
    m_stopping = true;
  }
  m_wake.notify_all();
  m_http.interrupt();
  m_thread.join();
}

void AnalyticsWorker::record(Event event) {
  {
    const std::lock_guard lock(m_mutex);
    m_recorded.push_back(std::move(event));
  }
  m_wake.notify_all();
}

void AnalyticsWorker::request(Job job, std::function<void(const Result&)> done) {
  {
    const std::lock_guard lock(m_mutex);
    m_requests.push_back({job, std::move(done)});
    // Counted together with the queueing and taken back in `deliverAnswer`, so requests being
    // worked on still count as unanswered.
    ++m_unanswered;
  }
  m_wake.notify_all();
}

std::vector<AnalyticsWorker::Delivery> AnalyticsWorker::takeDeliveries() {
  const std::lock_guard lock(m_mutex);
  // The caller runs the deliveries after the lock is released, so they may queue new work without
  // a deadlock.
  return std::exchange(m_deliveries, {});
}

bool AnalyticsWorker::awaitAnswers(Clock::time_point until) {
  std::unique_lock lock(m_mutex);
  return m_allAnswered.wait_until(lock, until, [&] { return m_unanswered == 0; });
}

bool AnalyticsWorker::stopRequested() {
  const std::lock_guard lock(m_mutex);
  return m_stopping;
}

void AnalyticsWorker::deliver(Delivery delivery) {
  const std::lock_guard lock(m_mutex);
  m_deliveries.push_back(std::move(delivery));
}

void AnalyticsWorker::deliverAnswer(Delivery delivery) {
  {
    const std::lock_guard lock(m_mutex);
    // The answer is queued and the count lowered under one lock: when `awaitAnswers` returns true,
    // every answer is ready to be taken.
    m_deliveries.push_back(std::move(delivery));
    --m_unanswered;
  }
  m_allAnswered.notify_all();
}

void AnalyticsWorker::deliverLogLine(void (engine::Log::*write)(std::string), std::string line) {
  deliver([write, line = std::move(line)](engine::Log& log) { (log.*write)(line); });
}

// The earliest time at which saving or uploading may be tried, or none when only new work or a
// stop should wake the worker. The time may already have passed, and then the loop does not sleep.
std::optional<AnalyticsWorker::Clock::time_point> AnalyticsWorker::nextWake() const {
  std::optional<Clock::time_point> wake;
  if (!m_unsaved.empty() || !m_unsavedLines.empty()) wake = m_saveRetry.next();
  if (uploadWanted()) wake = wake ? std::min(*wake, m_uploadRetry.next()) : m_uploadRetry.next();
  return wake;
}

void AnalyticsWorker::run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    const std::optional<Clock::time_point> wake = nextWake();
    const auto ready = [&] {
      // The clock is part of the condition so that a retry time already reached lets the worker
      // through with empty queues.
      return m_stopping || !m_recorded.empty() || !m_requests.empty() || (wake && Clock::now() >= *wake);
    };
    if (wake)
      m_wake.wait_until(lock, *wake, ready);
    else
      m_wake.wait(lock, ready);

    const bool stopping = m_stopping;
    std::vector<Request> requests = std::exchange(m_requests, {});
    // Appended, not assigned: events from an earlier failed save may still be waiting and must
    // stay in front.
    std::move(m_recorded.begin(), m_recorded.end(), std::back_inserter(m_unsaved));
    m_recorded.clear();
    // The steps below lock the mutex themselves to deliver or to ask for a stop; holding it here
    // would deadlock.
    lock.unlock();

    if (stopping) {  // one last try to keep what was recorded; nobody waits for answers now
      saveEvents();
      return;
    }
    for (Request& r : requests) answer(r);
    if ((!m_unsaved.empty() || !m_unsavedLines.empty()) && m_saveRetry.due(Clock::now())) saveEvents();
    // One batch per round. While the spool may hold more, the next wake time is already past after
    // a success, so the loop comes straight back, taking new requests and events in between.
    if (uploadWanted() && m_uploadRetry.due(Clock::now())) uploadBatch();
    lock.lock();
  }
}

const std::string& AnalyticsWorker::userId() {
  if (!m_userId.empty()) return m_userId;
  const std::filesystem::path file = m_folder / kUserIdFile;
  m_fileSystem.createFolders(m_folder);
  if (m_fileSystem.isFile(file)) {
    // The file is written with a line break at its end, which is trimmed before the check.
    std::string text = m_fileSystem.readFile(file, 256);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    if (isUserId(text)) return m_userId = text;
    deliverLogLine(&engine::Log::warning,
                   "Analytics: the user ID in '" + file.string() + "' cannot be read; a new one is made");
  }
  const std::string id = randomId();
  // `m_userId` is set only after the file is written. If writing throws, it stays empty and the
  // next call tries again, so no event carries an ID that was not kept.
  m_fileSystem.replaceFile(file, id + "\n");
  return m_userId = id;
}

void AnalyticsWorker::answer(Request& request) {
  Result result;
  switch (request.job) {
    case Job::StartCore:
      try {
        result.userId = userId();
        result.ok = true;
      } catch (const engine::FileError& e) {
        result.failure = e.what();
      }
      break;
    case Job::CheckConsents: {
      if (m_settings.uploadAddress.empty()) {  // nothing to ask: no region needs a consent here
        result.ok = true;
        break;
      }
      const HttpResponse r =
          m_http.get(m_settings.uploadAddress, m_settings.requestTimeout, [this] { return stopRequested(); });
      // Nobody collects answers during shutdown, and an interrupted request says nothing about the
      // server.
      if (stopRequested()) return;
      result.ok = r.answered;  // any answer: the server can be reached
      result.failure = r.failure;
      break;
    }
  }
  deliverAnswer([done = std::move(request.done), result](engine::Log&) { done(result); });
}

void AnalyticsWorker::saveEvents() {
  try {
    if (!m_unsaved.empty()) {
      // May throw before any event is converted; `m_unsaved` is then untouched and the next try
      // starts from it.
      const std::string& id = userId();
      for (const Event& event : m_unsaved) {
        std::string line = lineOf(event, id);
        if (line.size() > EventSpool::kMaxLineBytes) {
          deliverLogLine(&engine::Log::error, "Analytics: the event \"" + event.name + "\" takes " +
                                                  std::to_string(line.size()) + " bytes, more than the " +
                                                  std::to_string(EventSpool::kMaxLineBytes) +
                                                  " an event may take; it is not kept");
          continue;
        }
        m_unsavedLines.push_back(std::move(line));
      }
      // Converted events are dropped here, before the write. If the write fails, the retry uses
      // the finished lines, so each event keeps the `eventId` it was first given.
      m_unsaved.clear();
    }
    if (!m_unsavedLines.empty()) {
      m_spool.append(m_unsavedLines);
      m_spoolHasEvents = true;
    }
    if (m_saveRetry.succeeded())
      deliverLogLine(&engine::Log::write, "Analytics: events are kept in '" + m_folder.string() + "' again");
  } catch (const engine::FileError& e) {
    if (m_saveRetry.failed(Clock::now()))
      deliverLogLine(&engine::Log::warning,
                     std::string("Analytics: events cannot be kept for now (") + e.what() + "); trying again");
  }
}

void AnalyticsWorker::uploadFailed(const std::string& reason) {
  // Only the first failure in a row is logged; later ones just lengthen the wait.
  if (m_uploadRetry.failed(Clock::now()))
    deliverLogLine(&engine::Log::warning, "Analytics: sending events to " + publicPartOf(m_settings.uploadAddress) +
                                              " failed (" + reason + "); they are kept and sent later");
}

void AnalyticsWorker::uploadBatch() {
  std::optional<EventSpool::Batch> batch;
  try {
    batch = m_spool.oldest(m_settings.maxBatchEvents);
  } catch (const engine::FileError& e) {
    uploadFailed(e.what());
    return;
  }
  if (!batch) {
    // Stops further uploads, and reads of the files, until `saveEvents` appends something.
    m_spoolHasEvents = false;
    return;
  }
  std::string body;
  for (const std::string& line : batch->lines) body += line + '\n';
  const HttpResponse r = m_http.post(m_settings.uploadAddress, "application/x-ndjson", body, m_settings.requestTimeout,
                                     [this] { return stopRequested(); });
  if (stopRequested()) return;  // the batch stays and goes with the next start
  if (!r.accepted()) {
    // A refusal by the server is retried like a lost connection, and the batch stays in the spool.
    uploadFailed(r.answered ? "the server answered " + std::to_string(r.status) : r.failure);
    return;
  }
  try {
    // Removed only after the server accepted the batch: stopping or failing earlier can send
    // events twice but does not lose them.
    m_spool.remove(*batch);
  } catch (const engine::FileError& e) {
    // The server has them; they will be sent once more, and their IDs tell it so.
    uploadFailed(std::string("sent, but cannot be taken out of the file: ") + e.what());
    return;
  }
  if (m_uploadRetry.succeeded())
    deliverLogLine(&engine::Log::write,
                   "Analytics: sending events to " + publicPartOf(m_settings.uploadAddress) + " works again");
}

}  // namespace services
