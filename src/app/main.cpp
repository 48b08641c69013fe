// wreckroom: with no subcommand, the game itself (in a window where there is a display; without
// one the player bot plays level 1 and leaves its replay); subcommands for the tools that other
// parts of the game bring.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "app/WindowedGame.h"
#include "app/commands/detect_command.h"
#include "app/commands/editor_command.h"
#include "app/commands/play_command.h"
#include "app/commands/save_command.h"
#include "app/commands/scene_command.h"
#include "app/commands/sim_command.h"
#include "app/commands/track_command.h"
#include "app/commands/tutorial_videos_command.h"
#include "platform/engine/Files.h"
#include "platform/services/ServiceSettings.h"
#include "platform/window/GameWindow.h"

namespace {

// The main job, the one place that chooses how the game is played: in a window where there is a
// display, headless without one.
int playTheGame(const std::filesystem::path& assetsDir, const std::filesystem::path& dataDir,
                services::ServiceSettings settings) {
  if (window::displayNamed()) {
    try {
      return wreckroom::playInWindow({.assetsDir = assetsDir, .persistentDataDir = dataDir, .services = settings});
    } catch (const window::WindowUnavailable& e) {
      std::cerr << "wreckroom: " << e.what() << "; playing without a window\n";
    }
  }
  // Headless, the bot plays level 1 and names the folder of its replay.
  return commands::playLevelOneHeadless(assetsDir, dataDir, settings);
}

int runCommandLine(int argc, char** argv) {
  CLI::App app{"wreckroom: wreck a diorama with a toy car"};
  std::string assetsDir = WRECKROOM_ASSETS_DIR;
  std::string dataDir;
  app.add_option("--assets", assetsDir, "Folder of scenes, templates and shared assets")->check(CLI::ExistingDirectory);
  app.add_option("--data-dir", dataDir, "Persistent data folder (created when needed)");
  std::string analyticsUrl, analyticsConsent, openUrl, feedbackUrl;
  CLI::Option* analyticsUrlOption =
      app.add_option("--analytics-url", analyticsUrl, "Where analytics events are sent (http or https)");
  CLI::Option* consentOption =
      app.add_option("--analytics-consent", analyticsConsent, "yes or no: record analytics events")
          ->check(CLI::IsMember({"yes", "no"}));
  app.add_option("--open-url", openUrl, "Start as if opened through this deep link");
  CLI::Option* feedbackOption = app.add_option("--feedback-url", feedbackUrl, "The feedback web form (http or https)");
  app.fallthrough();  // the options above may also follow a subcommand
  const auto persistentDataDir = [&dataDir] {
    return dataDir.empty() ? engine::Files::defaultPersistentDataPath() : std::filesystem::path(dataDir);
  };
  // The environment's settings, overridden by the command line's.
  const auto serviceSettings = [&] {
    services::ServiceSettings settings;
    try {
      settings = services::settingsFromEnvironment();
    } catch (const std::invalid_argument& e) {
      std::cerr << "wreckroom: " << e.what() << '\n';
      throw CLI::RuntimeError(1);
    }
    if (analyticsUrlOption->count() > 0) settings.analytics.uploadAddress = analyticsUrl;
    if (consentOption->count() > 0) settings.analytics.consent = analyticsConsent == "yes";
    if (feedbackOption->count() > 0) settings.feedbackAddress = feedbackUrl;
    settings.openedLink = openUrl;
    return settings;
  };

  // Subcommands.
  commands::registerSaveCommand(app, persistentDataDir);
  commands::registerDetectCommand(app);
  commands::registerSceneCommand(
      app, [&assetsDir] { return std::filesystem::path(assetsDir); }, persistentDataDir, serviceSettings);
  commands::registerSimCommand(app, [&assetsDir] { return std::filesystem::path(assetsDir); });
  commands::registerTutorialVideosCommand(app, [&assetsDir] { return std::filesystem::path(assetsDir); });
  commands::registerEditorCommand(
      app, [&assetsDir] { return std::filesystem::path(assetsDir); }, persistentDataDir);
  commands::registerTrackCommand(
      app, [&assetsDir] { return std::filesystem::path(assetsDir); }, persistentDataDir);
  commands::registerPlayCommand(
      app, [&assetsDir] { return std::filesystem::path(assetsDir); }, persistentDataDir, serviceSettings);

  app.require_subcommand(0, 1);
  CLI11_PARSE(app, argc, argv);
  if (!app.get_subcommands().empty()) return 0;
  services::ServiceSettings settings;
  try {
    settings = serviceSettings();
  } catch (const CLI::RuntimeError& e) {
    return e.get_exit_code();
  }
  return playTheGame(assetsDir, persistentDataDir(), std::move(settings));
}

// Output that never arrived (a full disk, a closed pipe) fails the command, whichever it was.
int withStandardOutputChecked(int exitCode) {
  errno = 0;
  std::cout.flush();
  std::fflush(stdout);
  const int reason = errno;
  if (std::cout && !std::ferror(stdout)) return exitCode;
  std::cerr << "wreckroom: cannot write to standard output";
  if (reason != 0) std::cerr << ": " << std::strerror(reason);
  std::cerr << '\n';
  return exitCode != 0 ? exitCode : 1;
}

}  // namespace

int main(int argc, char** argv) { return withStandardOutputChecked(runCommandLine(argc, argv)); }
