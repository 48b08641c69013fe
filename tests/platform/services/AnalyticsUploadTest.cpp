// The analytics client against a real HTTP server on 127.0.0.1: batches, failing servers,
// restarts, rotation and consent.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>

#include "platform/engine/Engine.h"
#include "platform/services/Analytics.h"
#include "platform/services/AnalyticsWorker.h"
#include "support/Analytics.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

namespace services {
namespace {

using testsupport::analyticsFolder;
using testsupport::eventually;
using testsupport::keptLines;
using testsupport::TestHttpServer;
using namespace std::chrono_literals;

// A port on which nothing listens (it refuses connections) until a server is started on it.
int freePort() { return TestHttpServer().port(); }

// Gives each test a scratch folder that outlives the runtimes started over it, so a second runtime
// finds the files the first one left. Tests record events, hand the runtime to eventually until
// the server or the files show the expected state, and then compare the numbers carried by the
// events.
class AnalyticsUpload : public ::testing::Test {
 protected:
  // Keeps a proxy set in the environment from catching requests to the loopback address.
  void SetUp() override { ::setenv("no_proxy", "127.0.0.1", 1); }

  AnalyticsSettings quick(std::string address, std::chrono::milliseconds requestTimeout = 2s) const {
    AnalyticsSettings s;
    s.uploadAddress = std::move(address);
    s.requestTimeout = requestTimeout;
    s.firstRetryDelay = 10ms;
    s.maxRetryDelay = 40ms;
    return s;
  }
  // A runtime over the scratch folder whose client has `settings`.
  std::unique_ptr<engine::Runtime> startRuntime(const AnalyticsSettings& settings) {
    auto rt =
        std::make_unique<engine::Runtime>(engine::RuntimeOptions{.assetsDir = ".", .persistentDataDir = data.path()});
    rt->installSystem<AnalyticsClient>(settings);
    return rt;
  }
  static void recordNumbered(AnalyticsClient& client, int from, int to) {
    for (int i = from; i < to; ++i) client.customData("numbered", {{"i", i}});
  }
  // The "i" parameters of event lines, in order.
  static std::vector<int> numbers(const std::vector<std::string>& lines) {
    std::vector<int> out;
    for (const std::string& line : lines) out.push_back(nlohmann::json::parse(line).at("parameters").at("i"));
    return out;
  }
  static std::vector<int> range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i < to; ++i) out.push_back(i);
    return out;
  }
  std::string userIdOnDisk() const {
    std::ifstream in(analyticsFolder(data.path()) / kUserIdFile);
    std::string id;
    in >> id;
    return id;
  }

  testsupport::TempDir data;
};

TEST_F(AnalyticsUpload, BatchesArriveInOrderAsJsonLinesAndLeaveNothingBehind) {
  TestHttpServer server;
  AnalyticsSettings settings = quick(server.address());
  // Eleven events in batches of at most 4 need three requests or more. The count can be higher, as
  // a batch may leave before four events have come in.
  settings.maxBatchEvents = 4;
  auto rt = startRuntime(settings);
  auto& client = rt->system<AnalyticsClient>();
  recordNumbered(client, 0, 10);
  client.customData("clickedButtonName", {{"buttonName", std::string("BTN_TurnLeft")}});

  // Both ends are waited for, since the server has a batch before the client has learned of it and
  // cleared its file.
  ASSERT_TRUE(eventually(
      *rt, [&] { return server.acceptedLines().size() == 11 && keptLines(analyticsFolder(data.path())).empty(); }));
  const std::vector<TestHttpServer::Request> requests = server.requests();
  EXPECT_GE(requests.size(), 3u);
  for (const auto& r : requests) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/collect");
    EXPECT_EQ(r.contentType, "application/x-ndjson");
  }
  std::vector<std::string> lines = server.acceptedLines();
  const nlohmann::json last = nlohmann::json::parse(lines.back());
  // The last event has no "i", and numbers would throw on it.
  lines.pop_back();
  EXPECT_EQ(numbers(lines), range(0, 10));
  EXPECT_EQ(last.at("name"), "clickedButtonName");
  EXPECT_EQ(last.at("parameters"), nlohmann::json({{"buttonName", "BTN_TurnLeft"}}));

  std::set<std::string> eventIds;
  const std::regex utcTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
  for (const std::string& line : server.acceptedLines()) {
    // ordered_json keeps the keys as they stand in the line; plain nlohmann::json sorts them, and
    // the comparison of their order would mean nothing.
    const nlohmann::ordered_json event = nlohmann::ordered_json::parse(line);
    std::vector<std::string> keys;
    for (const auto& [key, value] : event.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"eventId", "userId", "time", "name", "parameters"}));
    EXPECT_EQ(event.at("userId"), userIdOnDisk());
    EXPECT_TRUE(std::regex_match(event.at("time").get<std::string>(), utcTime)) << line;
    eventIds.insert(event.at("eventId").get<std::string>());
  }
  EXPECT_EQ(eventIds.size(), 11u);
  EXPECT_EQ(rt->log().count("Analytics: events are sent to " + server.address()), 1u);
}

