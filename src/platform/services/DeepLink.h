#pragma once
// The deep-link service client, installed by the app with the link the app was opened with
// (`wreckroom --open-url URL`; wreckroom::installSystems). The link is read when the client is
// started; what it says reaches the callback on the main thread in a later step, as a phone's
// service would report it:
//   universal object  {"canonicalUrl": the link without its query and fragment}
//   link properties   {"controlParams": {name: value, ...}}, every query parameter of the link,
//                     decoded, in the link's order (a name given twice keeps its last value)
// Without a link both are empty; a link that cannot be read gives an error instead.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Runtime.h"

namespace services {

struct UniversalObject {
  std::string canonicalUrl;
  std::string toJson() const;
};

struct LinkProperties {
  std::vector<std::pair<std::string, std::string>> controlParams;
  std::string toJson() const;
};

// What the client reports: the error is empty when there is none.
using DeepLinkCallback =
    std::function<void(const UniversalObject& buo, const LinkProperties& linkProps, const std::string& error)>;

class DeepLinkClient : public engine::System {
 public:
  // `openedLink`: the link the app was opened with; empty when it was started normally.
  DeepLinkClient(engine::Runtime& runtime, std::string openedLink = {})
      : m_runtime(runtime), m_openedLink(std::move(openedLink)) {}

  // Starts the client; `callback` gets what it read in a later step.
  void initSession(DeepLinkCallback callback);

  // Reports the starts on the main thread.
  void inputEvents() override;

 private:
  struct Start {
    DeepLinkCallback callback;
    std::int64_t askedInFrame;
  };
  engine::Runtime& m_runtime;
  const std::string m_openedLink;
  std::vector<Start> m_starting;
};

// Reads a link: its universal object and properties, or the reason it cannot be read.
struct ReadLink {
  UniversalObject buo;
  LinkProperties linkProps;
  std::string error;
};
ReadLink readLink(const std::string& link);

}  // namespace services
