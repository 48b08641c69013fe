#pragma once
// A tiny HTTP server on 127.0.0.1 for the upload tests: one thread, one connection at a time, a
// real socket. It records every request it read and answers as its mode says.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class TestHttpServer {
 public:
  enum class Mode {
    Accept,              // 200
    Error,               // 500
    CloseWithoutAnswer,  // reads the request, then closes the connection
    Stall,               // reads the request and holds the connection open, answering nothing
  };
  struct Request {
    std::string method;
    std::string target;
    std::string contentType;
    std::string body;
    int status = 0;  // what it was answered (0: nothing)
  };

  // Port 0: any free port.
  explicit TestHttpServer(Mode mode = Mode::Accept, int port = 0);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return m_port; }
  std::string address(const std::string& target = "/collect") const;

  // Also releases a held connection, which is then answered as the new mode says.
  void setMode(Mode mode);

  std::vector<Request> requests() const;
  // The body lines of the POSTs answered 200, in arrival order.
  std::vector<std::string> acceptedLines() const;
  // Connections held open by Stall right now.
  int held() const;

 private:
  void run();
  void serve(int connection);
  bool readRequest(int connection, Request& request);
  void wake();

  int m_listener = -1;
  int m_wakePipe[2] = {-1, -1};
  int m_port = 0;

  mutable std::mutex m_mutex;
  Mode m_mode;
  bool m_stopping = false;
  int m_held = 0;
  std::vector<Request> m_requests;

  std::thread m_thread;
};

}  // namespace testsupport
