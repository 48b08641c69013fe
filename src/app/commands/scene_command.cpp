/*
 * Runs a named scene without a display and judges it by its log. The callback registers the
 * components, builds a runtime, installs the systems, loads the scene and steps it at a fixed rate
 * while log lines are echoed to `out`. It fails when the scene never loaded or when errors were
 * logged.
 */
#include "app/commands/scene_command.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "app/AllComponents.h"
#include "platform/engine/Engine.h"

namespace commands {

void registerSceneCommand(CLI::App& app, std::function<std::filesystem::path()> assetsDir,
                          std::function<std::filesystem::path()> persistentDataDir,
                          std::function<services::ServiceSettings()> serviceSettings, std::ostream& out,
                          std::ostream& err) {
  struct Args {
    std::string scene;
    // Three seconds of game time at 30 frames a second.
    int frames = 90;
  };
  auto args = std::make_shared<Args>();
  CLI::App* sub = app.add_subcommand("scene", "Run one scene headless and print its log");
  sub->add_option("NAME", args->scene, "Scene name, e.g. SaveFileSelfTests")->required();
  sub->add_option("--frames", args->frames, "Frames to run at 30 per second")->check(CLI::Range(1, 100000));
  sub->callback([=, &out, &err] {
    wreckroom::registerAllComponents();
    const services::ServiceSettings settings = serviceSettings();
    engine::Runtime rt(engine::RuntimeOptions{.assetsDir = assetsDir(), .persistentDataDir = persistentDataDir()});
    wreckroom::installSystems(rt, settings);
    // Set before the load, so that lines logged while the scene loads are printed too.
    rt.log().setEcho([&out](const std::string& line) { out << line << '\n'; });
    bool loaded = false;
    // Subscribed before loadScene so the event cannot be missed. Once the named scene has loaded
    // the flag stays true, even if that scene goes on to load another.
    engine::ScopedSubscription subscription = rt.sceneLoaded().add(
        [&](const engine::Scene& s, engine::LoadMode) { loaded = loaded || s.name == args->scene; });
    rt.loadScene(args->scene);
    // Ends early when the scene asks to quit.
    for (int i = 0; i < args->frames && !rt.quitRequested(); ++i) wreckroom::stepScripted(rt, 1.0f / 30.0f);
    // Checked before the error count, so a scene that did not load is reported as that and not as
    // a number of errors.
    if (!loaded) {
      err << "wreckroom scene: the scene '" << args->scene << "' could not be loaded\n";
      throw CLI::RuntimeError(1);
    }
    // A scene whose code failed (a self-test that could not write its file, say) is no success.
    if (const std::size_t errors = rt.log().count(engine::LogKind::Error); errors > 0) {
      err << "wreckroom scene: the scene '" << args->scene << "' logged " << errors
          << (errors == 1 ? " error\n" : " errors\n");
      throw CLI::RuntimeError(1);
    }
  });
}

}  // namespace commands
