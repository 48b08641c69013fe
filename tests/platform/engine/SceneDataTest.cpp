// Writing scene objects back to data, reading what was written, and data too deep to read.
#include <string>

#include "EngineTestSupport.h"

namespace enginetest {
namespace {

using engine::Json;
using engine::SceneObject;
using Lines = std::vector<std::string>;
using SceneDataTest = EngineTest;

// Writes object trees to Json, builds them again in the same or a second runtime, and compares the
// results. The helper here collects the parentless objects, since children are written inside
// their parents, and passes over destroyed objects that may still be listed. Later tests cover
// what the written form leaves out, how it treats template instances, and what is refused:
// references that lead outside the data, unregistered types, reserved field names and nesting
// beyond the limits.
std::vector<SceneObject*> roots(const engine::Runtime& rt) {
  std::vector<SceneObject*> out;
  for (const auto& o : rt.objects())
    if (!o->parent() && o->isAlive()) out.push_back(o.get());
  return out;
}

TEST_F(SceneDataTest, ReadingWhatWasWrittenRebuildsTheSameTree) {
  for (const char* scene : {"Fields", "Level", "Menu"}) {
    SCOPED_TRACE(scene);
    rt.loadScene(scene);
    rt.step(0);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty log.
    ASSERT_EQ(rt.log().count(engine::LogKind::Error), 0u) << rt.log().lines().front();
    const Json written = rt.sceneData().writeScene(roots(rt));

    // A second runtime reads it, as a level saved by the editor is read in a later run.
    const testsupport::TempDir data;
    engine::Runtime again(engine::RuntimeOptions{.assetsDir = WR_ENGINE_TEST_DATA, .persistentDataDir = data.path()});
    again.sceneData().buildScene(written, "written data");
    // The second runtime's objects are written once more, and the two Json values must match as a
    // whole, including the ids and references in them.
    EXPECT_EQ(again.sceneData().writeScene(roots(again)), written) << written.dump(2);
  }
}

TEST_F(SceneDataTest, FieldsOfEveryKindSurviveTheRoundTrip) {
  rt.loadScene("Fields");
  rt.step(0);
  const Json written = rt.sceneData().writeScene(roots(rt));
  const testsupport::TempDir data;
  engine::Runtime again(engine::RuntimeOptions{.assetsDir = WR_ENGINE_TEST_DATA, .persistentDataDir = data.path()});
  again.sceneData().buildScene(written, "written data");

  // Fields are compared one by one because a field left out of both writings would go unnoticed if
  // only the Json were compared.
  const Holder& a = *rt.find("Config")->getComponent<Holder>();
  const Holder& b = *again.find("Config")->getComponent<Holder>();
  EXPECT_EQ(b.flag, a.flag);
  EXPECT_EQ(b.count, a.count);
  EXPECT_EQ(b.speed, a.speed);
  EXPECT_EQ(b.text, a.text);
  EXPECT_EQ(b.mode, a.mode);
  EXPECT_EQ(b.modeByNumber, a.modeByNumber);
  EXPECT_EQ(b.size, a.size);
  EXPECT_EQ(b.offset, a.offset);
  EXPECT_EQ(b.turn, a.turn);
  EXPECT_EQ(b.turnEuler, a.turnEuler);
  EXPECT_EQ(b.tint, a.tint);
  EXPECT_EQ(b.tintOpaque, a.tintOpaque);
  EXPECT_EQ(b.steps, a.steps);
  // References must lead to the second runtime's own objects, so the expected addresses are looked
  // up there and not in the first.
  EXPECT_EQ(b.target.getOrNull(), again.find("Config/Button"));
  EXPECT_EQ(b.probe.getOrNull(), again.find("Config/Button")->getComponent<Probe>());
  // Templates and assets are compared by address: the field must hold the very object that the
  // second runtime hands out for that name.
  EXPECT_EQ(b.spawn.value, &again.templateNamed("Turret"));
  EXPECT_EQ(b.settings, &again.assets().load<Settings>("Settings"));
  EXPECT_EQ(b.onClick.method, "bump");
  // std::get throws if the variant holds another type, so this also checks that the argument came
  // back as a whole number.
  EXPECT_EQ(std::get<std::int64_t>(b.onClick.argument), 5);
  EXPECT_EQ(b.onClick.target.getOrNull(), again.find("Config/Button"));
  EXPECT_EQ(again.find("Config")->transform().localRotation(), rt.find("Config")->transform().localRotation());
  EXPECT_FALSE(again.find("Config/Button")->getComponent<Marker>()->enabled());
}

TEST_F(SceneDataTest, PlainObjectsLeaveTheirDefaultsOutAndSameNamesGetIds) {
  SceneObject& shelf = rt.createObject("Shelf");
  SceneObject& first = rt.createObject("Box", &shelf);
  SceneObject& second = rt.createObject("Box", &shelf);
  second.setActive(false);
  second.setTag("Spare");
  first.addComponent<Holder>();
  // Only count and target are changed from a new Holder's values, so only they appear in the data.
  // The Holder on the first box is written as its bare type.
  Holder& pointing = shelf.addComponent<Holder>();
  // The two boxes share a name, so the reference has to be written as the id 'Box#2'. Shelf has a
  // name of its own and gets no id.
  pointing.target = &second;
  pointing.count = 3;
  SceneObject* list[] = {&shelf};
  EXPECT_EQ(rt.sceneData().write(list), Json::parse(R"([{"name": "Shelf",
      "components": [{"type": "Holder", "count": 3, "target": "Box#2"}],
      "children": [{"name": "Box", "id": "Box#1", "components": [{"type": "Holder"}]},
                   {"name": "Box", "id": "Box#2", "tag": "Spare", "active": false}]}])"));
}

TEST_F(SceneDataTest, AnInstanceIsWrittenAsItsTemplateWithWhatWasAddedToItsRoot) {
  SceneObject& level = rt.createObject("Level");
  SceneObject& turret = rt.instantiate(rt.templateNamed("Turret"), {4, 0, 0}, engine::Quat::identity(), &level);
  turret.addComponent<Marker>().value = 7;
  rt.createObject("Flag", &turret);
  turret.transform().child(0).object().getComponent<Probe>()->destroy();  // a part taken off
  SceneObject* list[] = {&level};
  const Json written = rt.sceneData().write(list);
  // An instance states its tag, layer, active flag and placement in full, even layer 0 and active
  // true, which a plain object leaves out. Its parts are not listed; only the Marker and the Flag
  // added to its root are.
  EXPECT_EQ(written, Json::parse(R"([{"name": "Level", "children": [
      {"name": "Turret", "template": "Turret", "tag": "Enemy", "layer": 0, "active": true,
       "position": [4, 0, 0], "rotation": [0, 0, 0, 1], "scale": [1, 1, 1],
       "components": [{"type": "Marker", "value": 7}], "children": [{"name": "Flag"}]}]}])"));

  // Read back, the template makes its parts again, the one taken off included.
  level.destroy();
  rt.sceneData().build(written, nullptr, "written level");
  // No step has run since the old level was destroyed, so the lookup must already pass over it and
  // find the new one.
  SceneObject* copy = rt.find("Level/Turret");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->instanceOf(), &rt.templateNamed("Turret"));
  EXPECT_EQ(copy->getComponent<Marker>()->value, 7);
  EXPECT_NE(rt.find("Level/Turret/Barrel")->getComponent<Probe>(), nullptr);
  // A reference inside the template must lead to the part made for this copy.
  EXPECT_EQ(copy->getComponent<Holder>()->target.getOrNull(), rt.find("Level/Turret/Barrel"));
}

