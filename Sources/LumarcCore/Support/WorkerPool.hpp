#pragma once

// A small pool of worker threads for independent pieces of work whose results must not depend on how many
// threads ran them: hashing the files of a folder, checking the steps of a batch. A WorkerPool is a value that
// says how many threads to use; each call starts them, lets them take the next index in turn, and joins them
// before it returns, so nothing outlives the call and nothing is shared between calls.
//
// Results come back in index order whatever the thread count. When pieces fail, every piece still runs to its
// end (or failure), and the failure of the lowest index is rethrown as it was thrown, so the error a caller
// sees is the one a single thread working in order would have met first. A task must not touch what another
// index's task touches.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace lumarc {

class WorkerPool {
 public:
  // At most this many threads, whatever the machine has: hashing and copying stop gaining well before.
  static constexpr std::size_t maxThreads = 8;

  // One thread per core, bounded by maxThreads.
  WorkerPool();
  // `threads` threads (at least 1, at most maxThreads); 1 runs every piece on the caller's thread.
  explicit WorkerPool(std::size_t threads);

  std::size_t threads() const noexcept { return threads_; }

  // Runs task(index) for every index in [0, count). Throws the failure of the lowest failing index.
  void forEach(std::size_t count, const std::function<void(std::size_t)>& task) const;

  // forEach begun on the pool's threads but the caller's, which is free for other work until join(); join()
  // then takes its share of what is left, waits for the rest and throws as forEach does. With one thread
  // everything runs in join(). Dropped without join() (the caller is leaving through another error), it
  // hands out no further index and waits for the pieces already running.
  class Started {
   public:
    Started(Started&&) noexcept;
    Started& operator=(Started&&) = delete;
    ~Started();
    void join();

   private:
    friend class WorkerPool;
    struct Work;
    Started(std::unique_ptr<Work> work, std::size_t helpers);
    std::unique_ptr<Work> work_;
    std::vector<std::jthread> helpers_;
  };
  // The task must outlive the returned value.
  Started start(std::size_t count, std::function<void(std::size_t)> task) const;

  // task(index) for every index in [0, count), in index order.
  template <class Task>
  auto map(std::size_t count, Task&& task) const -> std::vector<std::invoke_result_t<Task&, std::size_t>> {
    using Result = std::invoke_result_t<Task&, std::size_t>;
    std::vector<std::optional<Result>> produced(count);
    forEach(count, [&](std::size_t index) { produced[index].emplace(task(index)); });
    std::vector<Result> results;
    results.reserve(count);
    for (std::optional<Result>& result : produced) results.push_back(std::move(*result));
    return results;
  }

 private:
  std::size_t threads_;
};

}  // namespace lumarc
