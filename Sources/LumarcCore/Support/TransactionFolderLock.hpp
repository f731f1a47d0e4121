#pragma once

// An exclusive advisory lock (flock(2)) on a file transaction's operation folder, held by whoever is applying
// or rolling back that transaction. Recovery and requested rollbacks only try it: when another holder (another
// process, or another descriptor of this one) has it, the transaction is live and must be left alone. The
// kernel drops the lock when the holder dies, so a transaction whose process was killed can be recovered at
// once. The descriptor is close-on-exec.
//
// Opening the folder changes nothing on disk; it is not a mutating file operation. Throws PlatformError when the
// folder cannot be opened (missing, not a folder, a symbolic link) or flock fails for a reason other than
// "held elsewhere".

#include <optional>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc {

class TransactionFolderLock {
 public:
  // std::nullopt when another holder has the lock.
  static std::optional<TransactionFolderLock> tryAcquire(const Path& operationFolder);

  TransactionFolderLock(TransactionFolderLock&&) noexcept = default;
  TransactionFolderLock& operator=(TransactionFolderLock&&) noexcept = default;
  TransactionFolderLock(const TransactionFolderLock&) = delete;
  TransactionFolderLock& operator=(const TransactionFolderLock&) = delete;
  ~TransactionFolderLock() = default;

 private:
  explicit TransactionFolderLock(UniqueFd descriptor) : descriptor_(std::move(descriptor)) {}
  UniqueFd descriptor_;
};

}  // namespace lumarc
