/*
 * Opens the operation folder and takes a non-blocking lock on that descriptor, retrying either
 * call when a signal interrupts it. The descriptor then moves into the returned object, which
 * holds the lock for as long as it stays open.
 */
#include "LumarcCore/Support/TransactionFolderLock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace lumarc {

std::optional<TransactionFolderLock> TransactionFolderLock::tryAcquire(const Path& operationFolder) {
  UniqueFd descriptor;
  do {
    descriptor.reset(::open(operationFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  } while (!descriptor && errno == EINTR);
  if (!descriptor) throw PlatformError("lock operation", operationFolder, errno);
  int result = 0;
  do {
    result = ::flock(descriptor.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    if (errno == EWOULDBLOCK) return std::nullopt;
    throw PlatformError("lock operation", operationFolder, errno);
  }
  return TransactionFolderLock(std::move(descriptor));
}

}  // namespace lumarc
