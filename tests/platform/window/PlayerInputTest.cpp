// The player's hands in the windowed game: the hand's keys move the phone, the finger taps the
// screen or flicks the car.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/window/PlayerInput.h"

namespace window {
namespace {

using engine::Key;
using engine::Vec3;

void expectNear(Vec3 actual, Vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(ScreenPoint, TurnsWindowRowsIntoScreenRowsFromTheBottom) {
  EXPECT_EQ(screenPoint({10.5f, 0.5f}, 400).y, 399.5f);
  EXPECT_EQ(screenPoint({10.5f, 399.5f}, 400).y, 0.5f);
  EXPECT_EQ(screenPoint({10.5f, 399.5f}, 400).x, 10.5f);
}

TEST(Hand, TakesTheHeadingAndTiltOfThePhoneItIsGiven) {
  // Looking along +X and 45 degrees down.
  const Hand hand(sim::lookAt({0, 1, 0}, {1, 0, 0}));
  EXPECT_NEAR(hand.heading(), 90, 1e-3);
  EXPECT_NEAR(hand.tilt(), -45, 1e-3);
  expectNear(hand.sensorPose(sim::Hold::Portrait).forward(), Vec3{0.7071f, -0.7071f, 0}, 1e-4f);
}

// One second with one key held, from a phone 1 m up looking along +Z, level.
TEST(Hand, EachKeyMovesOrTurnsThePhoneAsThePlayerExpects) {
  struct Case {
    Key key;
    Vec3 position;
    float heading, tilt;
  } const cases[] = {
      {Key::W, {0, 1, Hand::kMoveSpeed}, 0, 0},     {Key::S, {0, 1, -Hand::kMoveSpeed}, 0, 0},
      {Key::D, {Hand::kMoveSpeed, 1, 0}, 0, 0},     {Key::A, {-Hand::kMoveSpeed, 1, 0}, 0, 0},
      {Key::E, {0, 1 + Hand::kMoveSpeed, 0}, 0, 0}, {Key::Q, {0, 1 - Hand::kMoveSpeed, 0}, 0, 0},
      {Key::Right, {0, 1, 0}, Hand::kTurnSpeed, 0}, {Key::Left, {0, 1, 0}, -Hand::kTurnSpeed, 0},
      {Key::Up, {0, 1, 0}, 0, Hand::kTurnSpeed},    {Key::Down, {0, 1, 0}, 0, -Hand::kTurnSpeed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    Hand hand(sim::lookAt({0, 1, 0}, {0, 1, 1}));
    hand.setKey(c.key, true);
    hand.update(0.5f);
    hand.update(0.5f);
    hand.setKey(c.key, false);
    hand.update(1);  // let go: nothing moves
    expectNear(hand.position(), c.position, 1e-4f);
    EXPECT_NEAR(hand.heading(), c.heading, 1e-3);
    EXPECT_NEAR(hand.tilt(), c.tilt, 1e-3);
  }
}

TEST(Hand, WalksWhereThePhoneLooksAndKeepsWithinReach) {
  Hand hand(sim::lookAt({0, 0.3f, 0}, {0, 0, 1}));
  hand.keepWithin(2, 1);
  hand.setKey(Key::Right, true);
  hand.update(1.5f);  // turned to +X
  hand.setKey(Key::Right, false);
  hand.setKey(Key::W, true);
  hand.setKey(Key::Q, true);
  hand.setKey(Key::Down, true);
  hand.update(3);
  // Forward is along the heading on the floor, never into it, however far the phone tilts.
  EXPECT_NEAR(hand.position().x, 3 * Hand::kMoveSpeed, 1e-3);
  EXPECT_NEAR(hand.position().z, 0, 1e-3);
  hand.update(3);  // and no further than the walls
  EXPECT_EQ(hand.position().x, 2);
  EXPECT_EQ(hand.position().y, Hand::kLowest);
  EXPECT_EQ(hand.tilt(), -Hand::kSteepest);
  // Held in landscape the camera looks the same way, turned about its axis.
  const sim::Pose portrait = hand.sensorPose(sim::Hold::Portrait),
                  landscape = hand.sensorPose(sim::Hold::LandscapeRight);
  expectNear(landscape.forward(), portrait.forward(), 1e-4f);
  EXPECT_LT(std::abs(landscape.up().x * portrait.up().x + landscape.up().y * portrait.up().y +
                     landscape.up().z * portrait.up().z),
            1e-3f);
}

TEST(Finger, APressAwayFromTheCarIsATouchTheGameSees) {
  engine::Input input;
  Finger finger;
  finger.press({100, 200}, false, input);
  input.beginFrame();
  EXPECT_TRUE(input.pointerPressedThisFrame());
  EXPECT_EQ(input.pointerPressPosition(), (engine::Vec2{100, 200}));
  input.endFrame();
  finger.move({110, 190}, input);
  EXPECT_FALSE(finger.release({120, 180}, input));
  input.beginFrame();
  EXPECT_TRUE(input.pointerReleasedThisFrame());
  EXPECT_EQ(input.pointerPosition(), (engine::Vec2{120, 180}));
}

TEST(Finger, APressOnTheCarIsAFlickAlongTheDragThatTheGameNeverSees) {
  engine::Input input;
  Finger finger;
  finger.press({100, 200}, true, input);
  finger.press({300, 300}, false, input);  // a second press while one is down changes nothing
  finger.move({150, 260}, input);
  const std::optional<Finger::Flick> flick = finger.release({160, 280}, input);
  ASSERT_TRUE(flick);
  EXPECT_EQ(flick->from, (engine::Vec2{100, 200}));
  EXPECT_EQ(flick->to, (engine::Vec2{160, 280}));
  input.beginFrame();
  EXPECT_FALSE(input.pointerPressedThisFrame());
  EXPECT_FALSE(input.pointerReleasedThisFrame());
  EXPECT_EQ(input.pointerPosition(), (engine::Vec2{}));
  // The next press away from the car is a touch again.
  input.endFrame();
  finger.press({50, 50}, false, input);
  input.beginFrame();
  EXPECT_TRUE(input.pointerPressedThisFrame());
}

}  // namespace
}  // namespace window
