// The analytics component's start-up and its events, against the simulated service.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Ui.h"
#include "services/customAnalitycs.h"
#include "support/GameRuntime.h"

namespace wreckroom {
namespace {

class Analytics : public ::testing::Test {
 protected:
  services::AnalyticsClient& client() { return rt.system<services::AnalyticsClient>(); }
  customAnalitycs& start() {
    auto& a = rt.createObject("Analytics").addComponent<customAnalitycs>();
    for (int i = 0; i < 4; ++i) rt.step(0.02f);
    return a;
  }
  testsupport::GameRuntime game{"."};
  engine::Runtime& rt = game.rt;
};

TEST_F(Analytics, StartUpLogsTheUserId) {
  client().setUserId("4f2a");
  start();
  EXPECT_EQ(rt.log().count("Started Orbit Analytics Sample with user ID: 4f2a"), 1u);
}

TEST_F(Analytics, WithoutNetworkTheConsentCheckFailureIsLoggedAndEventsStillPass) {
  client().setOnline(false);
  customAnalitycs& a = start();
  EXPECT_EQ(rt.log().count(" Something went wrong when checking the GeoIP. e.Reason: NoInternetConnection"), 1u);
  EXPECT_FALSE(rt.log().contains("Started Orbit Analytics Sample"));
  a.levelStarted(1);
  EXPECT_EQ(client().events().size(), 1u);
}

TEST_F(Analytics, AServiceThatDoesNotStartIsLoggedAsAnError) {
  client().setStartFailure("no project configured");
  start();
  EXPECT_EQ(rt.log().count("Error: analytics service did not start: no project configured"), 1u);
}

TEST_F(Analytics, EventsCarryTheirParametersInOrder) {
  customAnalitycs& a = start();
  a.levelStarted(1);
  a.levelFinished(4, 87);
  a.clickedButtonName();  // nothing selected: nothing sent
  auto& button = rt.createObject("BTN_TurnLeft").addComponent<ui::Button>();
  rt.system<ui::EventSystem>().setSelected(&button.object());
  a.clickedButtonName();
  using E = services::RecordedEvent;
  EXPECT_EQ(client().events(), (std::vector<E>{E{"levelStarted", {{"levelIndex", 1}}},
                                               E{"levelFinished", {{"levelIndex", 4}, {"levelScore", 87}}},
                                               E{"clickedButtonName", {{"buttonName", std::string("BTN_TurnLeft")}}}}));
}

}  // namespace
}  // namespace wreckroom
