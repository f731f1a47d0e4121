#pragma once

// Advisory locks on files in the data root (flock(2), exclusive).
//
// `DataRootLock` serialises the operations that change the data root: apply, rollback, start-up recovery and
// every read-modify-write of a shared JSON store. It locks "<dataRoot>/.lock". The constructor blocks until
// the lock is held; `tryAcquire` returns std::nullopt at once when someone else holds it.
//
// `SingleInstanceLock` is the application's own lock ("<dataRoot>/.instance.lock"): it never waits, so a
// second instance learns at once that the first one is running.
//
// Both create the data root (mode 0700, and any missing parent the same way) and the lock file (mode 0600)
// when missing. The lock belongs to the open file description, so two holders in one process exclude each
// other as two processes do; it is released when the object dies, and by the kernel when the process does.
// The descriptor is close-on-exec: spawned programs never inherit a lock.
//
// Throws PlatformError when the data root or the lock file cannot be created or opened (a lock file that is a
// symbolic link is refused with ELOOP), or when flock fails for another reason than "held elsewhere".

#include <optional>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc {

class DataRootLock {
 public:
  static constexpr const char* lockFileName = ".lock";

  explicit DataRootLock(const Path& dataRoot);
  static std::optional<DataRootLock> tryAcquire(const Path& dataRoot);

  DataRootLock(DataRootLock&&) noexcept = default;
  DataRootLock& operator=(DataRootLock&&) noexcept = default;
  DataRootLock(const DataRootLock&) = delete;
  DataRootLock& operator=(const DataRootLock&) = delete;
  ~DataRootLock() = default;

  const Path& lockFilePath() const noexcept { return lockFilePath_; }

 private:
  DataRootLock(UniqueFd descriptor, Path lockFilePath)
      : descriptor_(std::move(descriptor)), lockFilePath_(std::move(lockFilePath)) {}

  UniqueFd descriptor_;
  Path lockFilePath_;
};

class SingleInstanceLock {
 public:
  static constexpr const char* lockFileName = ".instance.lock";

  // std::nullopt when another instance holds the lock.
  static std::optional<SingleInstanceLock> tryAcquire(const Path& dataRoot);

  SingleInstanceLock(SingleInstanceLock&&) noexcept = default;
  SingleInstanceLock& operator=(SingleInstanceLock&&) noexcept = default;
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
  ~SingleInstanceLock() = default;

  const Path& lockFilePath() const noexcept { return lockFilePath_; }

 private:
  SingleInstanceLock(UniqueFd descriptor, Path lockFilePath)
      : descriptor_(std::move(descriptor)), lockFilePath_(std::move(lockFilePath)) {}

  UniqueFd descriptor_;
  Path lockFilePath_;
};

}  // namespace lumarc
