// The deep-link start-up and the feedback link, through the engine and the main menu.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/Engine.h"
#include "platform/services/DeepLink.h"
#include "platform/services/WebPages.h"
#include "platform/ui/Ui.h"
#include "services/FollowToWebsite.h"
#include "services/InitializeTether.h"
#include "support/GameRuntime.h"

namespace wreckroom {
namespace {

// Stands in for the desktop's browser.
class FakeOpener : public services::WebOpener {
 public:
  // The runtime owns the opener, but the addresses go into the caller's vector, so the test can
  // read them without reaching into the runtime. That vector must outlive every call to open().
  explicit FakeOpener(std::vector<std::string>& opened) : m_opened(opened) {}
  void open(const std::string& address) override { m_opened.push_back(address); }

 private:
  std::vector<std::string>& m_opened;
};

class Links : public ::testing::Test {
 protected:
  // A game runtime with these service settings whose web pages open in the fake browser.
  void startRuntime(const services::ServiceSettings& settings, std::filesystem::path assets = ".") {
    // Replaces any earlier runtime and with it the opener installed there, so the fake has to be
    // installed again after each creation.
    rt = testsupport::makeGameRuntime(std::move(assets), data.path(), settings);
    rt->system<services::WebPages>().useOpener(std::make_unique<FakeOpener>(opened));
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) rt->step(1.0f / 30.0f);
  }

  testsupport::TempDir data;
  std::unique_ptr<engine::Runtime> rt;
  std::vector<std::string> opened;
};

TEST_F(Links, TheDeepLinkStartUpLogsWhatTheClientReports) {
  using enum engine::LogKind;
  struct Case {
    const char* link;
    std::vector<std::string> log;
    // The first line is Info in every case, so only the kind of the second one varies.
    engine::LogKind reportKind;  // of the last line
  };
  // A link without parameters is reported like no link at all. With parameters, the part before
  // the question mark becomes canonicalUrl and the values stay strings: levelIndex=4 gives "4",
  // not 4. The expected error text comes from readLink itself, so rewording it there does not
  // break this test.
  for (
      const Case& c : std::vector<Case>{
          {"", {"Trying to init Tether", "Nothing ever happens"}, Info},
          {"wreckroom://level", {"Trying to init Tether", "Nothing ever happens"}, Info},
          {"wreckroom://level?levelIndex=4&from=mail",
           {"Trying to init Tether",
            R"(Deeplink params : {"canonicalUrl":"wreckroom://level"}{"controlParams":{"levelIndex":"4","from":"mail"}})"},
           Info},
          {"not a link", {"Trying to init Tether", "Error : " + services::readLink("not a link").error}, Error},
      }) {
    SCOPED_TRACE(c.link);
    // A new runtime per case starts with an empty log, so the exact comparison below sees this
    // case's lines only.
    startRuntime({.openedLink = c.link});
    rt->createObject("Tether").addComponent<InitializeTether>();
    steps(3);
    EXPECT_EQ(rt->log().lines(), c.log);
    EXPECT_EQ(rt->log().kinds(), (std::vector<engine::LogKind>{Info, c.reportKind}));
  }
}

TEST_F(Links, TheStartUpReportGoesNowhereOnceTheComponentIsGone) {
  startRuntime({.openedLink = "wreckroom://level?levelIndex=4"});
  auto& tether = rt->createObject("Tether").addComponent<InitializeTether>();
  rt->step(1.0f / 30.0f);  // first frame: the client is asked to start
  // Destroyed between the request and its answer. The link has parameters, so a report that still
  // reached the component would add a second line.
  tether.object().destroy();
  steps(3);
  EXPECT_EQ(rt->log().lines(), std::vector<std::string>{"Trying to init Tether"});
}

TEST_F(Links, TheFeedbackControlOpensOnlyAConfiguredWebAddress) {
  struct Case {
    const char* address;
    std::vector<std::string> opened;
    std::vector<std::string> log;
  };
  // The form's case expects an empty log, so neither the address nor its query may be written
  // there. The string must outlive the loop, because the case keeps only a pointer into it.
  const std::string form = "https://forms.example.org/feedback?id=SECRET";
  for (const Case& c : std::vector<Case>{
           {"",
            {},
            {"No feedback address is configured (WRECKROOM_FEEDBACK_URL or --feedback-url); nothing is opened"}},
           {form.c_str(), {form, form}, {}},
           {"file:///etc/passwd",
            {},
            {"Refused to open an address that is not an http or https address (its scheme is \"file\")"}},
           {"javascript:alert(document.cookie)",
            {},
            {"Refused to open an address that is not an http or https address (its scheme is \"javascript\")"}},
           {"forms.example.org/feedback",
            {},
            {"Refused to open an address that is not an http or https address (it has no scheme)"}},
       }) {
    SCOPED_TRACE(c.address);
    startRuntime({.feedbackAddress = c.address});
    // The vector belongs to the fixture and survives the change of runtime, so addresses from the
    // previous case must be dropped.
    opened.clear();
    auto& link = rt->createObject("BTN_Feedback").addComponent<FollowToWebsite>();
    // Two presses show that each one acts by itself: the form opens twice, and a refusal is logged
    // twice rather than only the first time.
    link.sendToWebpage();
    link.sendToWebpage();
    EXPECT_EQ(opened, c.opened);
    std::vector<std::string> twice = c.log;
    // One expected line becomes two equal ones; an empty expectation stays empty.
    twice.insert(twice.end(), c.log.begin(), c.log.end());
    EXPECT_EQ(rt->log().lines(), twice);
    // The same list again, filtered by kind, proves that every logged line is a warning.
    EXPECT_EQ(rt->log().lines(engine::LogKind::Warning), twice);
  }
}

TEST_F(Links, ABrowserThatCannotBeStartedIsLoggedAsAnError) {
  startRuntime({.feedbackAddress = "https://forms.example.org/feedback"});
  // Takes the place of the fake from startRuntime. The path does not exist, so no browser opens,
  // and the error must be in the log when sendToWebpage returns, since no frame is stepped before
  // the check.
  rt->system<services::WebPages>().useOpener(std::make_unique<services::DesktopOpener>("/no/such/opener"));
  rt->createObject("BTN_Feedback").addComponent<FollowToWebsite>().sendToWebpage();
  EXPECT_EQ(rt->log().lines(engine::LogKind::Error),
            std::vector<std::string>{"Cannot open the web page in the browser: /no/such/opener could not be started: "
                                     "No such file or directory"});
}

TEST_F(Links, TheMainMenuStartsTheDeepLinkClientAndItsFeedbackButtonOpensTheForm) {
  // This test needs the shipped assets, because the scene itself must contain both components; the
  // other tests add them by hand.
  startRuntime({.feedbackAddress = "https://forms.example.org/feedback"}, WRECKROOM_ASSETS_DIR);
  rt->loadScene("MainMenu");
  steps(3);
  EXPECT_EQ(rt->log().count("Trying to init Tether"), 1u);
  EXPECT_EQ(rt->log().count("Nothing ever happens"), 1u);

  engine::SceneObject* button = rt->find("BTN_Feedback");
  // Stops the test here if the scene has no such button, before the pointer is used.
  ASSERT_NE(button, nullptr);
  // Clicking through the button, not calling the component, checks that the scene connects the
  // two.
  button->getComponent<ui::Button>()->invokeClick();
  button->getComponent<ui::Button>()->invokeClick();
  EXPECT_EQ(opened,
            (std::vector<std::string>{"https://forms.example.org/feedback", "https://forms.example.org/feedback"}));
}

}  // namespace
}  // namespace wreckroom
