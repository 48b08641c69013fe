/*
 * Asks the WebPages system for the configured feedback address and opens it, or logs a warning and
 * opens nothing when it is empty.
 */
#include "services/FollowToWebsite.h"

#include "platform/engine/Runtime.h"
#include "platform/services/WebPages.h"

namespace wreckroom {

void FollowToWebsite::sendToWebpage() {
  auto& pages = runtime().system<services::WebPages>();
  if (pages.feedbackAddress().empty()) {
    log().warning("No feedback address is configured (WRECKROOM_FEEDBACK_URL or --feedback-url); nothing is opened");
    return;
  }
  pages.openAddress(pages.feedbackAddress());
}

}  // namespace wreckroom
