#include "LumarcCoreTests/TestSupport/LoopbackHttpRecorder.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace lumarc::testing {

namespace {

// How long one poll waits before the thread looks whether it is to stop, and the most a request head may
// take.
constexpr int kPollMilliseconds = 50;
constexpr auto kReadLimit = std::chrono::seconds(5);
constexpr std::size_t kHeadLimit = 64 * 1024;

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

// The request's head, read until the blank line that ends it, the connection's end or the time limit.
std::string readHead(int connection) {
  std::string head;
  const auto deadline = std::chrono::steady_clock::now() + kReadLimit;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kHeadLimit &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd ready{connection, POLLIN, 0};
    if (::poll(&ready, 1, kPollMilliseconds) <= 0) continue;
    const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
    if (count <= 0) break;
    head.append(buffer, static_cast<std::size_t>(count));
  }
  return head.substr(0, head.find("\r\n\r\n"));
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
    std::string head = readHead(connection.get());
    if (head.empty()) continue;
    {
      const std::lock_guard lock(mutex_);
      requests_.push_back(std::move(head));
    }
    static constexpr char kAnswer[] =
        "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    [[maybe_unused]] const ssize_t sent = ::send(connection.get(), kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
  }
}

}  // namespace lumarc::testing
