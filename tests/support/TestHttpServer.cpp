/*
 * Answers HTTP requests from a background thread that takes a connection, serves it to its end and
 * closes it before accepting the next. The test thread and the server thread share the mode, the
 * stop flag, the held count and the recorded requests under one mutex. The server thread sleeps in
 * poll without a timeout, so a change made by the test is first stored under the mutex and then
 * announced by a byte in a pipe.
 */
#include "support/TestHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <stdexcept>

namespace testsupport {

namespace {

std::string lowerCase(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The value of a header in a block of header lines, "" when absent.
std::string headerValue(const std::string& headers, const std::string& name) {
  const std::string lower = lowerCase(headers);
  // The line break in front keeps a name from matching the tail of a longer one, and the colon
  // keeps it from matching a prefix. Lowering the case keeps positions, so offsets found here also
  // fit the original text.
  const std::size_t at = lower.find("\r\n" + lowerCase(name) + ":");
  if (at == std::string::npos) return {};
  // The 3 covers the CR, the LF and the colon: for "Host" found at 20 the value starts at 27.
  std::size_t start = at + name.size() + 3;
  const std::size_t end = headers.find("\r\n", start);
  while (start < end && headers[start] == ' ') ++start;
  return headers.substr(start, end - start);
}

void sendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // May take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished client into
    // an error return, where SIGPIPE would end the test process.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

TestHttpServer::TestHttpServer(Mode mode, int port) : m_mode(mode) {
  m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  where.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(m_listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || ::listen(m_listener, 16) != 0)
    throw std::runtime_error("the test server cannot listen");
  // With port 0 the system picks the port during bind, so the real number is read back for
  // address().
  socklen_t size = sizeof where;
  ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&where), &size);
  m_port = ntohs(where.sin_port);
  if (::pipe2(m_wakePipe, O_CLOEXEC) != 0) throw std::runtime_error("the test server cannot make its pipe");
  // Started last, since run() uses the listener and the pipe at once.
  m_thread = std::thread([this] { run(); });
}

TestHttpServer::~TestHttpServer() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  // Sent after the flag is set; a byte sent earlier could be drained while the flag still reads
  // false, and the join would wait forever. The descriptors are closed after the join because the
  // thread polls them.
  wake();
  m_thread.join();
  ::close(m_listener);
  ::close(m_wakePipe[0]);
  ::close(m_wakePipe[1]);
}

std::string TestHttpServer::address(const std::string& target) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + target;
}

void TestHttpServer::wake() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(m_wakePipe[1], &byte, 1);
}

void TestHttpServer::setMode(Mode mode) {
  {
    const std::lock_guard lock(m_mutex);
    m_mode = mode;
  }
  wake();
}

std::vector<TestHttpServer::Request> TestHttpServer::requests() const {
  const std::lock_guard lock(m_mutex);
  return m_requests;
}

std::vector<std::string> TestHttpServer::acceptedLines() const {
  std::vector<std::string> lines;
  for (const Request& r : requests()) {
    if (r.method != "POST" || r.status != 200) continue;
    // Counts a line once its newline is there: the body "a\nb\nc" gives "a" and "b".
    std::size_t start = 0;
    for (std::size_t end; (end = r.body.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(r.body.substr(start, end - start));
  }
  return lines;
}

int TestHttpServer::held() const {
  const std::lock_guard lock(m_mutex);
  return m_held;
}

void TestHttpServer::run() {
  const auto stopping = [this] {
    const std::lock_guard lock(m_mutex);
    return m_stopping;
  };
  // Checked before waiting too: a held request may have drained the stop's wake-up byte.
  while (!stopping()) {
    pollfd waits[2] = {{m_listener, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
    ::poll(waits, 2, -1);
    if (waits[1].revents != 0) {
      char drained[64];
      // An undrained byte would leave the pipe readable and make each later poll return at once.
      [[maybe_unused]] const ssize_t n = ::read(m_wakePipe[0], drained, sizeof drained);
    }
    if (stopping()) return;
    if (waits[0].revents == 0) continue;
    const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    serve(connection);
    ::close(connection);
  }
}

bool TestHttpServer::readRequest(int connection, Request& request) {
  std::string data;
  char chunk[4096];
  std::size_t headerEnd = std::string::npos;
  std::size_t length = 0;
  for (;;) {
    if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
      // Keeps one line break of the blank line, so the last header also ends in the one
      // headerValue looks for.
      const std::string headers = data.substr(0, headerEnd + 2);
      const std::string contentLength = headerValue(headers, "Content-Length");
      length = contentLength.empty() ? 0 : std::stoul(contentLength);
      request.contentType = headerValue(headers, "Content-Type");
      const std::size_t space = headers.find(' ');
      request.method = headers.substr(0, space);
      request.target = headers.substr(space + 1, headers.find(' ', space + 1) - space - 1);
    }
    // The 4 is the blank line's "\r\n\r\n": headers ending at 60 with a length of 10 need 74
    // bytes.
    if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + length) {
      request.body = data.substr(headerEnd + 4, length);
      return true;
    }
    const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
    // The client closed or the read failed before the request was whole; serve() then drops it
    // unrecorded.
    if (n <= 0) return false;
    data.append(chunk, static_cast<std::size_t>(n));
  }
}

void TestHttpServer::serve(int connection) {
  Request request;
  if (!readRequest(connection, request)) return;
  std::unique_lock lock(m_mutex);
  bool clientGone = false;
  if (m_mode == Mode::Stall) {
    ++m_held;
    // Held until the mode changes, the client gives up or the server stops.
    while (m_mode == Mode::Stall && !m_stopping) {
      // Released while waiting, or setMode(), held() and the destructor would block on the mutex
      // and could not end the stall.
      lock.unlock();
      pollfd waits[2] = {{connection, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
      ::poll(waits, 2, -1);
      if (waits[1].revents != 0) {
        char drained[64];
        [[maybe_unused]] const ssize_t n = ::read(m_wakePipe[0], drained, sizeof drained);
      }
      clientGone = waits[0].revents != 0;
      lock.lock();
      if (clientGone) break;
    }
    --m_held;
  }
  const Mode mode = m_stopping || clientGone ? Mode::CloseWithoutAnswer : m_mode;
  request.status = mode == Mode::Accept ? 200 : mode == Mode::Error ? 500 : 0;
  // Recorded before the answer goes out, so a client that has its answer can already find the
  // request in requests().
  m_requests.push_back(request);
  lock.unlock();
  if (request.status == 200) sendAll(connection, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  if (request.status == 500)
    sendAll(connection, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

}  // namespace testsupport
