/*
 * Records HTTP requests on a background thread while the test's own thread looks at copies of
 * them. The constructor listens before it starts the thread, so a client can connect as soon as
 * the object exists. The thread takes one connection at a time: readRequest splits the bytes into
 * head and body, and serve stores both under mutex_ before it answers, so a client that has its
 * answer finds its request recorded.
 */
#include "LumarcCoreTests/TestSupport/LoopbackHttpRecorder.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace lumarc::testing {

namespace {

// How long one poll waits before the thread looks whether it is to stop, and the most a request head may
// take.
constexpr int kPollMilliseconds = 50;
constexpr auto kReadLimit = std::chrono::seconds(5);
// Reading stops once this much has come without a blank line; all of it then counts as head and
// the body is empty.
constexpr std::size_t kHeadLimit = 64 * 1024;
// Caps how much of a claimed Content-Length is waited for, not what is kept of bytes already
// received.
constexpr std::size_t kBodyLimit = 16 * 1024 * 1024;

// Owns one descriptor and closes it at the end of the scope, so every early continue in serve
// drops its connection. Copying is barred because two owners would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

// The Content-Length the head names (any case), 0 without one.
std::size_t contentLength(const std::string& head) {
  std::string lower = head;
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  // The leading line break ties the match to the start of a header line, so "X-Content-Length:" is
  // not taken for it. Lowering keeps the length, so the position also holds in head; 17 is the
  // length of the search text.
  const std::size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return static_cast<std::size_t>(std::strtoull(head.c_str() + at + 17, nullptr, 10));
}

// The request's head and body: read until the blank line that ends the head and then the body its
// Content-Length names, the connection's end or the time limit.
std::pair<std::string, std::string> readRequest(int connection) {
  std::string bytes;
  const auto deadline = std::chrono::steady_clock::now() + kReadLimit;
  char buffer[4096];
  const auto complete = [&] {
    const std::size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos) return bytes.size() >= kHeadLimit;
    // A 100-byte head naming 5 body bytes is complete at 109.
    return bytes.size() >= end + 4 + std::min(contentLength(bytes.substr(0, end)), kBodyLimit);
  };
  while (!complete() && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{connection, POLLIN, 0};
    if (::poll(&ready, 1, kPollMilliseconds) <= 0) continue;
    const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
    if (count <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  const std::size_t end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) return {bytes, {}};
  return {bytes.substr(0, end), bytes.substr(end + 4)};
}

}  // namespace

LoopbackHttpRecorder::LoopbackHttpRecorder() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("no socket for the loopback recorder");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  // Port 0 lets the system pick a free port, which getsockname reads back. A throwing constructor
  // runs no destructor, so the listener is closed here by hand.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener_);
    throw std::runtime_error("the loopback recorder cannot listen");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LoopbackHttpRecorder::~LoopbackHttpRecorder() {
  // The thread sees the flag after its current poll or request. The listener is closed only after
  // the join, because the thread still polls it until then.
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

std::string LoopbackHttpRecorder::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LoopbackHttpRecorder::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> LoopbackHttpRecorder::bodies() const {
  const std::lock_guard lock(mutex_);
  return bodies_;
}

bool LoopbackHttpRecorder::waitForRequest(std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!requests().empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
  }
  return !requests().empty();
}

void LoopbackHttpRecorder::serve() {
  while (!stopping_) {
    pollfd ready{listener_, POLLIN, 0};
    if (::poll(&ready, 1, kPollMilliseconds) <= 0) continue;
    const Descriptor connection(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC));
    if (connection.get() < 0) continue;
    auto [head, body] = readRequest(connection.get());
    if (head.empty()) continue;
    {
      // One lock covers both appends, so an index names the same request in both lists.
      const std::lock_guard lock(mutex_);
      requests_.push_back(std::move(head));
      bodies_.push_back(std::move(body));
    }
    static constexpr char kAnswer[] =
        "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    [[maybe_unused]] const ssize_t sent = ::send(connection.get(), kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
  }
}

}  // namespace lumarc::testing
