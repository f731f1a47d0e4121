#include "LumarcCore/Support/WorkerPool.hpp"

#include <atomic>
#include <thread>

namespace lumarc {

WorkerPool::WorkerPool() : WorkerPool(std::thread::hardware_concurrency()) {}

WorkerPool::WorkerPool(std::size_t threads) : threads_(std::clamp<std::size_t>(threads, 1, maxThreads)) {}

// Hands out the indices in turn and keeps each piece's failure; shared by the caller and the helpers.
struct WorkerPool::Started::Work {
  Work(std::size_t count, std::function<void(std::size_t)> task)
      : count(count), task(std::move(task)), failures(count) {}

  // catch (...) on purpose: whatever a task throws (a simulated crash included) reaches the caller unchanged.
  void run() {
    for (std::size_t index = next++; index < count; index = next++) {
      try {
        task(index);
      } catch (...) {
        failures[index] = std::current_exception();
      }
    }
  }

  void rethrowFirstFailure() const {
    for (const std::exception_ptr& failure : failures) {
      if (failure) std::rethrow_exception(failure);
    }
  }

  const std::size_t count;
  const std::function<void(std::size_t)> task;
  std::vector<std::exception_ptr> failures;
  std::atomic<std::size_t> next{0};
};

WorkerPool::Started::Started(std::unique_ptr<Work> work, std::size_t helpers) : work_(std::move(work)) {
  helpers_.reserve(helpers);
  for (std::size_t helper = 0; helper < helpers; ++helper) helpers_.emplace_back([work = work_.get()] { work->run(); });
}

WorkerPool::Started::Started(Started&&) noexcept = default;

WorkerPool::Started::~Started() {
  if (work_) work_->next = work_->count;  // the jthreads join as they are destroyed
}

void WorkerPool::Started::join() {
  work_->run();
  helpers_.clear();  // joined here
  work_->rethrowFirstFailure();
}

WorkerPool::Started WorkerPool::start(std::size_t count, std::function<void(std::size_t)> task) const {
  const std::size_t helpers = std::min(threads_, count) - (count == 0 ? 0 : 1);
  return Started(std::make_unique<Started::Work>(count, std::move(task)), helpers);
}

void WorkerPool::forEach(std::size_t count, const std::function<void(std::size_t)>& task) const {
  start(count, task).join();
}

}  // namespace lumarc
