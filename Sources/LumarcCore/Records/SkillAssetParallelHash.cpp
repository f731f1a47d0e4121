// Hashing a skill folder's files on several threads while one thread walks it: the walk stays the single
// reader of the folder's structure (its checks and order are SkillAssetWalk's), and only the reading and
// hashing of file content, by far the larger part of the work, is spread. The walking thread hands each file,
// held open, to a line of hashing threads that live as long as the walk; a small folder never starts them.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LumarcCore/Records/SkillAssetWalk.hpp"
#include "LumarcCore/Support/Sha256.hpp"

namespace lumarc {
namespace {

// Files held open at once (each holds a descriptor until it is hashed).
constexpr std::size_t kOpenFiles = 256;
// The bytes hashed on the walking thread before the hashing threads are worth starting.
constexpr std::int64_t kBytesWorthThreads = 1 << 20;

SkillAssetDigest digestOf(SkillAssetFileReader& reader) {
  Sha256 hasher;
  const std::int64_t bytes = reader.stream([&](std::string_view chunk) { hasher.update(chunk); });
  return SkillAssetDigest{hasher.finishHex(), bytes};
}

class HashingLine {
 public:
  explicit HashingLine(const WorkerPool& pool) : threads_(pool.threads()) {}
  HashingLine(const HashingLine&) = delete;
  HashingLine& operator=(const HashingLine&) = delete;
  ~HashingLine() {
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }  // the workers are joined here, before the files they use go

  // The next file in walk order: hashed here while the folder is small, else handed to the hashing threads
  // (waiting while kOpenFiles files are open).
  void push(const std::string& relativePath, std::uint16_t mode, SkillAssetFileReader reader) {
    std::unique_lock lock(mutex_);
    Entry& entry = entries_.emplace_back(Entry{relativePath, mode, std::move(reader), {}, {}});
    if (workers_.empty() && (threads_ == 1 || inlineBytes_ + entry.reader->size() < kBytesWorthThreads)) {
      inlineBytes_ += entry.reader->size();
      lock.unlock();
      hash(entry);
      return;
    }
    room_.wait(lock, [&] { return open_ < kOpenFiles; });
    ++open_;
    waiting_.push_back(&entry);
    if (workers_.empty()) {
      for (std::size_t worker = 0; worker < threads_; ++worker) workers_.emplace_back([this] { work(); });
    }
    ready_.notify_one();
  }

  // Waits for every file, then hands each to `record` in walk order; the failure of the first file that
  // failed is thrown instead.
  template <class Record>
  void finish(const Record& record) {
    {
      std::unique_lock lock(mutex_);
      done_.wait(lock, [&] { return waiting_.empty() && open_ == 0; });
    }
    for (const Entry& entry : entries_) {
      if (entry.error) std::rethrow_exception(entry.error);
    }
    for (const Entry& entry : entries_) record(entry.relativePath, entry.mode, *entry.digest);
  }

 private:
  struct Entry {
    std::string relativePath;
    std::uint16_t mode = 0;
    std::optional<SkillAssetFileReader> reader;
    std::optional<SkillAssetDigest> digest;
    std::exception_ptr error;
  };

  static void hash(Entry& entry) {
    try {
      entry.digest = digestOf(*entry.reader);
    } catch (...) {  // whatever it was, it is the error of this file, thrown in its turn
      entry.error = std::current_exception();
    }
    entry.reader.reset();  // the descriptor is closed at once
  }

  void work() {
    for (;;) {
      Entry* entry = nullptr;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !waiting_.empty() || closed_; });
        if (waiting_.empty()) return;
        entry = waiting_.front();
        waiting_.pop_front();
      }
      hash(*entry);
      {
        const std::lock_guard lock(mutex_);
        --open_;
      }
      room_.notify_one();
      done_.notify_all();
    }
  }

  std::size_t threads_;
  std::mutex mutex_;
  std::condition_variable ready_;  // a file waits, or the line closes
  std::condition_variable room_;   // a file was hashed: one more may be opened
  std::condition_variable done_;
  std::deque<Entry> entries_;  // walk order; a deque keeps each entry where it is while more are added
  std::deque<Entry*> waiting_;
  std::size_t open_ = 0;
  std::int64_t inlineBytes_ = 0;
  bool closed_ = false;
  std::vector<std::jthread> workers_;  // last: joined first, while everything they use is still there
};

}  // namespace

void hashSkillFolderInParallel(
    const SkillAssetRoot& root, const SkillAssetWalkLimits& limits, const WorkerPool& pool,
    const std::function<void(const std::string& relativePath, std::uint16_t mode, const SkillAssetDigest& digest)>&
        record) {
  HashingLine line(pool);
  try {
    walkSkillFolder(root, {{}, [&](const SkillAssetWalkFile& file) {
                             line.push(file.relativePath, file.mode, file.takeReader());
                           }},
                    limits);
  } catch (...) {
    // The files the walk handed on before its fault come first: a read failure among them is the error.
    line.finish(record);
    throw;
  }
  line.finish(record);
}

}  // namespace lumarc
