#include "LumarcCore/Support/DataRootLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

namespace lumarc {

namespace {

// mkdir -p with 0700 for every folder it creates; folders already present keep their modes.
void createDataRoot(const Path& dataRoot) {
  const Path full = FileManager::standardize(dataRoot);
  Path current("/");
  for (const Path& part : full.relative_path()) {
    current /= part;
    if (::mkdir(current.c_str(), 0700) == 0) continue;
    const int error = errno;
    struct stat st {};
    if (error == EEXIST && ::stat(current.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) throw PlatformError("lock", current, ENOTDIR);
      continue;
    }
    throw PlatformError("lock", current, error);
  }
}

UniqueFd openLockFile(const Path& lockFile) {
  for (;;) {
    UniqueFd fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd) return fd;
    if (errno != EINTR) throw PlatformError("lock", lockFile, errno);
  }
}

// Returns the locked descriptor, or an empty one when `wait` is false and the lock is held elsewhere.
UniqueFd lock(const Path& dataRoot, const char* fileName, bool wait) {
  createDataRoot(dataRoot);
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
