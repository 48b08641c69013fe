#pragma once
// A runtime set up as the game sets it up: every type registered and the systems installed (with
// the service settings given), with a persistent data folder of its own.
#include <filesystem>
#include <memory>

#include "app/AllComponents.h"
#include "platform/engine/Engine.h"
#include "support/TempDir.h"

namespace testsupport {

inline engine::RuntimeOptions gameOptions(std::filesystem::path assets, std::filesystem::path data) {
  wreckroom::registerAllComponents();
  return engine::RuntimeOptions{.assetsDir = std::move(assets), .persistentDataDir = std::move(data)};
}

// For tests that make their runtime themselves: registered types, installed systems.
inline std::unique_ptr<engine::Runtime> makeGameRuntime(std::filesystem::path assets, std::filesystem::path data,
                                                        const services::ServiceSettings& services = {}) {
  auto rt = std::make_unique<engine::Runtime>(gameOptions(std::move(assets), std::move(data)));
  wreckroom::installSystems(*rt, services);
  return rt;
}

// A member of a fixture: the data folder, then the runtime over `assets` that uses it.
class GameRuntime {
 public:
  explicit GameRuntime(std::filesystem::path assets, const services::ServiceSettings& services = {})
      : rt(gameOptions(std::move(assets), data.path())) {
    wreckroom::installSystems(rt, services);
  }

  TempDir data;
  engine::Runtime rt;
};

}  // namespace testsupport
