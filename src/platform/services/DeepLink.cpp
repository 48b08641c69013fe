/*
 * Turns the link the app was opened with into a base address and a list of decoded query
 * parameters, and hands both to callbacks. initSession only queues a callback with the current
 * frame number. inputEvents later picks out the queued starts, runs readLink on the stored link
 * for each and passes on the result or the error text. The toJson methods give the same data as
 * JSON text.
 */
#include "platform/services/DeepLink.h"

#include <curl/curl.h>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace services {

namespace {

std::string jsonText(const nlohmann::ordered_json& j) {
  // Percent decoding can yield any byte, and dump throws by default on text that is not valid
  // UTF-8; with replace, bad bytes become the replacement character.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: "+" is a blank, "%XX" a byte; a "%" without two hex digits stays as it is.
std::string decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, the letter A. The two digits are then skipped, so decoded
      // text is never decoded again: "%2541" ends as "%41".
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A repeated name keeps its first position and takes the newest value: a=1&b=2&a=3 gives a=3, b=2.
// The linear search is what keeps the link's order.
void setParameter(LinkProperties& props, std::string name, std::string value) {
  auto& params = props.controlParams;
  const auto same = std::find_if(params.begin(), params.end(), [&](const auto& p) { return p.first == name; });
  if (same != params.end())
    same->second = std::move(value);
  else
    params.emplace_back(std::move(name), std::move(value));
}

}  // namespace

std::string UniversalObject::toJson() const { return jsonText({{"canonicalUrl", canonicalUrl}}); }

std::string LinkProperties::toJson() const {
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  for (const auto& [name, value] : controlParams) params[name] = value;
  return jsonText({{"controlParams", std::move(params)}});
}

ReadLink readLink(const std::string& link) {
  ReadLink read;
  if (link.empty()) return read;
  CURLU* url = curl_url();
  // libcurl only judges whether the link is readable; the parts are cut from the original text
  // below. The flag admits app schemes that libcurl does not know.
  const CURLUcode rc =
      url ? curl_url_set(url, CURLUPART_URL, link.c_str(), CURLU_NON_SUPPORT_SCHEME) : CURLUE_OUT_OF_MEMORY;
  curl_url_cleanup(url);
  if (rc != CURLUE_OK) {
    read.error = std::string("the link the app was opened with cannot be read: ") + curl_url_strerror(rc);
    return read;
  }
  const std::size_t fragment = std::min(link.find('#'), link.size());
  // A "?" after the "#" belongs to the fragment, so the query position is capped there; equal
  // positions mean there is no query.
  const std::size_t query = std::min(link.find('?'), fragment);
  read.buo.canonicalUrl = link.substr(0, query);
  if (query == fragment) return read;
  const std::string_view parameters = std::string_view(link).substr(query + 1, fragment - query - 1);
  std::size_t start = 0;
  while (start <= parameters.size()) {
    const std::size_t end = std::min(parameters.find('&', start), parameters.size());
    const std::string_view pair = parameters.substr(start, end - start);
    if (!pair.empty()) {
      const std::size_t equals = std::min(pair.find('='), pair.size());
      const std::string_view value = equals < pair.size() ? pair.substr(equals + 1) : std::string_view();
      setParameter(read.linkProps, decoded(pair.substr(0, equals)), decoded(value));
    }
    // Stepping past the "&" puts start beyond the size after the last pair, which ends the loop. A
    // trailing "&" gives one empty pair, which is skipped.
    start = end + 1;
  }
  return read;
}

void DeepLinkClient::initSession(DeepLinkCallback callback) {
  m_starting.push_back({std::move(callback), m_runtime.time().frameCount()});
}

void DeepLinkClient::inputEvents() {
  const std::int64_t frame = m_runtime.time().frameCount();
  std::vector<Start> due;
  std::erase_if(m_starting, [&](Start& s) {
    // A start asked for in frame 7 is reported in frame 8 at the earliest, never within the frame
    // that asked.
    if (s.askedInFrame >= frame) return false;
    due.push_back(std::move(s));
    return true;
  });
  // The due starts have already left m_starting, so a callback may call initSession again without
  // disturbing this loop.
  for (Start& start : due) {
    const ReadLink read = readLink(m_openedLink);
    m_runtime.guarded("deep-link callback", [&] { start.callback(read.buo, read.linkProps, read.error); });
  }
}

}  // namespace services
