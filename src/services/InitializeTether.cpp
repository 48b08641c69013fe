/*
 * Hands the deep-link client a callback at start and logs what comes back: the error if there is
 * one, a fixed line for a link without control parameters, or else the link's data as JSON.
 */
#include "services/InitializeTether.h"

#include "platform/engine/Runtime.h"

namespace wreckroom {

void InitializeTether::start() {
  log().write("Trying to init Tether");
  // The callback keeps a Ref and tests it before the call, because the client may report after
  // this component is gone.
  runtime().system<services::DeepLinkClient>().initSession(
      [self = engine::Ref<InitializeTether>(this)](
          const services::UniversalObject& buo, const services::LinkProperties& linkProps, const std::string& error) {
        if (self) self->CallbackWithTetherUniversalObject(buo, linkProps, error);
      });
}

void InitializeTether::CallbackWithTetherUniversalObject(const services::UniversalObject& buo,
                                                         const services::LinkProperties& linkProps,
                                                         const std::string& error) {
  if (!error.empty()) {
    log().error("Error : " + error);
    return;
  }
  if (linkProps.controlParams.empty()) {
    log().write("Nothing ever happens");
    return;
  }
  log().write("Deeplink params : " + buo.toJson() + linkProps.toJson());
}

}  // namespace wreckroom
