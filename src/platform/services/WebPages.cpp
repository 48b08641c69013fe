/*
 * Opens web addresses by starting a separate opener program. openAddress lets only http and https
 * addresses through to the current WebOpener and turns its exceptions into a log entry and a false
 * result. DesktopOpener starts the program without waiting and remembers its process id, so that
 * later calls can collect the ones that have ended.
 */
#include "platform/services/WebPages.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/services/Http.h"

extern char** environ;

namespace services {

DesktopOpener::~DesktopOpener() { reapFinished(); }

void DesktopOpener::reapFinished() {
  // With WNOHANG, waitpid returns 0 while the child still runs. Its id means it has ended and is
  // now collected, and -1 that there is nothing to wait for; both leave the list. Uncollected
  // children would remain as zombies.
  std::erase_if(m_running, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

namespace {
// The game's environment without its own settings: the save key text and the analytics address
// have no business in the browser.
std::vector<char*> environmentForTheBrowser() {
  // Only pointers are copied; the strings still belong to the environment. The closing null marks
  // the end of the list for posix_spawnp.
  std::vector<char*> kept;
  for (char** variable = environ; *variable != nullptr; ++variable)
    if (std::strncmp(*variable, "WRECKROOM_", 10) != 0) kept.push_back(*variable);
  kept.push_back(nullptr);
  return kept;
}
}  // namespace

void DesktopOpener::open(const std::string& address) {
  reapFinished();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The opener reads nothing and its chatter stays out of the game's output.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // argv wants writable char pointers, so the texts are copied into local strings that outlive the
  // call.
  std::string program = m_program;
  std::string argument = address;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  std::vector<char*> environment = environmentForTheBrowser();
  const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so strerror gets rc and not errno.
  if (rc != 0) throw std::runtime_error(m_program + " could not be started: " + std::strerror(rc));
  m_running.push_back(pid);
}

WebPages::WebPages(engine::Runtime& runtime, std::string feedbackAddress)
    : m_runtime(runtime), m_feedbackAddress(std::move(feedbackAddress)), m_opener(std::make_unique<DesktopOpener>()) {}

bool WebPages::openAddress(const std::string& address) {
  if (!isWebAddress(address)) {
    const std::string scheme = schemeOf(address);
    // The message names at most the scheme, since the rest of an address may hold private data.
    m_runtime.log().warning(
        "Refused to open an address that is not an http or https address" +
        (scheme.empty() ? std::string(" (it has no scheme)") : " (its scheme is \"" + scheme + "\")"));
    return false;
  }
  try {
    m_opener->open(address);
    return true;
  } catch (const std::exception& e) {
    m_runtime.log().error(std::string("Cannot open the web page in the browser: ") + e.what());
    return false;
  }
}

}  // namespace services
