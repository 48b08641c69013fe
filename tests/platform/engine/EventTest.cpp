// Multicast events: order, subscriptions, changes during a dispatch, errors.
#include <memory>
#include <optional>
#include <stdexcept>

#include "EngineTestSupport.h"

namespace enginetest {
namespace {

using Lines = std::vector<std::string>;

TEST(EventTest, HandlersRunInSubscriptionOrderAndASubscriptionReleasesExactlyItsOwn) {
  engine::Event<int> ev;
  Lines calls;
  auto same = [&](int v) { calls.push_back("same " + std::to_string(v)); };
  engine::Subscription first = ev.add(same);
  engine::Subscription other = ev.add([&](int v) { calls.push_back("other " + std::to_string(v)); });
  engine::Subscription second = ev.add(same);  // the same handler again
  EXPECT_TRUE(first && other && second);

  ev.raise(1);
  EXPECT_EQ(calls, (Lines{"same 1", "other 1", "same 1"}));

  engine::Subscription copyOfFirst = first;
  first.release();
  EXPECT_FALSE(first);
  EXPECT_FALSE(copyOfFirst);  // a copy names the same subscription
  calls.clear();
  ev.raise(2);
  EXPECT_EQ(calls, (Lines{"other 2", "same 2"}));

  // Releasing again, through the token or its copy, takes nothing else away.
  copyOfFirst.release();
  first.release();
  calls.clear();
  ev.raise(3);
  EXPECT_EQ(calls, (Lines{"other 3", "same 3"}));
  EXPECT_EQ(ev.size(), 2u);
}

TEST(EventTest, ASubscriptionNeverReachesAnotherEvent) {
  // Both events number their first handler alike: a token that carried only the number could
  // remove the other event's handler.
  engine::Event<> a, b;
  Lines calls;
  engine::Subscription fromA = a.add([&] { calls.push_back("a"); });
  engine::Subscription fromB = b.add([&] { calls.push_back("b"); });
  fromA.release();
  a.raise();
  b.raise();
  EXPECT_EQ(calls, Lines{"b"});
  EXPECT_TRUE(fromB);

  // A subscription that outlives its event is released safely.
  std::optional<engine::Event<>> shortLived(std::in_place);
  engine::Subscription orphan = shortLived->add([] {});
  shortLived.reset();
  EXPECT_FALSE(orphan);
  orphan.release();
}

TEST(EventTest, AHandlerReleasedDuringADispatchIsNotCalledAndOneAddedWaitsForTheNext) {
  engine::Event<> ev;
  Lines calls;
  engine::Subscription first, second, third, late;
  first = ev.add([&] {
    calls.push_back("first");
    second.release();  // not called any more, not even in this dispatch
    first.release();   // itself, while running
    late = ev.add([&] { calls.push_back("late"); });
  });
  second = ev.add([&] { calls.push_back("second"); });
  third = ev.add([&] { calls.push_back("third"); });

  ev.raise();
  EXPECT_EQ(calls, (Lines{"first", "third"}));
  calls.clear();
  ev.raise();
  EXPECT_EQ(calls, (Lines{"third", "late"}));
}

TEST(EventTest, AScopedSubscriptionReleasesWhenDestroyedOrReplacedAndMovesWithItsHandler) {
  engine::Event<> ev;
  int firstCalls = 0, secondCalls = 0;
  {
    engine::ScopedSubscription scoped = ev.add([&] { ++firstCalls; });
    engine::ScopedSubscription moved = std::move(scoped);
    EXPECT_FALSE(scoped);
    ev.raise();
    EXPECT_EQ(firstCalls, 1);
    moved = ev.add([&] { ++secondCalls; });  // the first handler goes
    ev.raise();
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 1);
  }
  EXPECT_TRUE(ev.empty());
  ev.raise();
  EXPECT_EQ(secondCalls, 1);
}

TEST(EventTest, RaisePassesAnErrorOnWhileAGuardedDispatchReachesEveryHandler) {
  engine::Event<> ev;
  Lines calls, errors;
  ev.add([&] { calls.push_back("a"); });
  ev.add([] { throw std::runtime_error("bad handler"); });
  ev.add([] { throw 42; });  // not a std::exception
  ev.add([&] { calls.push_back("d"); });

  EXPECT_THROW(ev.raise(), std::runtime_error);
  EXPECT_EQ(calls, (Lines{"a"}));

  calls.clear();
  ev.raiseGuarded([&](const auto& handler) {
    try {
      handler();
    } catch (const std::exception& e) {
      errors.push_back(e.what());
    } catch (...) {
      errors.push_back("other");
    }
  });
  EXPECT_EQ(calls, (Lines{"a", "d"}));
  EXPECT_EQ(errors, (Lines{"bad handler", "other"}));
}

// Subscribes a lambda when enabled and releases it when disabled, as game components do.
class Listener : public engine::Component {
 public:
  engine::Event<int>* source = nullptr;
  int received = 0;

 protected:
  void onEnable() override {
    m_subscription = source->add([this](int v) { received += v; });
  }
  void onDisable() override { m_subscription.release(); }

 private:
  engine::ScopedSubscription m_subscription;
};

using EventComponentTest = EngineTest;

TEST_F(EventComponentTest, SubscribeWhenEnabledAndReleaseWhenDisabledLeavesOneHandler) {
  engine::Event<int> ev;
  engine::SceneObject& o = rt.createObject("Listener");
  o.setActive(false);
  Listener& a = o.addComponent<Listener>();
  a.source = &ev;
  o.setActive(true);
  engine::SceneObject& child = rt.createObject("Child", &o);
  child.setActive(false);
  Listener& b = child.addComponent<Listener>();
  b.source = &ev;
  child.setActive(true);

  for (int i = 0; i < 3; ++i) {
    a.setEnabled(false);
    a.setEnabled(true);
    o.setActive(false);
    o.setActive(true);
  }
  ev.raise(1);
  EXPECT_EQ(a.received, 1);
  EXPECT_EQ(b.received, 1);

  // The handlers go at the removal request: a dispatch right after it reaches nobody.
  o.destroy();
  EXPECT_TRUE(ev.empty());
  ev.raise(1);
  EXPECT_EQ(a.received, 1);
  EXPECT_EQ(b.received, 1);
  rt.step(0);
}

TEST_F(EventComponentTest, ASubscriberRemovedByAnEarlierHandlerOfTheSameDispatchIsNotCalled) {
  engine::Event<int> ev;
  engine::SceneObject& o = rt.createObject("Listener");
  o.setActive(false);
  engine::ScopedSubscription remover = ev.add([&](int) { o.destroy(); });
  Listener& listener = o.addComponent<Listener>();
  listener.source = &ev;
  o.setActive(true);  // subscribed after the remover
  ev.raise(5);
  EXPECT_EQ(listener.received, 0);
  rt.step(0);
}

TEST_F(EventComponentTest, TheRuntimeBoundaryLogsEveryKindOfFailureAsAnError) {
  EXPECT_TRUE(rt.guarded("fine", [] {}));
  EXPECT_FALSE(rt.guarded("standard", [] { throw std::runtime_error("went wrong"); }));
  EXPECT_FALSE(rt.guarded([] { return std::string("computed"); }, [] { throw 7; }));
  EXPECT_EQ(rt.log().lines(), (Lines{"standard: went wrong", "computed: unknown exception"}));
  EXPECT_EQ(rt.log().kinds(), (std::vector<engine::LogKind>{engine::LogKind::Error, engine::LogKind::Error}));
}

}  // namespace
}  // namespace enginetest