// How a server fails, and how it comes back.
enum class Failure { Refuses, ClosesWithoutAnswer, AnswersWithAnError, StallsPastTheTimeout };

// The enum value is the index into the list of names, so both must keep the same order.
std::string nameOf(const ::testing::TestParamInfo<Failure>& info) {
  static const char* const names[] = {"Refuses", "ClosesWithoutAnswer", "AnswersWithAnError", "StallsPastTheTimeout"};
  return names[static_cast<int>(info.param)];
}

class FailingServer : public AnalyticsUpload, public ::testing::WithParamInterface<Failure> {};

TEST_P(FailingServer, LosesNothingAndSendsEverythingOnceItRecovers) {
  // The port is settled before any server runs on it, so that the client can be pointed at it
  // while it still refuses connections.
  const int port = freePort();
  std::optional<TestHttpServer> server;
  // Refuses has no mode because no server runs then, so it must not reach the lookup with at,
  // which throws on an unknown key.
  const auto modes =
      std::map<Failure, TestHttpServer::Mode>{{Failure::ClosesWithoutAnswer, TestHttpServer::Mode::CloseWithoutAnswer},
                                              {Failure::AnswersWithAnError, TestHttpServer::Mode::Error},
                                              {Failure::StallsPastTheTimeout, TestHttpServer::Mode::Stall}};
  if (GetParam() != Failure::Refuses) server.emplace(modes.at(GetParam()), port);
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/collect";
  // The token goes into the upload address but not into the variable address, from which the
  // expected log texts are made; the log is searched for it at the end. The 300 ms timeout makes a
  // stalling server fail soon.
  auto rt = startRuntime(quick(address + "?token=SECRET-TOKEN", 300ms));
  auto& client = rt->system<AnalyticsClient>();
  recordNumbered(client, 0, 5);

  const std::string failed = "Analytics: sending events to " + address + " failed (";
  ASSERT_TRUE(eventually(*rt, [&] { return rt->log().contains(failed); }));
  ASSERT_TRUE(eventually(*rt, [&] { return keptLines(analyticsFolder(data.path())).size() == 5; }));
  // A stalling server writes its request down only once the client has given up on it.
  if (server) {
    EXPECT_TRUE(eventually(*rt, [&] { return !server->requests().empty(); }));
  }

  if (server)
    server->setMode(TestHttpServer::Mode::Accept);
  else
    server.emplace(TestHttpServer::Mode::Accept, port);
  recordNumbered(client, 5, 7);
  const std::string worksAgain = "Analytics: sending events to " + address + " works again";
  ASSERT_TRUE(eventually(*rt, [&] {
    return server->acceptedLines().size() >= 7 && keptLines(analyticsFolder(data.path())).empty() &&
           rt->log().contains(worksAgain);
  }));
  // The whole list is compared, so an event accepted twice or out of turn fails here as well as a
  // lost one.
  EXPECT_EQ(numbers(server->acceptedLines()), range(0, 7));
  for (const std::string& line : rt->log().lines()) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
  const std::vector<std::string> warnings = rt->log().lines(engine::LogKind::Warning);
  // However many attempts fail, one warning covers the whole outage. A reason follows the opening
  // bracket in its text, so just the beginning is compared.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind(failed, 0), 0u);
  EXPECT_EQ(rt->log().count(engine::LogKind::Error), 0u);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailingServer,
                         ::testing::Values(Failure::Refuses, Failure::ClosesWithoutAnswer, Failure::AnswersWithAnError,
                                           Failure::StallsPastTheTimeout),
                         nameOf);

