// The analytics component's start-up and its events, through the engine and the real client.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/services/Analytics.h"
#include "platform/services/AnalyticsWorker.h"
#include "platform/ui/Ui.h"
#include "services/customAnalitycs.h"
#include "support/Analytics.h"
#include "support/GameRuntime.h"
#include "support/TestHttpServer.h"

namespace wreckroom {
namespace {

using testsupport::analyticsFolder;
using testsupport::eventually;
using testsupport::TestHttpServer;

// The ID follows this prefix directly, so a test can look for the prefix alone or for the prefix
// plus one exact ID.
constexpr const char* kStarted = "Started Orbit Analytics Sample with user ID: ";
// The leading space belongs to the logged text, and the reason is appended without a separator;
// the offline test compares the whole line.
constexpr const char* kGeoIpFailure = " Something went wrong when checking the GeoIP. e.Reason: ";

class Analytics : public ::testing::Test {
 protected:
  // Keeps an HTTP client that honours no_proxy from sending loopback requests through a configured
  // proxy. The last argument replaces a value already set.
  void SetUp() override { ::setenv("no_proxy", "127.0.0.1", 1); }

  // A game runtime with these analytics settings and an analytics component that starts.
  customAnalitycs& start(const services::AnalyticsSettings& analytics = {}, std::filesystem::path dataFolder = {}) {
    // An empty dataFolder selects the fixture's own folder. On a second call the new runtime is
    // built before the old one is destroyed, and references returned by the earlier call dangle
    // afterwards.
    rt = testsupport::makeGameRuntime(".", dataFolder.empty() ? data.path() : dataFolder, {.analytics = analytics});
    return rt->createObject("Analytics").addComponent<customAnalitycs>();
  }
  // Steps until the start-up has written its outcome.
  bool startUpEnded() {
    // Success and both kinds of failure end the wait, so true means only that some outcome was
    // logged; each test then checks which one. False means the time limit ran out.
    return eventually(*rt, [&] {
      return rt->log().contains(kStarted) || rt->log().contains(kGeoIpFailure) ||
             rt->log().contains("Error: analytics service did not start: ");
    });
  }
  services::AnalyticsClient& client() { return rt->system<services::AnalyticsClient>(); }
  // Looks only under the fixture's own folder, not one passed to start(). A missing or empty file
  // gives an empty string.
  std::string userIdOnDisk() const {
    std::ifstream in(analyticsFolder(data.path()) / services::kUserIdFile);
    std::string id;
    in >> id;
    return id;
  }

