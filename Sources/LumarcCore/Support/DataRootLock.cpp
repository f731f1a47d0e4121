#include "LumarcCore/Support/DataRootLock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace lumarc {

namespace {

UniqueFd openLockFile(const Path& lockFile) {
  for (;;) {
    UniqueFd fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd) return fd;
    if (errno != EINTR) throw PlatformError("lock", lockFile, errno);
  }
}

// Returns the locked descriptor, or an empty one when `wait` is false and the lock is held elsewhere.
UniqueFd lock(const Path& dataRoot, const char* fileName, bool wait) {
  // Folders it creates are private (0700); folders already present keep their modes.
  FileManager().createDirectories(dataRoot, 0700);
  const Path lockFile = dataRoot / fileName;
  UniqueFd fd = openLockFile(lockFile);
  for (;;) {
    if (::flock(fd.get(), LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return fd;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK && !wait) return UniqueFd();
    throw PlatformError("lock", lockFile, errno);
  }
}

}  // namespace

DataRootLock::DataRootLock(const Path& dataRoot)
    : descriptor_(lock(dataRoot, lockFileName, true)), lockFilePath_(dataRoot / lockFileName) {}

std::optional<DataRootLock> DataRootLock::tryAcquire(const Path& dataRoot) {
  UniqueFd fd = lock(dataRoot, lockFileName, false);
  if (!fd) return std::nullopt;
  return DataRootLock(std::move(fd), dataRoot / lockFileName);
}

std::optional<SingleInstanceLock> SingleInstanceLock::tryAcquire(const Path& dataRoot) {
  UniqueFd fd = lock(dataRoot, lockFileName, false);
  if (!fd) return std::nullopt;
  return SingleInstanceLock(std::move(fd), dataRoot / lockFileName);
}

}  // namespace lumarc
