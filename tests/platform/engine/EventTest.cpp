// Multicast events: order, tokens, changes during a dispatch, errors.
#include <stdexcept>

#include "EngineTestSupport.h"

namespace enginetest {
namespace {

using Lines = std::vector<std::string>;

TEST(EventTest, HandlersRunInSubscriptionOrderAndATokenRemovesExactlyOne) {
  engine::Event<int> ev;
  Lines calls;
  auto same = [&](int v) { calls.push_back("same " + std::to_string(v)); };
  engine::Subscription first = ev.add(same);
  engine::Subscription other = ev.add([&](int v) { calls.push_back("other " + std::to_string(v)); });
  engine::Subscription second = ev.add(same);  // the same handler again
  EXPECT_TRUE(first && other && second);

  ev.raise(1);
  EXPECT_EQ(calls, (Lines{"same 1", "other 1", "same 1"}));

  const engine::Subscription copyOfFirst = first;
  ev.remove(first);
  EXPECT_FALSE(first);
  calls.clear();
  ev.raise(2);
  EXPECT_EQ(calls, (Lines{"other 2", "same 2"}));

  // Removing again, through the emptied token or a copy of it, takes nothing else away.
  engine::Subscription again = copyOfFirst;
  ev.remove(again);
  ev.remove(first);
  calls.clear();
  ev.raise(3);
  EXPECT_EQ(calls, (Lines{"other 3", "same 3"}));
  EXPECT_EQ(ev.size(), 2u);
}

TEST(EventTest, SubscribingOrUnsubscribingDuringADispatchDoesNotDisturbIt) {
  engine::Event<> ev;
  Lines calls;
  engine::Subscription first, second, third, late;
  first = ev.add([&] {
    calls.push_back("first");
    ev.remove(second);
    ev.remove(first);  // itself, while running
    late = ev.add([&] { calls.push_back("late"); });
  });
  second = ev.add([&] { calls.push_back("second"); });
  third = ev.add([&] { calls.push_back("third"); });

  // A dispatch runs over the handlers as they stood when it began.
  ev.raise();
  EXPECT_EQ(calls, (Lines{"first", "second", "third"}));
  calls.clear();
  ev.raise();
  EXPECT_EQ(calls, (Lines{"third", "late"}));
}

TEST(EventTest, RaisePassesAnErrorOnWhileAGuardedDispatchReachesEveryHandler) {
  engine::Event<> ev;
  Lines calls, errors;
  ev.add([&] { calls.push_back("a"); });
  ev.add([] { throw std::runtime_error("bad handler"); });
  ev.add([&] { calls.push_back("c"); });

  EXPECT_THROW(ev.raise(), std::runtime_error);
  EXPECT_EQ(calls, (Lines{"a"}));

  calls.clear();
  ev.raiseGuarded([&](const std::exception& e) { errors.push_back(e.what()); });
  EXPECT_EQ(calls, (Lines{"a", "c"}));
  EXPECT_EQ(errors, (Lines{"bad handler"}));
}

// Subscribes a lambda when enabled and removes it when disabled, as game components do.
class Listener : public engine::Component {
 public:
  engine::Event<int>* source = nullptr;
  int received = 0;

 protected:
  void onEnable() override {
    m_subscription = source->add([this](int v) { received += v; });
  }
  void onDisable() override { source->remove(m_subscription); }

 private:
  engine::Subscription m_subscription;
};

using EventComponentTest = EngineTest;

TEST_F(EventComponentTest, SubscribeWhenEnabledAndUnsubscribeWhenDisabledLeavesOneHandler) {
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

  o.destroy();
  rt.step(0);
  EXPECT_TRUE(ev.empty());
}

}  // namespace
}  // namespace enginetest
