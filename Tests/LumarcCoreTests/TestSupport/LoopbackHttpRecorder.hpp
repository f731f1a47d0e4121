#pragma once

// A tiny HTTP endpoint on 127.0.0.1 for tests that must see what a program sends: it accepts connections on a
// port of its own, keeps the head of every request (request line and headers) and its body and answers each with
// "401 Unauthorized" and an empty body. It runs on one thread of its own from construction to destruction;
// nothing it does waits without a bound.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumarc::testing {

class LoopbackHttpRecorder {
 public:
  LoopbackHttpRecorder();  // throws std::runtime_error when no socket can be bound
  ~LoopbackHttpRecorder();
  LoopbackHttpRecorder(const LoopbackHttpRecorder&) = delete;
  LoopbackHttpRecorder& operator=(const LoopbackHttpRecorder&) = delete;

  int port() const noexcept { return port_; }
  // "http://127.0.0.1:<port><path>"
  std::string url(const std::string& path) const;
  // The heads of the requests received so far, in order.
  std::vector<std::string> requests() const;
  // Their bodies, in the same order.
  std::vector<std::string> bodies() const;
  // Waits at most `limit` for a first request; whether one came.
  bool waitForRequest(std::chrono::milliseconds limit) const;

 private:
  void serve();

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<std::string> bodies_;
  std::thread thread_;
};

}  // namespace lumarc::testing
