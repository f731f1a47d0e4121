#pragma once

// The bytes of skill folders a planning run holds in memory at once, across its threads: folders read ahead of
// their turn and folders waiting for their copies to be written. A skill reads its folder into memory only
// while its share can grow within the run's capacity; past it, the skill is streamed from the disk instead
// (read again where it is stored and copied), so the run's peak depends on the capacity, never on how large
// the skills are or how many are read at once. Nothing waits for room: a refusal is answered at once.

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace lumarc {

class CollectedBytes {
 public:
  explicit CollectedBytes(std::int64_t capacity) : capacity_(capacity) {}
  CollectedBytes(const CollectedBytes&) = delete;
  CollectedBytes& operator=(const CollectedBytes&) = delete;

  std::int64_t held() const {
    const std::lock_guard lock(mutex_);
    return held_;
  }

  // One skill's part of the capacity; what it took goes back when the share goes.
  class Share {
   public:
    Share() = default;
    explicit Share(std::shared_ptr<CollectedBytes> owner) : owner_(std::move(owner)) {}
    Share(Share&& other) noexcept : owner_(std::move(other.owner_)), bytes_(std::exchange(other.bytes_, 0)) {}
    Share& operator=(Share&& other) noexcept {
      if (this != &other) {
        release();
        owner_ = std::move(other.owner_);
        bytes_ = std::exchange(other.bytes_, 0);
      }
      return *this;
    }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    ~Share() { release(); }

    // Takes `bytes` more; false, taking nothing, when the run would then hold more than its capacity.
    bool take(std::int64_t bytes) {
      if (!owner_) return false;
      const std::lock_guard lock(owner_->mutex_);
      if (owner_->held_ + bytes > owner_->capacity_) return false;
      owner_->held_ += bytes;
      bytes_ += bytes;
      return true;
    }
    std::int64_t bytes() const noexcept { return bytes_; }

   private:
    void release() noexcept {
      if (!owner_ || bytes_ == 0) return;
      const std::lock_guard lock(owner_->mutex_);
      owner_->held_ -= bytes_;
      bytes_ = 0;
    }

    std::shared_ptr<CollectedBytes> owner_;
    std::int64_t bytes_ = 0;
  };

 private:
  mutable std::mutex mutex_;
  std::int64_t capacity_;
  std::int64_t held_ = 0;
};

}  // namespace lumarc
