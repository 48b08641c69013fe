/*
 * Runs one HTTP request at a time to its end on the calling thread, and takes addresses apart for
 * checking and display. get and post each build a fresh easy handle, add what is special to them
 * and pass it to perform, which drives it through the client's long-lived multi handle. The multi
 * handle is there so that a waiting request can be woken by interrupt and ended by its StopCheck.
 * The address functions at the end need no client.
 */
#include "platform/services/Http.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>

namespace services {

namespace {

// curl_global_init should run once, before other libcurl use; call_once also makes threads that
// arrive together wait until it has finished.
void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// The answer's body is not read by anyone.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// A request that may only speak http or https and never follows a redirect elsewhere.
Easy newRequest(const std::string& address, std::chrono::milliseconds timeout, char* errors) {
  Easy easy(curl_easy_init());
  if (!easy) return easy;
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, address.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for timeouts, which would be unsuitable in a program with
  // several threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &discard);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "wreckroom");
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errors);
  // An empty text lets perform tell whether libcurl wrote a message.
  errors[0] = '\0';
  return easy;
}

// A parsed address; none when it cannot be read.
Url parse(std::string_view address, unsigned int flags) {
  // The address functions can be called before any HttpClient exists, so the setup is asked for
  // here too.
  initialiseCurlOnce();
  Url url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(address).c_str(), flags) != CURLUE_OK) return {};
  return url;
}

std::string part(CURLU* url, CURLUPart which) {
  char* text = nullptr;
  // A part the address lacks is reported as an error code, which becomes an empty string here.
  // Text that is returned belongs to the caller and must go back through curl_free once copied.
  if (curl_url_get(url, which, &text, 0) != CURLUE_OK) return {};
  std::string out = text;
  curl_free(text);
  return out;
}

}  // namespace

struct HttpClient::Handles {
  // The comma operator makes the global setup run before the multi handle is created.
  Handles() : multi((initialiseCurlOnce(), curl_multi_init())) {}
  ~Handles() {
    if (multi) curl_multi_cleanup(multi);
  }
  CURLM* multi;
};

HttpClient::HttpClient() : m_handles(std::make_unique<Handles>()) {}

// Defined here because unique_ptr needs the complete Handles type to delete it, and the header
// only declares it.
HttpClient::~HttpClient() = default;

void HttpClient::interrupt() {
  // One of the few libcurl calls allowed from another thread during a poll. If no poll is waiting,
  // the next one returns at once, so a wake-up that comes early is not lost.
  if (m_handles->multi) curl_multi_wakeup(m_handles->multi);
}

HttpResponse HttpClient::get(const std::string& address, std::chrono::milliseconds timeout, const StopCheck& stop) {
  char errors[CURL_ERROR_SIZE];
  Easy easy = newRequest(address, timeout, errors);
  if (!easy) return {.failure = "cannot make a request"};
  curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
  return perform(easy.get(), errors, stop);
}

HttpResponse HttpClient::post(const std::string& address, std::string_view contentType, std::string_view body,
                              std::chrono::milliseconds timeout, const StopCheck& stop) {
  char errors[CURL_ERROR_SIZE];
  Easy easy = newRequest(address, timeout, errors);
  if (!easy) return {.failure = "cannot make a request"};
  const std::string typeHeader = "Content-Type: " + std::string(contentType);
  HeaderList headers(curl_slist_append(nullptr, typeHeader.c_str()));
  // The body is small: no waiting for a "100 Continue" first.
  if (headers) headers.reset(curl_slist_append(headers.release(), "Expect:"));
  if (!headers) return {.failure = "cannot make a request"};
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_POST, 1L);
  // libcurl does not copy the body, so it must stay valid until perform returns. The size is given
  // separately because a string_view need not end in a null character.
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  return perform(e, errors, stop);
}

// Alternates between letting libcurl work, collecting its finished messages and sleeping until
// there is activity or a wake-up. An answer with an error status such as 404 still counts as
// answered; `failure` is for requests that got no complete answer.
HttpResponse HttpClient::perform(void* easy, const char* errors, const StopCheck& stop) {
  CURLM* multi = m_handles->multi;
  if (!multi) return {.failure = "cannot make a request"};
  CURL* e = static_cast<CURL*>(easy);
  curl_multi_add_handle(multi, e);
  HttpResponse r;
  for (;;) {
    int running = 0;
    if (const CURLMcode mc = curl_multi_perform(multi, &running); mc != CURLM_OK) {
      r.failure = curl_multi_strerror(mc);
      break;
    }
    bool finished = false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE || message->easy_handle != e) continue;
      finished = true;
      if (message->data.result == CURLE_OK) {
        r.answered = true;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &r.status);
      } else {
        r.failure = curl_easy_strerror(message->data.result);
      }
    }
    // Completion is looked at before the stop, so an answer that has already arrived is not thrown
    // away as interrupted.
    if (finished) break;
    if (stop && stop()) {
      r.failure = "interrupted";
      break;
    }
    // The request's own timeout ends it; the poll only bounds how long a stop may wait.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  // Every way out of the loop comes through here: the handle must leave the multi handle before
  // the caller destroys it, and the multi handle is used again for the next request.
  curl_multi_remove_handle(multi, e);
  if (!r.answered && errors[0] != '\0') r.failure = errors;  // more exact than the code's text
  return r;
}

bool isWebAddress(std::string_view address) {
  // Without flags libcurl refuses an address with no scheme or an unknown one. Others it knows,
  // such as ftp, may pass here and fail the comparison below.
  const Url url = parse(address, 0);
  if (!url) return false;
  const std::string scheme = part(url.get(), CURLUPART_SCHEME);
  return (scheme == "http" || scheme == "https") && !part(url.get(), CURLUPART_HOST).empty();
}

std::string publicPartOf(std::string_view address) {
  const Url url = parse(address, CURLU_NON_SUPPORT_SCHEME);
  if (!url) return "(an unreadable address)";
  std::string out = part(url.get(), CURLUPART_SCHEME) + "://" + part(url.get(), CURLUPART_HOST);
  // The port appears only when the address names one; the default port of the scheme is not filled
  // in.
  if (const std::string port = part(url.get(), CURLUPART_PORT); !port.empty()) out += ":" + port;
  return out + part(url.get(), CURLUPART_PATH);
}

std::string schemeOf(std::string_view address) {
  const std::size_t colon = address.find(':');
  // Accepts schemes of 1 to 32 characters.
  if (colon == std::string_view::npos || colon == 0 || colon > 32) return {};
  std::string scheme;
  for (const char c : address.substr(0, colon)) {
    // The character functions are undefined for negative values, which a plain char can have for
    // non-ASCII bytes.
    const auto u = static_cast<unsigned char>(c);
    const bool allowed = std::isalpha(u) || (!scheme.empty() && (std::isdigit(u) || c == '+' || c == '-' || c == '.'));
    if (!allowed) return {};
    scheme += static_cast<char>(std::tolower(u));
  }
  return scheme;
}

}  // namespace services
