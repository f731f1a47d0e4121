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
// Both create the data root when missing (DataRootFolders.hpp: mode 0700, missing parents the same way) and
// the lock file (mode 0600). The lock belongs to the open file description, so two holders in one process
// exclude each other as two processes do; it is released when the object dies, and by the kernel when the
// process does. The descriptor is close-on-exec: spawned programs never inherit a lock.
//
// A held lock is the token of the "…(…, const DataRootLock& held)" overloads (the file-transaction executor's
// apply, rollback and recovery): a caller that holds the lock passes it, and the overload takes no lock of
// its own. Two rules keep a wrong call from deadlocking or running unguarded:
//   - A thread that holds a DataRootLock must not block on the same lock again (it would wait for itself
//     forever): the blocking constructor, and so every overload and store that takes the lock itself, refuses
//     while a DataRootLock of the same lock file lives in the calling thread — an assertion in debug builds,
//     DataRootLockError::alreadyHeld in release builds. Call the held overload instead. A lock belongs to the
//     thread that acquired it; it may be moved, but not to another thread.
//   - The lock passed to a held overload must be the one of the data root the callee works on
//     (`requireGuarding`): the same assertion, or DataRootLockError::otherDataRoot.
// `tryAcquire` never blocks, so it is not refused: while this thread holds the lock it returns std::nullopt.
//
// Throws PlatformError when the data root or the lock file cannot be created or opened (a lock file that is a
// symbolic link is refused with ELOOP), or when flock fails for another reason than "held elsewhere".

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/LumarcCodedError.hpp"
#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc {

// A misuse of the data-root lock that would otherwise deadlock or change the data root unguarded.
class DataRootLockError : public LumarcCodedError {
 public:
  enum class Case { alreadyHeld, otherDataRoot };

  static DataRootLockError alreadyHeld(const Path& lockFile);    // "DATA_ROOT_LOCK_HELD"
  static DataRootLockError otherDataRoot(const Path& dataRoot);  // "DATA_ROOT_LOCK_MISMATCH"

  Case kind() const noexcept { return kind_; }

 private:
  DataRootLockError(Case kind, std::string code, std::string message);
  Case kind_;
};

class DataRootLock {
 public:
  static constexpr const char* lockFileName = ".lock";

  explicit DataRootLock(const Path& dataRoot);
  static std::optional<DataRootLock> tryAcquire(const Path& dataRoot);

  DataRootLock(DataRootLock&& other) noexcept;
  DataRootLock& operator=(DataRootLock&& other) noexcept;
  DataRootLock(const DataRootLock&) = delete;
  DataRootLock& operator=(const DataRootLock&) = delete;
  ~DataRootLock();

  const Path& lockFilePath() const noexcept { return lockFilePath_; }
  // Whether this is the lock of `dataRoot` (the same lock file, however the path is spelled).
  bool guards(const Path& dataRoot) const;
  // Refuses (assertion in debug builds, DataRootLockError::otherDataRoot in release builds) unless guards().
  void requireGuarding(const Path& dataRoot) const;

 private:
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
  };

  static std::vector<Identity>& locksOfThisThread();
  static Identity identityOf(int fd, const Path& lockFile);

  DataRootLock(UniqueFd descriptor, Path lockFilePath, Identity identity);
  void release() noexcept;

  UniqueFd descriptor_;
  Path lockFilePath_;
  Identity identity_;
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
