#pragma once
// Starts the deep-link service client when its scene starts and writes to the log what the client
// reports about the link the app was opened with.
#include <string>

#include "platform/engine/Component.h"
#include "platform/services/DeepLink.h"

namespace wreckroom {

class InitializeTether : public engine::Component {
 public:
  // Called by the client each time it has started.
  void CallbackWithTetherUniversalObject(const services::UniversalObject& buo,
                                         const services::LinkProperties& linkProps, const std::string& error);

 protected:
  void start() override;
};

}  // namespace wreckroom
