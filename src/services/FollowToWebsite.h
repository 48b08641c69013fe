#pragma once
// Opens the feedback web form in the browser when its control is pressed.
#include "platform/engine/Component.h"

namespace wreckroom {

class FollowToWebsite : public engine::Component {
 public:
  // Bound to the feedback control.
  void sendToWebpage();
};

}  // namespace wreckroom
