/*
 * Takes exclusive flock locks on files inside the data root, either waiting or giving up at once.
 * Each acquisition creates the data root if needed, opens the lock file and then locks it; the
 * lock lasts as long as its descriptor stays open. A DataRootLock also enters the file's device
 * and inode in a list kept per thread, which a blocking acquisition checks before it waits and
 * release() takes out again. The same identity tells whether a held lock belongs to a given data
 * root.
 */
#include "LumarcCore/Support/DataRootLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <vector>

#include "LumarcCore/Support/DataRootFolders.hpp"

namespace lumarc {

namespace {

// A caller's mistake that the program must not survive in a debug build and must not deadlock on in a release
// build.
[[noreturn]] void refuse(const DataRootLockError& error) {
  assert(false && "misuse of DataRootLock: see DataRootLock.hpp");
  throw error;
}

UniqueFd openLockFile(const Path& lockFile) {
  for (;;) {
    // A flock belongs to the open file description, so without O_CLOEXEC a started program could
    // inherit the descriptor and keep the lock held after it is closed here. O_NOFOLLOW makes a
    // symbolic link in the lock file's place an error.
    UniqueFd fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd) return fd;
    if (errno != EINTR) throw PlatformError("lock", lockFile, errno);
  }
}

// Returns false when `wait` is false and the lock is held elsewhere.
bool lock(int fd, const Path& lockFile, bool wait) {
  for (;;) {
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return true;
    // A signal can interrupt the wait, which is no failure to lock.
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK && !wait) return false;
    throw PlatformError("lock", lockFile, errno);
  }
}

UniqueFd openInDataRoot(const Path& dataRoot, const char* fileName) {
  ensureDataRoot(FileManager(), dataRoot);
  return openLockFile(dataRoot / fileName);
}

}  // namespace

std::vector<DataRootLock::Identity>& DataRootLock::locksOfThisThread() {
  // One entry per live DataRootLock of this thread: what lets a second blocking acquisition by the same
  // thread be refused instead of waiting for itself.
  thread_local std::vector<Identity> locks;
  return locks;
}

DataRootLock::Identity DataRootLock::identityOf(int fd, const Path& lockFile) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw PlatformError("lock", lockFile, errno);
  return {st.st_dev, st.st_ino};
}

DataRootLockError::DataRootLockError(Case kind, std::string code, std::string message)
    : LumarcCodedError(std::move(code), std::move(message)), kind_(kind) {}

DataRootLockError DataRootLockError::alreadyHeld(const Path& lockFile) {
  return {Case::alreadyHeld, "DATA_ROOT_LOCK_HELD",
          "数据目录锁已由当前线程持有，不能再次等待：" + lockFile.string()};
}

DataRootLockError DataRootLockError::otherDataRoot(const Path& dataRoot) {
  return {Case::otherDataRoot, "DATA_ROOT_LOCK_MISMATCH", "持有的数据目录锁不属于：" + dataRoot.string()};
}

DataRootLock::DataRootLock(const Path& dataRoot) : lockFilePath_(dataRoot / lockFileName) {
  UniqueFd fd = openInDataRoot(dataRoot, lockFileName);
  const Identity identity = identityOf(fd.get(), lockFilePath_);
  const std::vector<Identity>& held = locksOfThisThread();
  // This must come before the blocking flock: the new descriptor is a separate open file
  // description, so the thread would wait for ever for its own first lock.
  if (std::find(held.begin(), held.end(), identity) != held.end()) {
    refuse(DataRootLockError::alreadyHeld(lockFilePath_));
  }
  lock(fd.get(), lockFilePath_, true);
  descriptor_ = std::move(fd);
  identity_ = identity;
  locksOfThisThread().push_back(identity_);
}

DataRootLock::DataRootLock(UniqueFd descriptor, Path lockFilePath, Identity identity)
    : descriptor_(std::move(descriptor)), lockFilePath_(std::move(lockFilePath)), identity_(identity) {
  locksOfThisThread().push_back(identity_);
}

std::optional<DataRootLock> DataRootLock::tryAcquire(const Path& dataRoot) {
  const Path lockFile = dataRoot / lockFileName;
  UniqueFd fd = openInDataRoot(dataRoot, lockFileName);
  // A lock this thread already holds also ends in nullopt, since flock conflicts between two opens
  // of one file even within a process.
  if (!lock(fd.get(), lockFile, false)) return std::nullopt;
  const Identity identity = identityOf(fd.get(), lockFile);
  return DataRootLock(std::move(fd), lockFile, identity);
}

// The thread's list needs no change, because its entries are file identities and not object
// addresses.
DataRootLock::DataRootLock(DataRootLock&& other) noexcept
    : descriptor_(std::move(other.descriptor_)),
      lockFilePath_(std::move(other.lockFilePath_)),
      identity_(other.identity_) {}

DataRootLock& DataRootLock::operator=(DataRootLock&& other) noexcept {
  if (this != &other) {
    release();
    descriptor_ = std::move(other.descriptor_);
    lockFilePath_ = std::move(other.lockFilePath_);
    identity_ = other.identity_;
  }
  return *this;
}

DataRootLock::~DataRootLock() { release(); }

void DataRootLock::release() noexcept {
  if (!descriptor_) return;  // moved from: the entry belongs to the object it moved to
  std::vector<Identity>& held = locksOfThisThread();
  const auto entry = std::find(held.begin(), held.end(), identity_);
  if (entry != held.end()) held.erase(entry);
  descriptor_.reset();
}

bool DataRootLock::guards(const Path& dataRoot) const {
  struct stat st {};
  // Comparing device and inode lets two spellings of one path match, while a lock file replaced
  // since the acquisition does not.
  if (!descriptor_ || ::stat((dataRoot / lockFileName).c_str(), &st) != 0) return false;
  return Identity{st.st_dev, st.st_ino} == identity_;
}

void DataRootLock::requireGuarding(const Path& dataRoot) const {
  if (!guards(dataRoot)) refuse(DataRootLockError::otherDataRoot(dataRoot));
}

std::optional<SingleInstanceLock> SingleInstanceLock::tryAcquire(const Path& dataRoot) {
  const Path lockFile = dataRoot / lockFileName;
  UniqueFd fd = openInDataRoot(dataRoot, lockFileName);
  if (!lock(fd.get(), lockFile, false)) return std::nullopt;
  return SingleInstanceLock(std::move(fd), lockFile);
}

}  // namespace lumarc
