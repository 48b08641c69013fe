/*
 * Registers the module "services" with the type registry, tying its components, and the methods
 * listed for them, to string names.
 */
#include "services/Registration.h"

#include "platform/engine/Types.h"
#include "services/FollowToWebsite.h"
#include "services/InitializeTether.h"
#include "services/customAnalitycs.h"

namespace wreckroom {

void registerServicesComponents() {
  engine::types().registerModule("services", [](engine::TypeRegistry& t) {
    // levelFinished is not in this list, so the registry gets no name for it.
    t.component<customAnalitycs>("customAnalitycs")
        .method("levelStarted", &customAnalitycs::levelStarted)
        .method("clickedButtonName", &customAnalitycs::clickedButtonName);
    t.component<InitializeTether>("InitializeTether");
    t.component<FollowToWebsite>("FollowToWebsite").method("sendToWebpage", &FollowToWebsite::sendToWebpage);
  });
}

}  // namespace wreckroom