TEST_F(SceneDataTest, WhatDataCannotHoldIsRefusedWithTheReason) {
  struct Case {
    const char* name;
    std::function<SceneObject&()> make;  // the object to write
    const char* fragment;
  };
  const Case cases[] = {
      {"a reference to an object not written",
       [&]() -> SceneObject& {
         SceneObject& o = rt.createObject("Pointer");
         // 'Elsewhere' has no parent, so writing 'Pointer' does not include it and the data would
         // have nothing to refer to.
         o.addComponent<Holder>().target = &rt.createObject("Elsewhere");
         return o;
       },
       "Holder.target: a reference to 'Elsewhere', which is not among the objects written"},
      {"a reference to a part of a template instance",
       [&]() -> SceneObject& {
         SceneObject& o = rt.createObject("Pointer");
         SceneObject& turret = rt.instantiate(rt.templateNamed("Turret"), &o);
         // The turret is written along with its parent, but only as the name of its template.
         // 'Barrel' therefore has no entry of its own that a reference could name.
         o.addComponent<Holder>().target = &turret.transform().child(0).object();
         return o;
       },
       "a reference to 'Barrel', which is not among the objects written"},
      {"a component of no registered type",
       [&]() -> SceneObject& {
         // A type local to this lambda, never registered, so there is no type name to write for
         // it.
         struct Unregistered : engine::Component {};
         SceneObject& o = rt.createObject("Odd");
         o.addComponent<Unregistered>();
         return o;
       },
       "is of no registered type"},
      {"an object added below a template instance's root",
       [&]() -> SceneObject& {
         SceneObject& turret = rt.instantiate(rt.templateNamed("Turret"));
         // Hung on a part instead of the root. An instance's entry has room only for what was
         // added to the root, so writing must fail rather than lose the object.
         rt.createObject("Sticker", &turret.transform().child(0).object());
         return turret;
       },
       "the object 'Sticker' was added inside the template instance 'Turret', below its root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& o = c.make();
    try {
      rt.sceneData().writeObject(o);
      ADD_FAILURE() << "written";
    } catch (const engine::EngineError& e) {
      // Only a fragment is compared, so a case can leave out the parts of the message it is not
      // about.
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
  }
  SceneObject& outer = rt.createObject("Outer");
  // Inner is already written as a child of Outer, so a list naming both would write it twice.
  SceneObject* overlapping[] = {&outer, &rt.createObject("Inner", &outer)};
  EXPECT_THROW(rt.sceneData().write(overlapping), engine::EngineError);
}

TEST_F(SceneDataTest, AFieldCannotTakeANameOfTheComponentEntryItself) {
  // A registry of its own, so that these trial fields are not added to the types the runtime uses.
  engine::TypeRegistry registry;
  auto holder = registry.component<Holder>("Holder");
  // A component's fields sit in the same Json object as its 'type' and 'enabled' keys, so a field
  // of either name would collide with them.
  EXPECT_THROW(holder.field("type", &Holder::mode), engine::EngineError);
  EXPECT_THROW(holder.field("enabled", &Holder::flag), engine::EngineError);
  // The same member is accepted under a free name, which shows that the name alone was refused.
  EXPECT_NO_THROW(holder.field("kind", &Holder::mode));
}

TEST_F(SceneDataTest, TextNestedTooDeeplyIsRefusedBeforeItIsBuilt) {
  // Far deeper than any stack would take, were it read by recursion.
  const std::string deep = std::string(30000, '[') + std::string(30000, ']');
  try {
    rt.sceneData().buildFromText(deep, nullptr, "deep text");
    ADD_FAILURE() << "built";
  } catch (const engine::EngineError& e) {
    EXPECT_EQ(std::string(e.what()), "deep text: nested deeper than 256 levels");
  }
  // The refusal comes before any object is made, so none is left behind.
  EXPECT_TRUE(rt.objects().empty());
}

// Templates count towards the nesting as the objects they make.
TEST_F(SceneDataTest, NestingThroughTemplatesIsCountedToo) {
  const testsupport::TempDir assets;
  // Step0 to Step70 make a chain 71 objects deep, which is over the limit of 64 although each file
  // by itself is only two levels deep.
  constexpr int kChain = 70;  // each template holds an instance of the next
  for (int i = 0; i < kChain; ++i)
    assets.write("templates/Step" + std::to_string(i) + ".json",
                 R"({"name": "Step", "children": [{"template": "Step)" + std::to_string(i + 1) + R"("}]})");
  // The last template has no children and so ends the chain.
  assets.write("templates/Step" + std::to_string(kChain) + ".json", R"({"name": "Last"})");
  engine::Runtime deep(engine::RuntimeOptions{.assetsDir = assets.path(), .persistentDataDir = assets / "data"});
  try {
    deep.instantiate(deep.templateNamed("Step0"));
    ADD_FAILURE() << "built";
  } catch (const engine::EngineError& e) {
    EXPECT_NE(std::string(e.what()).find("objects are nested deeper than 64 levels"), std::string::npos) << e.what();
  }
  // A build that fails partway must leave nothing to be found, even before the next step, and
  // after that step the object list must be empty too.
  EXPECT_EQ(deep.find("Step"), nullptr);
  deep.step(0);
  EXPECT_TRUE(deep.objects().empty());

  // 64 objects deep is built: the chain from the seventh template on.
  SceneObject& top = deep.instantiate(deep.templateNamed("Step" + std::to_string(kChain - 63)));
  // 70 - 63 = 7, and Step7 to Step70 are 64 templates, exactly the deepest chain allowed.
  int depth = 1;
  // Each object in the chain has at most one child, so following the first child reaches the
  // bottom.
  for (const SceneObject* o = &top; !o->children().empty(); o = o->children().front()) ++depth;
  EXPECT_EQ(depth, 64);
}

}  // namespace
}  // namespace enginetest