TEST_F(AnalyticsUpload, RecordingGoesOnWhileTheServerHoldsARequest) {
  TestHttpServer server(TestHttpServer::Mode::Stall);
  // With 60 seconds the held request is far from timing out, so it is still open while the next
  // events are recorded.
  auto rt = startRuntime(quick(server.address(), 60s));
  auto& client = rt->system<AnalyticsClient>();
  recordNumbered(client, 0, 1);
  ASSERT_TRUE(eventually(*rt, [&] { return server.held() == 1; }));

  recordNumbered(client, 1, 51);
  for (int frame = 0; frame < 5; ++frame) rt->step(1.0f / 30.0f);
  // All of that happened while the upload was still waiting for its answer.
  EXPECT_EQ(server.held(), 1);
  EXPECT_EQ(client.events().size(), 51u);

  // The first event was in the held request, so a full run from 0 to 50 also shows that it was
  // neither dropped nor accepted twice.
  server.setMode(TestHttpServer::Mode::Accept);
  ASSERT_TRUE(eventually(*rt, [&] { return server.acceptedLines().size() == 51; }));
  EXPECT_EQ(numbers(server.acceptedLines()), range(0, 51));
}

TEST_F(AnalyticsUpload, WhatIsLeftAtTheEndOfARunIsSentByTheNextOne) {
  const int port = freePort();
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/collect";
  {
    auto rt = startRuntime(quick(address));  // nothing listens there
    recordNumbered(rt->system<AnalyticsClient>(), 0, 3);
  }  // shut down at once: what was recorded is kept on the way out
  EXPECT_EQ(numbers(keptLines(analyticsFolder(data.path()))), range(0, 3));
  const std::string firstRunsId = userIdOnDisk();

  TestHttpServer server(TestHttpServer::Mode::Accept, port);
  // Same folder and same port as before: the new client takes up the old files without any event
  // being recorded in this run.
  auto rt = startRuntime(quick(address));
  auto& client = rt->system<AnalyticsClient>();
  Pending<bool> started = client.startCore();
  ASSERT_TRUE(eventually(*rt, [&] { return keptLines(analyticsFolder(data.path())).empty() && started.done(); }));
  EXPECT_EQ(numbers(server.acceptedLines()), range(0, 3));
  EXPECT_EQ(client.userId(), firstRunsId);
}

TEST_F(AnalyticsUpload, RotationKeepsEveryEventAndEachFileWithinItsSize) {
  AnalyticsSettings settings;
  // The limit is small, so that 30 events spread over more than three files.
  settings.maxFileBytes = 600;
  auto rt = startRuntime(settings);
  recordNumbered(rt->system<AnalyticsClient>(), 0, 30);
  ASSERT_TRUE(eventually(*rt, [&] { return keptLines(analyticsFolder(data.path())).size() == 30; }));
  EXPECT_EQ(numbers(keptLines(analyticsFolder(data.path()))), range(0, 30));

  // A separate spool over the same folder lists the files. Their numbers are padded with zeros, so
  // order by name is also order by number. Number 1 is still in front, which shows that rotation
  // has not removed the oldest file.
  const std::vector<std::string> files =
      EventSpool(engine::diskFileSystem(), analyticsFolder(data.path()), 600).fileNames();
  EXPECT_GT(files.size(), 3u);
  EXPECT_EQ(files.front(), "events-00000001.jsonl");
  for (const std::string& file : files)
    EXPECT_LE(std::filesystem::file_size(analyticsFolder(data.path()) / file), 600u) << file;
}

