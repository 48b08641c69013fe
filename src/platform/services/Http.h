#pragma once
// Plain HTTP requests for the service clients, on libcurl. One client serves one thread; only
// interrupt() may be called from another.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace services {

struct HttpResponse {
  bool answered = false;  // an HTTP answer arrived, whatever its status
  long status = 0;        // when answered
  std::string failure;    // when not: why, in libcurl's words (never the full address)
  bool accepted() const { return answered && status >= 200 && status < 300; }
};

class HttpClient {
 public:
  // Asked while a request waits; true ends the request at once (unanswered, "interrupted").
  using StopCheck = std::function<bool()>;

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  HttpResponse get(const std::string& address, std::chrono::milliseconds timeout, const StopCheck& stop);
  HttpResponse post(const std::string& address, std::string_view contentType, std::string_view body,
                    std::chrono::milliseconds timeout, const StopCheck& stop);

  // From any thread: makes a waiting request ask its StopCheck now.
  void interrupt();

 private:
  struct Handles;
  HttpResponse perform(void* easy, const char* errors, const StopCheck& stop);
  std::unique_ptr<Handles> m_handles;
};

// True for an http or https address with a host: the only addresses the game opens or sends to.
bool isWebAddress(std::string_view address);

// What may be shown of an address that can carry a token: "scheme://host[:port]/path", without
// user, password, query or fragment. "(an unreadable address)" when it cannot be read.
std::string publicPartOf(std::string_view address);

// The scheme of an address ("file", "javascript"), lower case; empty when it has none.
std::string schemeOf(std::string_view address);

}  // namespace services
