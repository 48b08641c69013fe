#include <string>
#include <vector>

#include "DestructionTestSupport.h"

namespace destructiontest {
namespace {

using engine::Vec3;

// Strengths that hold a wall of 4 × 3 chunks up under each gravity, and a car's speeds that stay
// below them and go past them.
struct Gravity {
  float g;
  float strength;  // linkStrength; the ground holds twice as much
  float slowCar, fastCar;
};
const Gravity kGravities[] = {{kWorldGravity, 2, 1, 10}, {kCentimetreGravity, 100, 10, 100}};

TEST_F(DestructionTest, IntegrityIsTheShareStillHeldToTheGroundAndDebrisSettles) {
  floor();
  struct Row {
    const char* name;
    std::vector<std::pair<int, int>> struck;  // (row, column), all given the same sideways blow
    float integrity;
    bool restStays;  // the chunks not struck stay where they were (the struck ones may not go far)
  };
  const Row rows[] = {
      {"intact", {}, 100, true},
      {"top row knocked off", {{2, 0}, {2, 1}, {2, 2}, {2, 3}}, 100 * 8 / 12.0f, true},
      {"top corner knocked off", {{2, 3}}, 100 * 11 / 12.0f, true},
      // The chunks above the hole hang on their rows (sagging, under a strong gravity).
      {"bottom corner knocked out, the chunks above held by their rows", {{0, 3}}, 100 * 11 / 12.0f, false},
      {"bottom row knocked away", {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, 0, false},
  };
  for (const Gravity& gravity : kGravities) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + ", gravity " + std::to_string(gravity.g));
      setGravity(gravity.g);
      Wall w = wall(4, 3);
      w.connectivity->linkStrength = gravity.strength;
      w.connectivity->anchorStrength = 2 * gravity.strength;
      EXPECT_EQ(w.connectivity->integrity(), 100);  // not active yet
      w.object->setActive(true);
      steps(1);
      ASSERT_EQ(w.connectivity->chunkCount(), 12);
      EXPECT_EQ(w.connectivity->integrity(), 100);

      // A link to a struck chunk passes on half the blow, a hold on the ground all of it: a little
      // more than either can take.
      std::vector<physics::Rigidbody*> struck;
      for (auto [r, c] : row.struck) struck.push_back(&w.body(r, c));
      strike(w, struck, {0, 0, 2.2f * gravity.strength});
      EXPECT_NEAR(w.connectivity->integrity(), row.integrity, 1e-3f);

      steps(300);
      EXPECT_NEAR(w.connectivity->integrity(), row.integrity, 1e-3f);
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
          SCOPED_TRACE(w.rows[r][c]->name());
          physics::Rigidbody& b = w.body(r, c);
          const bool wasStruck = std::find(struck.begin(), struck.end(), &b) != struck.end();
          const Vec3 home = w.object->transform().transformPoint({(c + 0.5f) * 10, (r + 0.5f) * 5, 0});
          if (!wasStruck && row.restStays) {
            EXPECT_LT(engine::distance(b.position(), home), 1.0f);
          }
          EXPECT_TRUE(b.isSleeping());
        }
      }
      w.object->destroy();
      steps(1);
    }
  }
}

TEST_F(DestructionTest, ACarHittingAtSpeedBreaksLinksAndAtLowSpeedDoesNot) {
  floor();
  struct Row {
    float speed;
    bool breaks;
  };
  for (const Gravity& gravity : kGravities) {
    for (const Row& row : {Row{gravity.slowCar, false}, Row{gravity.fastCar, true}}) {
      SCOPED_TRACE("speed " + std::to_string(row.speed) + ", gravity " + std::to_string(gravity.g));
      setGravity(gravity.g);
      Wall w = wall(4, 3, {10, 5, 6});
      w.connectivity->linkStrength = gravity.strength;
      w.connectivity->anchorStrength = 2 * gravity.strength;
      w.object->setActive(true);
      // A car-sized body of ten chunks' mass, gliding just above the floor into the wall's middle.
      engine::SceneObject& car = rt.createObject("Car");
      car.transform().setPosition({20, 2, -7.1f});
      car.addComponent<physics::BoxCollider>().size = {4, 3.5f, 8};
      auto& body = car.addComponent<physics::Rigidbody>();
      body.mass = 10;
      body.useGravity = false;
      body.setVelocity({0, 0, row.speed});
      steps(100);
      EXPECT_EQ(w.connectivity->brokenLinkCount() > 0, row.breaks);
      EXPECT_EQ(w.connectivity->integrity() < 100, row.breaks);
      w.object->destroy();
      car.destroy();
      steps(1);
    }
  }
}

// A bridge of four planks lying on the floor, from scene data.
engine::Json bridge(const engine::Json& anchors) {
  engine::Json planks = engine::Json::array();
  for (int i = 0; i < 4; ++i)
    planks.push_back({{"name", "b" + std::to_string(i)},
                      {"position", {5 + 10 * i, 0.5, 0}},
                      {"components", {{{"type", "BoxCollider"}, {"size", {10, 1, 2}}}}}});
  planks.push_back({{"name", "Sign"}});  // no collider: not a chunk
  return engine::Json::array({{{"name", "Bridge"},
                               {"tag", "ConnectedCluster"},
                               {"components",
                                {{{"type", "Connectivity"},
                                  {"mass", 4},
                                  {"linkStrength", 10},
                                  {"anchorStrength", 100},
                                  {"anchors", anchors}}}},
                               {"children", planks}}});
}

TEST_F(DestructionTest, AnchorsFromDataDecideWhatStaysConnected) {
  floor();
  struct Row {
    const char* name;
    engine::Json anchors;
    float integrity;  // once the two right planks are knocked loose from the left ones
  };
  const Row rows[] = {
      {"every plank on the ground is an anchor", engine::Json::array(), 100},
      {"held at the left end only", {"b0"}, 50},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine::SceneObject* o = rt.buildFromData(bridge(row.anchors), nullptr, "bridge").at(0);
    Wall w{o, o->getComponent<destruction::Connectivity>(), {}};
    ASSERT_EQ(w.connectivity->chunkCount(), 4);
    std::vector<physics::Rigidbody*> right;
    for (int i : {2, 3}) right.push_back(o->children()[i]->getComponent<physics::Rigidbody>());
    // Half the blow through the link in the middle: more than its 10; all of it on the ground: less than 100.
    strike(w, right, {0, 0, 30});
    EXPECT_NEAR(w.connectivity->integrity(), row.integrity, 1e-3f);
    o->destroy();
    steps(1);
  }

  engine::SceneObject* o = rt.buildFromData(bridge({"Sign"}), nullptr, "bridge").at(0);
  EXPECT_TRUE(rt.log().contains("an anchor of 'Bridge' is not one of its chunks"));
  EXPECT_EQ(o->getComponent<destruction::Connectivity>()->chunkCount(), 0);
  EXPECT_EQ(o->getComponent<destruction::Connectivity>()->integrity(), 100);
}

}  // namespace
}  // namespace destructiontest
