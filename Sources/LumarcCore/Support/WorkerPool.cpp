#include "LumarcCore/Support/WorkerPool.hpp"

#include <atomic>
#include <thread>

namespace lumarc {

WorkerPool::WorkerPool() : WorkerPool(std::thread::hardware_concurrency()) {}

WorkerPool::WorkerPool(std::size_t threads) : threads_(std::clamp<std::size_t>(threads, 1, maxThreads)) {}

void WorkerPool::forEach(std::size_t count, const std::function<void(std::size_t)>& task) const {
  std::vector<std::exception_ptr> failures(count);
  std::atomic<std::size_t> next{0};
  // catch (...) on purpose: whatever a task throws (a simulated crash included) reaches the caller unchanged.
  const auto work = [&] {
    for (std::size_t index = next++; index < count; index = next++) {
      try {
        task(index);
      } catch (...) {
        failures[index] = std::current_exception();
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    const std::size_t helperCount = std::min(threads_, count) - (count == 0 ? 0 : 1);
    helpers.reserve(helperCount);
    for (std::size_t helper = 0; helper < helperCount; ++helper) helpers.emplace_back(work);
    work();
  }  // joined here
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace lumarc
