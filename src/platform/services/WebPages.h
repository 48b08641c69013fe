#pragma once
// Web pages the game links to, opened in the desktop's browser. Only http and https addresses
// are ever opened; addresses are settings and are never written to the log. Installed by the app
// with the feedback address (wreckroom::installSystems).
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Runtime.h"

namespace services {

// Hands an address to a browser. Throws std::runtime_error when it cannot.
class WebOpener {
 public:
  virtual ~WebOpener() = default;
  virtual void open(const std::string& address) = 0;
};

// Runs the desktop's opener program ("xdg-open ADDRESS") directly, without a shell, and does not
// wait for it. The program gets the game's environment less its WRECKROOM_ settings.
class DesktopOpener : public WebOpener {
 public:
  explicit DesktopOpener(std::string program = "xdg-open") : m_program(std::move(program)) {}
  ~DesktopOpener() override;
  void open(const std::string& address) override;

 private:
  void reapFinished();
  std::string m_program;
  std::vector<pid_t> m_running;
};

class WebPages : public engine::System {
 public:
  // `feedbackAddress`: the feedback web form (WRECKROOM_FEEDBACK_URL, --feedback-url); empty
  // when none is set. Addresses are opened with the desktop's opener.
  WebPages(engine::Runtime& runtime, std::string feedbackAddress = {});

  const std::string& feedbackAddress() const { return m_feedbackAddress; }

  // Another way to open addresses (tests use one that opens no browser).
  void useOpener(std::unique_ptr<WebOpener> opener) { m_opener = std::move(opener); }

  // Opens an http or https address in the browser; anything else is refused. A refusal is
  // logged as a warning, an opener that fails as an error. True when the address was handed to
  // the browser.
  bool openAddress(const std::string& address);

 private:
  engine::Runtime& m_runtime;
  const std::string m_feedbackAddress;
  std::unique_ptr<WebOpener> m_opener;
};

}  // namespace services
