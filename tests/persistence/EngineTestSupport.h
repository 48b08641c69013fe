#pragma once
// A runtime over the shipped assets with a scratch persistent data folder.
#include <memory>

#include "SaveTestSupport.h"
#include "persistence/Registration.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

inline std::unique_ptr<engine::Runtime> makeRuntime(const std::filesystem::path& dataDir) {
  ui::registerComponents();
  persistence::registerComponents();
  return std::make_unique<engine::Runtime>(
      engine::RuntimeOptions{.assetsDir = WRECKROOM_TEST_ASSETS_DIR, .persistentDataDir = dataDir});
}
