// Scenes and templates from data, lookups, data fields, bad data and shared assets.
#include "EngineTestSupport.h"

namespace enginetest {
namespace {

using engine::LoadMode;
using engine::SceneObject;
using Lines = std::vector<std::string>;
using SceneTest = EngineTest;
using SharedAssetTest = EngineTest;

// Keeps the order of the input, so comparing the result checks both which markers were found and
// the order in which the lookup returned them.
std::vector<int> markerValues(const std::vector<Marker*>& markers) {
  std::vector<int> values;
  for (const Marker* m : markers) values.push_back(m->value);
  return values;
}

// Starts each test with Menu loaded and an empty journal. loadedNames is not emptied, so "Menu" is
// its first entry in the tests that compare it.
class SceneLoadTest : public SceneTest {
 protected:
  SceneLoadTest() {
    // Subscribed before the first load, so Menu's own notification is recorded too. The handler
    // writes to the journal, which gives the notification a place in the order of the component
    // calls, and to loadedNames, which outlives takeJournal().
    rt.sceneLoaded().add([this](const engine::Scene& s, LoadMode mode) {
      note("sceneLoaded " + s.name + (mode == LoadMode::Single ? " single" : " additive"));
      loadedNames.push_back(s.name);
    });
    rt.loadScene("Menu");
    // loadScene() only files a request; a step has to run before the scene is there. A zero-length
    // step does this without moving game time.
    rt.step(0);
    EXPECT_EQ(rt.activeSceneName(), "Menu");
    // Drops the lines written while Menu was loading, so later comparisons see just what the test
    // itself caused.
    takeJournal();
  }
  Lines loadedNames;
};

TEST_F(SceneLoadTest, ASingleLoadReplacesTheSceneButKeepsObjectsKeptAcrossLoads) {
  SceneObject* keeper = rt.find("Keeper");
  ASSERT_NE(keeper, nullptr);
  rt.keepAcrossLoads(*keeper);
  // A Ref turns false once its object is gone, which a raw pointer could not show after the load.
  engine::Ref<SceneObject> title(rt.find("Title"));
  bool boardSeenByHandler = false;
  // The lookup runs inside the notification, so the flag becomes true only if Board can already be
  // found at that moment.
  rt.sceneLoaded().add([&](const engine::Scene&, LoadMode) { boardSeenByHandler = rt.find("Board") != nullptr; });

  rt.loadScene("Level");
  EXPECT_TRUE(title);  // carried out at the end of the step
  rt.step(0);
  const Lines lines = takeJournal();

  // Menu arrived at the end of the fixture's step, so this step holds the first frame of its
  // components: start, update and lateUpdate come before the load is carried out. A kept object
  // gets no onDisable or onDestroyed.
  EXPECT_EQ(only(lines, {"Keeper."}), (Lines{"Keeper.start", "Keeper.update", "Keeper.lateUpdate"}));
  EXPECT_EQ(only(lines, {"Title."}),
            (Lines{"Title.start", "Title.update", "Title.lateUpdate", "Title.onDisable", "Title.onDestroyed"}));
  // The button under the inactive panel was never enabled: it is only destroyed.
  EXPECT_EQ(only(lines, {"Button."}), (Lines{"Button.onDestroyed"}));
  // The new scene is created, its references resolved and its pose set before any of its calls;
  // the notification comes last, once the new scene is enabled.
  const Lines newScene = only(lines, {"Board.", "LeftTurret.", "RightTurret.", "Barrel.", "sceneLoaded"});
  // Awake goes from parent to child, one turret tree after the other, and the onEnable calls
  // follow once all awakes are done. RightTurret and one of the barrels have an awake line but no
  // onEnable line, so awake does not depend on being enabled.
  EXPECT_EQ(newScene, (Lines{"Board.awake",                                               //
                             "LeftTurret.awake target=Barrel probe=Barrel x=-2",          //
                             "LeftTurret.awake", "Barrel.awake",                          //
                             "RightTurret.awake target=Barrel probe=Barrel x=2",          //
                             "RightTurret.awake", "Barrel.awake",                         //
                             "Board.onEnable", "LeftTurret.onEnable", "Barrel.onEnable",  //
                             "sceneLoaded Level single"}));
  // The old scene is taken down before the new one is built, so objects of the two do not meet in
  // a single load.
  EXPECT_GT(indexOf(lines, "Board.awake"), indexOf(lines, "Title.onDestroyed"));
  EXPECT_TRUE(boardSeenByHandler);

  EXPECT_FALSE(title);
  EXPECT_EQ(rt.activeSceneName(), "Level");
  EXPECT_TRUE(rt.isSceneLoaded("Level"));
  EXPECT_FALSE(rt.isSceneLoaded("Menu"));
  // Keeping an object moves it out of its scene into the kept one, which is why Menu can count as
  // unloaded while Keeper lives on.
  EXPECT_EQ(keeper->sceneName(), engine::kKeptSceneName);
  EXPECT_EQ(rt.find("Board")->sceneName(), "Level");
  // The kept object comes first, then the new ones in creation order, each parent directly before
  // its children.
  EXPECT_EQ(objectNames(), (Lines{"Keeper", "Board", "LeftTurret", "Barrel", "RightTurret", "Barrel"}));
  EXPECT_EQ(markerValues(rt.findObjectsOfType<Marker>()), (std::vector<int>{1, 10}));

  // The new scene's components have their first frame in the next step.
  rt.step(0);
  EXPECT_EQ(only(takeJournal(), {"Board."}), (Lines{"Board.start", "Board.update", "Board.lateUpdate"}));
}

TEST_F(SceneLoadTest, AnAdditiveLoadAddsToTheLoadedScenes) {
  rt.loadScene("Extra", LoadMode::Additive);
  rt.step(0);
  const Lines lines = takeJournal();
  // The filter matches onEnable, onDisable and onDestroyed but not start or update, since the
  // objects of Menu do run their ordinary frame during this step.
  EXPECT_EQ(only(lines, {"Title.on", "Keeper.on"}), Lines{});
  EXPECT_EQ(only(lines, {"Lamp.", "sceneLoaded"}),
            (Lines{"Lamp.awake", "Lamp.onEnable", "sceneLoaded Extra additive"}));
  // An additive load leaves the active scene as it was; new objects carry the name of the scene
  // they came from.
  EXPECT_EQ(rt.activeSceneName(), "Menu");
  EXPECT_TRUE(rt.isSceneLoaded("Menu"));
  EXPECT_TRUE(rt.isSceneLoaded("Extra"));
  EXPECT_EQ(rt.find("Lamp")->sceneName(), "Extra");
  EXPECT_EQ(rt.find("Title")->sceneName(), "Menu");

  // A later single load replaces every loaded scene.
  rt.loadScene("Order");
  rt.step(0);
  EXPECT_EQ(objectNames(), (Lines{"D"}));
  EXPECT_FALSE(rt.isSceneLoaded("Extra"));
  EXPECT_EQ(loadedNames, (Lines{"Menu", "Extra", "Order"}));
}

TEST_F(SceneLoadTest, AMissingSceneIsLoggedAndLeavesTheCurrentSceneInPlace) {
  rt.loadScene("NoSuchScene");
  rt.step(0);
  EXPECT_TRUE(rt.log().contains("Scene 'NoSuchScene' could not be loaded: cannot open"));
  // A failed single load must not begin by taking down the current scene: no onDisable or
  // onDestroyed for Title, and no notification. The failure shows up in the log and does not leave
  // step() as an exception.
  EXPECT_EQ(only(takeJournal(), {"Title.on", "sceneLoaded"}), Lines{});
  EXPECT_NE(rt.find("Title"), nullptr);
  EXPECT_EQ(rt.activeSceneName(), "Menu");
  EXPECT_EQ(loadedNames, (Lines{"Menu"}));
}

TEST_F(SceneLoadTest, BadSceneDataIsLoggedAndLeavesNothingBehind) {
  // The fragment may stand anywhere in the message, whose fixed beginning is checked apart from it
  // in the loop.
  struct Case {
    const char* scene;
    const char* fragment;
  };
  // Odd spellings such as 'speeed' and 'postion' have to match the scene files letter for letter,
  // as the message quotes them. For templates that include each other the message gives the whole
  // chain up to the repeated name, as in CycleA -> CycleB -> CycleA.
  const Case cases[] = {
      {"BadType", "unknown type 'Nope'"},
      {"BadChildType", "unknown type 'Nope'"},
      {"BadField", "type 'Holder' has no field 'speeed'"},
      {"BadObjectField", "'postion'"},
      {"BadValue", "Holder.count: expected a number, found \"seven\""},
      {"BadEnum", "Holder.mode: unknown enumeration value 'Warp'"},
      {"BadRef", "Holder.target: no object with id 'Ghost'"},
      {"BadRefType", "Holder.probe: object 'Lost' has no component"},
      {"AmbiguousRef", "id 'Twin' names several objects"},
      {"BadCall", "type 'Marker' has no bindable method 'explode'"},
      {"BadLayer", "layer out of range: 40"},
      {"MissingTemplate", "Nowhere.json"},
      {"BrokenTemplate", "unknown type 'Nope'"},
      {"NotAList", "\"objects\" must be a list"},
      {"BadJson", "parse error"},
      {"ArrayScene", "ArrayScene.json: a scene file is a JSON object {\"objects\": [...]}, not a list"},
      {"UnknownSceneField", "unknown scene field 'object'"},
      {"SelfTemplate", "template 'SelfIncluding' includes itself: SelfIncluding -> SelfIncluding"},
      {"CycleTemplate", "template 'CycleA' includes itself: CycleA -> CycleB -> CycleA"},
      {"TooDeep", "objects are nested deeper than 64 levels (templates included)"},
  };
  // The loads below are additive, so Menu stays and its object list serves as the baseline for
  // every case.
  const Lines menuObjects = objectNames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    // Without clearing, lines from earlier cases would break the check for exactly one line.
    rt.log().clear();
    rt.loadScene(c.scene, LoadMode::Additive);
    rt.step(0);
    // A second step shows that a failed request is dropped: trying it again would log a second
    // line.
    rt.step(0);
    // An ASSERT, because the checks below read element 0 of the log.
    ASSERT_EQ(rt.log().lines().size(), 1u);
    EXPECT_EQ(rt.log().kinds()[0], engine::LogKind::Error);
    const std::string& line = rt.log().lines()[0];
    // rfind with start position 0 can match at the very beginning only, so this is a test for a
    // prefix.
    EXPECT_EQ(line.rfind(std::string("Scene '") + c.scene + "' could not be loaded: ", 0), 0u) << line;
    EXPECT_NE(line.find(c.fragment), std::string::npos) << line;
    // Nothing of the file was kept, created or called, and nothing was announced.
    EXPECT_EQ(objectNames(), menuObjects);
    // Keeper and Title go on running their frames during both steps, so their lines are allowed; a
    // line from any other object means that part of the bad scene came to life.
    for (const auto& l : takeJournal()) EXPECT_TRUE(l.rfind("Keeper.", 0) == 0 || l.rfind("Title.", 0) == 0) << l;
    EXPECT_FALSE(rt.isSceneLoaded(c.scene));
    EXPECT_EQ(rt.activeSceneName(), "Menu");
  }
  EXPECT_EQ(loadedNames, (Lines{"Menu"}));
}

TEST_F(SceneLoadTest, LookupsFindActiveObjectsByNameAndTagAndComponentsByType) {
  ASSERT_NE(rt.find("Title"), nullptr);
  // Panel exists but is inactive, and find() passes over inactive objects. Its child Button is
  // hidden with it, although a path names it exactly.
  EXPECT_EQ(rt.find("Panel"), nullptr);
  EXPECT_EQ(rt.find("Panel/Button"), nullptr);
  // Two objects are called Button; the path with a slash picks the one under Toolbar. A plain
  // name, used below, finds nested objects as well.
  SceneObject* toolbarButton = rt.find("Toolbar/Button");
  ASSERT_NE(toolbarButton, nullptr);
  EXPECT_EQ(toolbarButton->parent(), rt.find("Toolbar"));
  EXPECT_EQ(rt.find("Button"), toolbarButton);  // the other button is inactive
  EXPECT_EQ(rt.find("Nobody"), nullptr);

  EXPECT_EQ(rt.findWithTag("UI"), rt.find("Title"));
  EXPECT_EQ(rt.findAllWithTag("UI"), (std::vector<SceneObject*>{rt.find("Title"), toolbarButton}));
  EXPECT_EQ(rt.findWithTag("Nothing"), nullptr);

  EXPECT_EQ(rt.findObjectOfType<Marker>()->value, 1);
  // The marker with value 3 is left out because it is inactive; passing true includes it, at its
  // usual place in the order.
  EXPECT_EQ(markerValues(rt.findObjectsOfType<Marker>()), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(markerValues(rt.findObjectsOfType<Marker>(true)), (std::vector<int>{1, 2, 3, 4}));
  SceneObject* panel = nullptr;
  // Walks the full object list, since find() cannot return the inactive Panel.
  for (const auto& o : rt.objects())
    if (o->name() == "Panel") panel = o.get();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->getComponentInChildren<Probe>(), nullptr);
  EXPECT_NE(panel->getComponentInChildren<Probe>(true), nullptr);

  // Switching on makes an object findable; a removal request hides it at once.
  panel->setActive(true);
  EXPECT_EQ(rt.find("Panel/Button")->parent(), panel);
  EXPECT_EQ(rt.findAllWithTag("UI").size(), 3u);
  // No step runs after this call, so the checks below show that a requested removal takes effect
  // on lookups immediately. Title's marker, value 2, is gone even when inactive ones are asked
  // for.
  rt.find("Title")->destroy();
  EXPECT_EQ(rt.find("Title"), nullptr);
  // Panel carries the UI tag too and stands before the toolbar button, so it is now the first
  // match.
  EXPECT_EQ(rt.findWithTag("UI"), panel);
  EXPECT_EQ(markerValues(rt.findObjectsOfType<Marker>(true)), (std::vector<int>{1, 3, 4}));
}

TEST_F(SceneTest, EachTemplateInstanceIsAFreshTreeWithItsOwnReferences) {
  const engine::Template& turret = rt.templateNamed("Turret");
  SceneObject& base = rt.createObject("Base");
  base.transform().setPosition({10, 0, 0});
  // The position is a world position: with Base at x = 10, the instance still ends up at x = 1 and
  // not at 11.
  SceneObject& a = rt.instantiate(turret, {1, 2, 3}, engine::Quat::euler(0, 90, 0), &base);
  // Without a pose the instance takes the one stored in the template, here (0, 1, 0), and becomes
  // a root object.
  SceneObject& b = rt.instantiate(turret);
  // Awake runs once the pose is set; references point into each instance's own tree.
  EXPECT_EQ(only(takeJournal(), {"Turret.awake target"}),
            (Lines{"Turret.awake target=Barrel probe=Barrel x=1", "Turret.awake target=Barrel probe=Barrel x=0"}));

  ASSERT_EQ(a.children().size(), 1u);
  ASSERT_EQ(b.children().size(), 1u);
  SceneObject& barrelA = *a.children()[0];
  SceneObject& barrelB = *b.children()[0];
  EXPECT_NE(&barrelA, &barrelB);
  Holder& ha = *a.getComponent<Holder>();
  Holder& hb = *b.getComponent<Holder>();
  // Both instances come from one template, so comparing addresses shows that a reference was
  // resolved inside its own tree and not to the other instance's barrel.
  EXPECT_EQ(ha.target.getOrNull(), &barrelA);
  EXPECT_EQ(hb.target.getOrNull(), &barrelB);
  EXPECT_EQ(ha.probe.getOrNull(), barrelA.getComponent<Probe>());
  EXPECT_EQ(hb.probe.getOrNull(), barrelB.getComponent<Probe>());
  EXPECT_EQ(a.tag(), "Enemy");

  EXPECT_EQ(a.parent(), &base);
  const engine::Vec3 pa = a.transform().position();
  EXPECT_NEAR(pa.x, 1, 1e-5);
  EXPECT_NEAR(pa.y, 2, 1e-5);
  EXPECT_NEAR(pa.z, 3, 1e-5);
  // The barrel sits one unit ahead of its turret, which faces +X.
  const engine::Vec3 pb = barrelA.transform().position();
  EXPECT_NEAR(pb.x, 2, 1e-5);
  EXPECT_NEAR(pb.z, 3, 1e-5);
  EXPECT_EQ(b.parent(), nullptr);
  EXPECT_EQ(b.transform().position(), (engine::Vec3{0, 1, 0}));

  // The reference in the first instance empties at once, without a step, while the second instance
  // is untouched.
  barrelA.destroy();
  EXPECT_FALSE(ha.target);
  EXPECT_TRUE(hb.target);
  // Two objects are named Turret. The first has no living Barrel any more, so the path lookup must
  // go on to the second.
  EXPECT_EQ(rt.find("Turret/Barrel"), &barrelB);
}

TEST_F(SceneTest, BadTemplatesThrowTheEngineErrorAndLeaveNothingBehind) {
  EXPECT_THROW(rt.templateNamed("Nowhere"), engine::EngineError);
  // Fetching this template succeeds although it names an unknown type; the fault comes out when it
  // is instantiated. A template without a file already fails in templateNamed().
  const engine::Template& broken = rt.templateNamed("Broken");
  EXPECT_THROW(rt.instantiate(broken), engine::EngineError);
  EXPECT_EQ(rt.find("Broken"), nullptr);
  EXPECT_EQ(rt.find("BrokenPart"), nullptr);

  // From game code the error ends the call and goes to the log.
  Probe& spawner = probeOn("Spawner");
  spawner.actions["update"] = [&](Probe&) { rt.instantiate(rt.templateNamed("Broken")); };
  rt.step(0);
  rt.step(0);
  // One line for each step: an update that throws is logged, and the component is called again in
  // the next frame.
  EXPECT_EQ(rt.log().count("Probe.update on 'Spawner': template Broken: unknown type 'Nope'"), 2u);
  EXPECT_EQ(only(takeJournal(), {"Broken"}), Lines{});
  EXPECT_EQ(objectNames(), (Lines{"Spawner"}));
}

TEST_F(SceneTest, SceneDataSetsFieldsOfEveryKind) {
  rt.loadScene("Fields");
  rt.step(0);
  // The streamed text is evaluated only when the assertion fails, so front() is not reached with
  // an empty log.
  ASSERT_TRUE(rt.log().lines().empty()) << rt.log().lines().front();
  SceneObject* config = rt.find("Config");
  SceneObject* button = rt.find("Config/Button");
  ASSERT_TRUE(config && button);
  EXPECT_EQ(config->tag(), "Level");
  EXPECT_EQ(config->layer(), 11);
  EXPECT_EQ(config->transform().localPosition(), (engine::Vec3{1, 2, 3}));
  EXPECT_EQ(config->transform().localScale(), (engine::Vec3{2, 2, 2}));
  EXPECT_NEAR(config->transform().eulerAngles().y, 90, 1e-3);
  EXPECT_NEAR(button->transform().localEulerAngles().y, 90, 1e-3);

  const Holder& h = *config->getComponent<Holder>();
  EXPECT_TRUE(h.flag);
  EXPECT_EQ(h.count, -7);
  EXPECT_EQ(h.speed, 2.5f);
  EXPECT_EQ(h.text, "hello");
  EXPECT_EQ(h.mode, Mode::Fast);
  EXPECT_EQ(h.modeByNumber, Mode::Slow);
  EXPECT_EQ(h.size, (engine::Vec2{3, 4}));
  EXPECT_EQ(h.offset, (engine::Vec3{0.5f, -1, 2}));
  EXPECT_EQ(h.turn, engine::Quat::identity());
  EXPECT_NEAR(h.turnEuler.eulerAngles().x, 90, 1e-3);
  EXPECT_EQ(h.tint, (engine::Color{1, 0.5f, 0, 1}));
  EXPECT_EQ(h.tintOpaque, (engine::Color{0, 0, 1, 0.25f}));
  EXPECT_EQ(h.steps, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(h.target.getOrNull(), button);
  EXPECT_EQ(h.probe.getOrNull(), button->getComponent<Probe>());
  ASSERT_TRUE(h.spawn);
  // Compares addresses: a template or asset named in scene data is the same shared object that a
  // lookup by name returns.
  EXPECT_EQ(h.spawn.value, &rt.templateNamed("Turret"));
  EXPECT_EQ(h.settings, &rt.assets().load<Settings>("Settings"));

  const Marker& marker = *button->getComponent<Marker>();
  EXPECT_FALSE(marker.enabled());
  EXPECT_FALSE(marker.isActiveAndEnabled());
  // The marker is disabled in the data, yet the bound call still reaches it. The const reference
  // shows the new value because it refers to the live component.
  h.onClick.invoke(rt);
  EXPECT_EQ(marker.value, 5);

  const Holder& empty = *rt.find("Empty")->getComponent<Holder>();
  // References that the data leaves out stay empty and do not count as errors, as the empty log
  // above confirms.
  EXPECT_FALSE(empty.target);
  EXPECT_FALSE(empty.probe);
  EXPECT_FALSE(empty.spawn);
  EXPECT_EQ(empty.settings, nullptr);
}

TEST_F(SceneTest, ABoundCallFindsItsTargetWhenCalledAndFailsWithTheEngineErrorWithoutOne) {
  rt.loadScene("Fields");
  rt.step(0);
  const Holder& h = *rt.find("Config")->getComponent<Holder>();
  Marker& marker = *rt.find("Config/Button")->getComponent<Marker>();

  // Without a target: the first component of that type in the loaded scenes, inactive ones too.
  engine::PersistentCall untargeted;
  untargeted.componentType = "Marker";
  untargeted.method = "bump";
  untargeted.argument = 2;
  // Switching Config off makes its child Button inactive too, and the call must still find the
  // marker there.
  rt.find("Config")->setActive(false);
  untargeted.invoke(rt);
  EXPECT_EQ(marker.value, 2);
  // The copy keeps the type and the argument 2; just the method differs.
  engine::PersistentCall reset = untargeted;
  reset.method = "reset";
  reset.invoke(rt);
  EXPECT_EQ(marker.value, 0);

  // With the marker gone, the targeted call has no component to call and the untargeted one finds
  // no Marker in the loaded scenes. Both look at call time, so both fail from now on.
  marker.destroy();
  EXPECT_THROW(h.onClick.invoke(rt), engine::EngineError);
  EXPECT_THROW(untargeted.invoke(rt), engine::EngineError);
  marker.object().destroy();
  EXPECT_THROW(h.onClick.invoke(rt), engine::EngineError);
}

TEST_F(SharedAssetTest, OneInstancePerNameWithItsStoredValuesAndHooksCalledOnce) {
  Settings& s = rt.assets().load<Settings>("Settings");
  // Compares addresses, not contents: a second load of the same name has to return the same
  // instance.
  EXPECT_EQ(&s, &rt.assets().load<Settings>("Settings"));
  EXPECT_EQ(s.assetName(), "Settings");
  EXPECT_EQ(s.level, 4);
  EXPECT_EQ(s.title, "Night");
  EXPECT_EQ(s.speeds, (std::vector<float>{1, 2.5f}));
  // The stored values are in place when the hooks run.
  EXPECT_EQ(takeJournal(), (Lines{"Settings.afterLoad level=4", "Settings.onCreated"}));

  // Without stored values: the defaults, and the hooks all the same.
  Settings& d = rt.assets().load<Settings>("Defaults");
  EXPECT_NE(&d, &s);
  EXPECT_EQ(d.level, 1);
  EXPECT_EQ(d.title, "untitled");
  EXPECT_EQ(takeJournal(), (Lines{"Defaults.afterLoad level=1", "Defaults.onCreated"}));
  // A repeated load returns the existing instance and must not run the hooks again, so the journal
  // stays empty.
  rt.assets().load<Settings>("Defaults");
  EXPECT_EQ(takeJournal(), Lines{});
}

// An asset type unrelated to Settings, used to ask for an existing name under the wrong type.
class OtherAsset : public engine::SharedAsset {};

// Its creation hook loads its own name, as a hook reaching for "the" instance would.
class SelfLoading : public engine::SharedAsset {
 public:
  // onCreated() takes no arguments, so the hook gets its runtime from here. It must be set before
  // the first load, or the hook dereferences null.
  static inline engine::Runtime* runtime = nullptr;
  SelfLoading* seenByHook = nullptr;

 protected:
  // This works only if the instance is registered under its name before its hooks run; otherwise
  // each load would create another instance and call this hook again without end.
  void onCreated() override { seenByHook = &runtime->assets().load<SelfLoading>(assetName()); }
};

TEST_F(SharedAssetTest, AHookLoadingItsOwnNameGetsTheInstanceBeingMade) {
  SelfLoading::runtime = &rt;
  SelfLoading& a = rt.assets().load<SelfLoading>("SelfLoading");
  EXPECT_EQ(a.seenByHook, &a);
  EXPECT_EQ(&rt.assets().load<SelfLoading>("SelfLoading"), &a);
}

TEST_F(SharedAssetTest, BadStoredValuesThrowTheEngineErrorAndGoToTheLogFromGameCode) {
  for (const char* name : {"BrokenSettings", "UnreadableSettings"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(rt.assets().load<Settings>(name), engine::EngineError);
    // A failed load must not leave an instance registered, or this second call would return it and
    // not throw.
    EXPECT_THROW(rt.assets().load<Settings>(name), engine::EngineError);  // nothing half-made was kept
  }
  EXPECT_EQ(takeJournal(), Lines{});
  rt.assets().load<Settings>("Settings");
  // "Settings" is already loaded as a Settings, so asking for it as another type must throw and
  // not hand out the wrong object.
  EXPECT_THROW(rt.assets().load<OtherAsset>("Settings"), engine::EngineError);

  Probe& user = probeOn("User");
  user.actions["start"] = [](Probe& p) { p.runtime().assets().load<Settings>("BrokenSettings"); };
  rt.step(0);
  // The whole log is compared, so the error is reported exactly once, with the component call it
  // came from in front.
  EXPECT_EQ(rt.log().lines(), (Lines{"Probe.start on 'User': type 'Settings' has no field 'levle'"}));
  // An error in start ends just that call: the same component still gets update and lateUpdate in
  // this frame.
  EXPECT_EQ(only(takeJournal(), {"User."}), (Lines{"User.start", "User.update", "User.lateUpdate"}));
}

}  // namespace
}  // namespace enginetest