  // Declared before rt, so the runtime is destroyed first and the folder object outlives it.
  testsupport::TempDir data;
  std::unique_ptr<engine::Runtime> rt;
};

TEST_F(Analytics, StartUpLogsTheUserIdThatIsMadeOnceAndKept) {
  start();
  ASSERT_TRUE(startUpEnded());
  const std::string id = userIdOnDisk();
  // Also guards the next check: with an empty ID, kStarted + id would be the bare prefix and match
  // whatever ID was logged.
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(rt->log().count(kStarted + id), 1u);

  // The new runtime has a log of its own but the same data folder, so one match here means that
  // this run reused the stored ID.
  start();  // the next run of the game
  ASSERT_TRUE(startUpEnded());
  EXPECT_EQ(rt->log().count(kStarted + id), 1u);
}

TEST_F(Analytics, AnUnreachableServerGivesTheOfflineReasonAndEventsStillPass) {
  services::AnalyticsSettings settings;
  // The temporary server lives only to the end of this statement. Its port number is kept, but
  // that server is no longer behind it when the component starts.
  settings.uploadAddress = "http://127.0.0.1:" + std::to_string(TestHttpServer().port()) + "/collect";
  settings.firstRetryDelay = settings.maxRetryDelay = std::chrono::milliseconds(10);
  customAnalitycs& a = start(settings);
  ASSERT_TRUE(startUpEnded());
  // Comparing the whole list also fails on a second warning, which a search for the text would let
  // through.
  EXPECT_EQ(rt->log().lines(engine::LogKind::Warning),
            std::vector<std::string>{std::string(kGeoIpFailure) + "NoInternetConnection"});
  EXPECT_FALSE(rt->log().contains(kStarted));

  a.levelStarted(1);
  // The event reaches the disk through the worker, so the file is polled; with no server to take
  // it, the line stays there to be counted.
  ASSERT_TRUE(eventually(*rt, [&] { return testsupport::keptLines(analyticsFolder(data.path())).size() == 1; }));
  EXPECT_EQ(client().events().size(), 1u);
}

TEST_F(Analytics, AReachableServerPassesTheConsentCheckWhateverItAnswers) {
  // Even an error answer shows that the server was reached, and that alone must let the start-up
  // succeed.
  TestHttpServer server(TestHttpServer::Mode::Error);
  services::AnalyticsSettings settings;
  settings.uploadAddress = server.address();
  start(settings);
  ASSERT_TRUE(startUpEnded());
  EXPECT_EQ(rt->log().count(kStarted + userIdOnDisk()), 1u);
}

TEST_F(Analytics, AServiceThatCannotStartIsLoggedAsAnError) {
  // A regular file used as a parent folder makes creating anything below it fail with "Not a
  // directory", whatever permissions the test runs with.
  const std::filesystem::path blocked = data / "blocked";
  std::ofstream(blocked) << "a file where the data folder should be";
  start({}, blocked / "data");
  ASSERT_TRUE(startUpEnded());
  const std::string folder = (blocked / "data" / services::kAnalyticsFolder).string();
  EXPECT_EQ(rt->log().lines(engine::LogKind::Error),
            std::vector<std::string>{"Error: analytics service did not start: cannot create the folder '" + folder +
                                     "': Not a directory"});
}

TEST_F(Analytics, WithoutConsentTheStartUpEndsAndNothingIsRecorded) {
  services::AnalyticsSettings settings;
  settings.consent = false;
  customAnalitycs& a = start(settings);
  ASSERT_TRUE(startUpEnded());
  // Only the prefix is counted, because without consent there must be no file from which to read
  // the ID.
  EXPECT_EQ(rt->log().count(kStarted), 1u);
  a.levelStarted(1);
  a.levelFinished(4, 87);
  // An absence cannot be polled for, so a few frames pass first to give a wrongly recorded event
  // time to show up.
  for (int frame = 0; frame < 5; ++frame) rt->step(1.0f / 30.0f);
  EXPECT_TRUE(client().events().empty());
  // The folder itself must be missing, which rules out a stored user ID as well as stored events.
  EXPECT_FALSE(std::filesystem::exists(analyticsFolder(data.path())));
}

TEST_F(Analytics, EventsCarryTheirParametersInOrder) {
  // No frame is stepped before the events are sent, so they must be recorded even while the
  // start-up is still pending.
  customAnalitycs& a = start();
  a.levelStarted(1);
  a.levelFinished(4, 87);
  a.clickedButtonName();  // nothing selected: nothing sent
  auto& button = rt->createObject("BTN_TurnLeft").addComponent<ui::Button>();
  rt->system<ui::EventSystem>().setSelected(&button.object());
  a.clickedButtonName();
  using E = services::RecordedEvent;
  // Read without stepping: the client's list must already hold the events in call order, before
  // the worker has written them.
  EXPECT_EQ(client().events(), (std::vector<E>{E{"levelStarted", {{"levelIndex", 1}}},
                                               E{"levelFinished", {{"levelIndex", 4}, {"levelScore", 87}}},
                                               E{"clickedButtonName", {{"buttonName", std::string("BTN_TurnLeft")}}}}));

  ASSERT_TRUE(eventually(*rt, [&] { return testsupport::keptLines(analyticsFolder(data.path())).size() == 3; }));
  std::vector<std::string> kept;
  for (const std::string& line : testsupport::keptLines(analyticsFolder(data.path()))) {
    // ordered_json keeps the keys as they stand in the line; plain json would sort them by name
    // and hide a wrong order.
    const nlohmann::ordered_json event = nlohmann::ordered_json::parse(line);
    kept.push_back(event.at("name").get<std::string>() + " " + event.at("parameters").dump());
  }
  EXPECT_EQ(kept, (std::vector<std::string>{R"(levelStarted {"levelIndex":1})",
                                            R"(levelFinished {"levelIndex":4,"levelScore":87})",
                                            R"(clickedButtonName {"buttonName":"BTN_TurnLeft"})"}));
}

}  // namespace
}  // namespace wreckroom