TEST_F(AnalyticsUpload, EventsWaitForADiskThatFailsForAWhile) {
  // A plain file stands where a folder is needed, so creating anything beneath it fails, even for
  // a user whom file permissions do not stop.
  const std::filesystem::path blocked = data / "blocked";
  std::ofstream(blocked) << "a file where the data folder should be";
  const std::filesystem::path folder = blocked / "data";
  AnalyticsSettings settings = quick("");
  engine::Runtime rt(engine::RuntimeOptions{.assetsDir = ".", .persistentDataDir = folder});
  rt.installSystem<AnalyticsClient>(settings);
  recordNumbered(rt.system<AnalyticsClient>(), 0, 3);
  ASSERT_TRUE(eventually(rt, [&] { return rt.log().contains("Analytics: events cannot be kept for now ("); }));
  EXPECT_EQ(rt.log().count(engine::LogKind::Warning), 1u);

  // Nothing is recorded after this, so the events from before must be written by a later attempt
  // of the client's own.
  std::filesystem::remove(blocked);
  const std::string keptAgain = "Analytics: events are kept in '" + (folder / kAnalyticsFolder).string() + "' again";
  ASSERT_TRUE(eventually(rt, [&] { return rt.log().contains(keptAgain); }));
  EXPECT_EQ(numbers(keptLines(folder / kAnalyticsFolder)), range(0, 3));
  EXPECT_EQ(rt.log().count(keptAgain), 1u);
}

TEST_F(AnalyticsUpload, WithoutConsentNothingIsRecordedKeptOrSent) {
  TestHttpServer server;
  AnalyticsSettings settings = quick(server.address());
  settings.consent = false;
  auto rt = startRuntime(settings);
  auto& client = rt->system<AnalyticsClient>();
  Pending<bool> started = client.startCore();
  Pending<std::vector<std::string>> consents = client.checkForRequiredConsents();
  recordNumbered(client, 0, 3);
  // There is no state to wait for when nothing should happen, so ten frames give unwanted work a
  // chance to show up.
  for (int frame = 0; frame < 10; ++frame) rt->step(1.0f / 30.0f);

  // Both calls still finish without an error, so callers that wait for them are not held up when
  // consent is lacking.
  EXPECT_TRUE(started.done() && !started.failed());
  EXPECT_TRUE(consents.done() && !consents.failed());
  EXPECT_EQ(client.userId(), "");
  EXPECT_TRUE(client.events().empty());
  // Not even the folder is made, and so no user id is left on disk.
  EXPECT_FALSE(std::filesystem::exists(analyticsFolder(data.path())));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(AnalyticsUpload, AnAddressThatIsNoWebAddressKeepsEventsInTheFilesOnly) {
  auto rt = startRuntime(quick("file:///tmp/collect?token=SECRET-TOKEN"));
  recordNumbered(rt->system<AnalyticsClient>(), 0, 2);
  ASSERT_TRUE(eventually(*rt, [&] { return keptLines(analyticsFolder(data.path())).size() == 2; }));
  // Comparing the whole list also shows that the warning comes once and that no other one is
  // given.
  EXPECT_EQ(rt->log().lines(engine::LogKind::Warning),
            std::vector<std::string>{
                "Analytics: the upload address is not an http or https address; events are only kept in the files"});
  for (const std::string& line : rt->log().lines()) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
}

TEST_F(AnalyticsUpload, AnAwaitedAnswerArrivesInTheNextStep) {
  TestHttpServer server(TestHttpServer::Mode::Stall);
  auto rt = startRuntime(quick(server.address(), 300ms));
  auto& client = rt->system<AnalyticsClient>();
  Pending<bool> started = client.startCore();
  ASSERT_TRUE(client.awaitAnswers());
  rt->step(1.0f / 30.0f);
  // This finishes although the server stalls, so starting does not depend on an answer from it.
  EXPECT_TRUE(started.done() && !started.failed());

  // The consent check waits for a server that never answers, up to its timeout.
  Pending<std::vector<std::string>> consents = client.checkForRequiredConsents();
  ASSERT_TRUE(client.awaitAnswers());
  // The outcome is in by now, but the Pending takes it over during a step and not in between.
  EXPECT_FALSE(consents.done());
  rt->step(1.0f / 30.0f);
  ASSERT_TRUE(consents.failed());
  EXPECT_EQ(consents.error().reason, "NoInternetConnection");
}

}  // namespace
}  // namespace services
