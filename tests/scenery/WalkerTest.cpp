// The walker: round its closed path, one step per run, until it is hit.
#include <string>
#include <vector>

#include "SceneryFixture.h"
#include "platform/media/Animator.h"
#include "scenery/WayPoint.h"

namespace wreckroom::testing {
namespace {

class Walker : public Scenery {
 protected:
  // Points A, B, C and a walker at `start` with `speed`, walking them in order.
  WayPoint& walker(engine::Vec3 start, float speed,
                   std::vector<engine::Vec3> points = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}) {
    std::string list, objects;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const std::string name = std::string(1, static_cast<char>('A' + i));
      list += (i ? ", \"" : "\"") + name + "\"";
      objects += R"(, {"name": ")" + name + R"(", "position": [)" + std::to_string(points[i].x) + ", " +
                 std::to_string(points[i].y) + ", " + std::to_string(points[i].z) + "]}";
    }
    build(R"([{"name": "Walker", "position": [)" + std::to_string(start.x) + ", " + std::to_string(start.y) + ", " +
          std::to_string(start.z) + R"(], "components": [{"type": "Animator", "controller": "WalkerAnimator"},
            {"type": "WayPoint", "speed": )" +
          std::to_string(speed) + R"(, "waypoints": [)" + list + "]}]}" + objects + "]");
    return on<WayPoint>("Walker");
  }
  engine::Vec3 at() { return named("Walker").transform().position(); }
};

TEST_F(Walker, ItWalksItsPointsInOrderRoundAndRoundFacingTheNextOne) {
  WayPoint& w = walker({0, 0, -5}, 50);
  EXPECT_TRUE(on<media::Animator>("Walker").GetBool("isWalking"));
  std::vector<std::string> reached;
  for (int i = 0; i < 200 && reached.size() < 5; ++i) {
    rt.step(0.02f);  // one run, one unit
    for (const char* p : {"A", "B", "C"})
      if (at() == named(p).transform().position() && (reached.empty() || reached.back() != p)) reached.push_back(p);
    const engine::Vec3 toNext =
        named(std::string(1, static_cast<char>('A' + w.currentPoint))).transform().position() - at();
    if (toNext.length() > 1e-3f) {
      EXPECT_NEAR(engine::dot(named("Walker").transform().forward(), toNext.normalized()), 1, 1e-4f);
    }
  }
  EXPECT_EQ(reached, (std::vector<std::string>{"A", "B", "C", "A", "B"}));

  w.hasBeenHit = true;  // the car hits it: the walk ends at the next run
  const engine::Vec3 hitAt = at();
  steps(20, 0.02f);
  EXPECT_EQ(at(), hitAt);
}

TEST_F(Walker, EachRunMovesSpeedTimesTheFrameTimeAndLandsExactlyOnANearPoint) {
  struct Case {
    engine::Vec3 first;
    float afterFirstRun, afterSecondRun;
  };
  for (Case c : {Case{{0, 0, 5}, 0.2f, 0.4f}, Case{{0, 0, 0.1f}, 0.1f, 0.3f}}) {
    rt.step(0.02f);
    walker({0, 0, 0}, 10, {c.first, {0, 0, 5}});  // the first run comes with the enable, in this frame
    EXPECT_NEAR(at().z, c.afterFirstRun, 1e-6f);
    if (c.afterFirstRun == c.first.z) {
      EXPECT_EQ(at(), c.first);  // exactly on the point
    }
    rt.step(0.02f);
    EXPECT_NEAR(at().z, c.afterSecondRun, 1e-6f);
    named("Walker").destroy();
    for (const char* p : {"A", "B"}) named(p).destroy();
  }
}

TEST_F(Walker, AWalkerOnItsFirstPointOrWithOnePointStaysWhereItIs) {
  walker({0, 0, 0}, 10);  // on A
  steps(10, 0.02f);
  EXPECT_EQ(at(), (engine::Vec3{0, 0, 0}));
  named("Walker").destroy();
  for (const char* p : {"A", "B", "C"}) named(p).destroy();
  rt.step(0.02f);

  walker({0, 0, 3}, 10, {{0, 0, 0}});
  steps(10, 0.02f);
  EXPECT_EQ(at(), (engine::Vec3{0, 0, 3}));
  EXPECT_FALSE(on<media::Animator>("Walker").GetBool("isWalking"));
}

TEST_F(Walker, ShownAgainItStartsOverFromTheFirstPoint) {
  rt.step(0.02f);
  WayPoint& w = walker({0, 0, -6}, 50);  // its first run, at the enable, is one unit
  steps(12, 0.02f);                      // past A, on the way to B
  EXPECT_EQ(w.currentPoint, 1);
  engine::Transform& t = w.transform();
  EXPECT_EQ(t.position(), (engine::Vec3{7, 0, 0}));
  w.object().setActive(false);
  steps(5, 0.02f);
  EXPECT_EQ(t.position(), (engine::Vec3{7, 0, 0}));  // hidden, it does not walk
  w.object().setActive(true);                        // the first run again, back towards A
  EXPECT_EQ(w.currentPoint, 0);
  EXPECT_EQ(t.position(), (engine::Vec3{6, 0, 0}));
}

}  // namespace
}  // namespace wreckroom::testing
