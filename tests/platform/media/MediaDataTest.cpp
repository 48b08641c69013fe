// The media components written back to scene data: what is read from the data is written again,
// the records without their defaults.
#include "MediaTestSupport.h"

namespace mediatest {
namespace {

// The scene data makes a full round trip here: JSON is built into a Barrel with an animation, a
// particle system and a child, then written out and compared with the source. After that the
// written JSON is built and written once more, and both outputs must be equal.
TEST_F(MediaTest, MediaComponentsWriteBackToTheDataTheyWereBuiltFrom) {
  const char* data = R"([{"name": "Barrel", "components": [
    {"type": "Animation", "clips": [{"name": "Rise", "length": 0.5, "loop": true,
      "tracks": [{"path": "Lid", "property": "Position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 2, 0]}]}],
      "events": [{"time": 0.25, "method": "say", "argument": "half"}, {"time": 0.5, "method": "bump"}]}]},
    {"type": "ParticleSystem", "startLifetime": [0.5, 1], "startSpeed": 3, "bursts": [{"time": 0.1, "count": 20}]}],
   "children": [{"name": "Lid"}]}])";
  build(data);
  engine::SceneObject* barrel = rt.find("Barrel");
  engine::SceneObject* roots[] = {barrel};
  const engine::Json written = rt.sceneData().write(roots);
  // The whole component is compared, so an extra key in the output fails this, even one that holds
  // a default.
  EXPECT_EQ(written[0]["components"][0], engine::Json::parse(R"({"type": "Animation", "clips": [{"name": "Rise",
      "length": 0.5, "loop": true,
      "tracks": [{"path": "Lid", "property": "Position", "keys": [{"time": 0.0, "value": [0.0, 0.0, 0.0]}, {"time": 0.5, "value": [0.0, 2.0, 0.0]}]}],
      "events": [{"time": 0.25, "method": "say", "argument": "half"}, {"time": 0.5, "method": "bump"}]}]})"));
  EXPECT_EQ(written[0]["components"][1]["startLifetime"], engine::Json::parse("[0.5, 1.0]"));
  // A range given as one number comes back as one number, not as the pair [3, 3].
  EXPECT_EQ(written[0]["components"][1]["startSpeed"], engine::Json::parse("3.0"));

  // The lookup below goes by name, so the first Barrel has to go before its copy is built.
  barrel->destroy();
  rt.sceneData().build(written, nullptr, "written");
  engine::SceneObject* copies[] = {rt.find("Barrel")};
  EXPECT_EQ(rt.sceneData().write(copies), written);
}

}  // namespace
}  // namespace mediatest
