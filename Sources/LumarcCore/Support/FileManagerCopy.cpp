#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "LumarcCore/Support/FileManagerDetail.hpp"
#include "LumarcCore/Support/Fs.hpp"

// Copies of files, links and folder trees, durable on return. A small copy fsyncs each file (its write-back
// started as soon as it was written, so the disk works on them together) and each folder. A large one would
// pay a journal commit per fsync, many times what `cp -a` and `sync` cost; it syncs the destination's file
// system once instead (syncfs), which covers every file and folder it wrote. A deferred copy flushes nothing:
// its caller syncs the file system once after many of them. Files are cloned (FICLONE) where the file system
// can, and copied where it cannot.

namespace lumarc {

using namespace fsdetail;

namespace {

// Copied entries keep the permission bits only; set-id bits are not carried over to a copy.
constexpr mode_t kCopiedBits = 0777;
constexpr std::size_t kFewFiles = 16;

class CopyContext {
 public:
  CopyContext(Durability durability, mode_t clearedBits)
      : deferred_(durability == Durability::deferred), keptBits_(kCopiedBits & ~clearedBits) {}
  CopyContext(const CopyContext&) = delete;
  CopyContext& operator=(const CopyContext&) = delete;

  // The permission bits a copied file or folder gets from its source's mode.
  mode_t bitsOf(mode_t sourceMode) const noexcept { return sourceMode & keptBits_; }

  // The first entry a copy creates is its top; only then may a failure clean up.
  void created() noexcept { createdTop_ = true; }
  bool createdTop() const noexcept { return createdTop_; }

  void fileWritten(UniqueFd file, const Path& path) {
    if (!deferred_ && !wholeFileSystem_) {
      ::sync_file_range(file.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
      pending_.push_back({std::move(file), path});
      if (pending_.size() > kFewFiles) {
        wholeFileSystem_ = true;
        for (auto& [pendingFile, pendingPath] : pending_) closeOrFail(pendingFile, pendingPath);
        pending_.clear();
      }
      return;
    }
    closeOrFail(file, path);
  }

  void directoryFilled(int directory, const Path& path) {
    if (!deferred_ && !wholeFileSystem_) fsyncOrFail(directory, "copy", path);
  }

  void finish(int destinationParent, const Path& parentPath) {
    if (deferred_) return;
    if (wholeFileSystem_) {
      if (::syncfs(destinationParent) != 0) fail("copy", parentPath, errno);
      return;
    }
    for (auto& [file, path] : pending_) {
      fsyncOrFail(file.get(), "copy", path);
      closeOrFail(file, path);
    }
    pending_.clear();
    fsyncOrFail(destinationParent, "copy", parentPath);
  }

 private:
  static void closeOrFail(UniqueFd& file, const Path& path) {
    if (file.closeChecked() != 0) fail("copy", path, errno);
  }

  struct Pending {
    UniqueFd file;
    Path path;
  };
  std::vector<Pending> pending_;
  bool deferred_ = false;
  mode_t keptBits_ = kCopiedBits;
  bool wholeFileSystem_ = false;
  bool createdTop_ = false;
};

void copyBytes(int source, int destination, const Path& from, const Path& to) {
  // Where the file system can, the copy is a clone: it shares the source's blocks until either side is
  // written, and a write to one never reaches the other (unlike a hard link, which this never makes). Any
  // refusal (another file system, none that clones, an odd file) leaves the destination empty for the copy.
  if (::ioctl(destination, FICLONE, source) == 0) return;
  bool kernelCopy = true;
  for (;;) {
    if (kernelCopy) {
      const ssize_t copied = retryOnInterrupt(
          [&] { return ::copy_file_range(source, nullptr, destination, nullptr, 1u << 30, 0); });
      if (copied > 0) continue;
      if (copied == 0) return;
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) fail("copy", to, errno);
      kernelCopy = false;
    }
    std::array<char, 1 << 16> buffer{};
    const ssize_t got = retryOnInterrupt([&] { return ::read(source, buffer.data(), buffer.size()); });
    if (got < 0) fail("copy", from, errno);
    if (got == 0) return;
    writeAll(destination, std::string_view(buffer.data(), static_cast<std::size_t>(got)), "copy", to);
  }
}

// Copies the entry `name` of the folder `sourceParent` to `destinationName` in `destinationParent`, which
// must not exist yet.
void copyEntry(int sourceParent, const std::string& name, int destinationParent, const std::string& destinationName,
               const Path& from, const Path& to, CopyContext& context) {
  struct stat st {};
  if (::fstatat(sourceParent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) fail("copy", from, errno);

  if (S_ISREG(st.st_mode)) {
    const UniqueFd source(retryOnInterrupt(
        [&] { return ::openat(sourceParent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
    if (!source) fail("copy", from, errno);
    UniqueFd destination(retryOnInterrupt([&] {
      return ::openat(destinationParent, destinationName.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }));
    if (!destination) fail("copy", to, errno);
    context.created();
    copyBytes(source.get(), destination.get(), from, to);
    if (::fchmod(destination.get(), context.bitsOf(st.st_mode)) != 0) fail("copy", to, errno);
    context.fileWritten(std::move(destination), to);
    return;
  }

  if (S_ISLNK(st.st_mode)) {
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    for (;;) {
      const ssize_t length = ::readlinkat(sourceParent, name.c_str(), target.data(), target.size());
      if (length < 0) fail("copy", from, errno);
      if (static_cast<std::size_t>(length) < target.size()) {
        target.resize(static_cast<std::size_t>(length));
        break;
      }
      target.resize(target.size() * 2);
    }
    if (::symlinkat(target.c_str(), destinationParent, destinationName.c_str()) != 0) fail("copy", to, errno);
    context.created();
    return;
  }

  if (S_ISDIR(st.st_mode)) {
    const UniqueFd source = openDirectoryAt(sourceParent, name.c_str(), from, "copy");
    if (::mkdirat(destinationParent, destinationName.c_str(), 0700) != 0) fail("copy", to, errno);
    context.created();
    const UniqueFd destination = openDirectoryAt(destinationParent, destinationName.c_str(), to, "copy");
    for (const std::string& child : namesIn(source.get(), from)) {
      copyEntry(source.get(), child, destination.get(), child, from / child, to / child, context);
    }
    // The folder's own bits come last, so a read-only folder could still be filled.
    if (::fchmod(destination.get(), context.bitsOf(st.st_mode)) != 0) fail("copy", to, errno);
    context.directoryFilled(destination.get(), to);
    return;
  }

  fail("copy", from, EINVAL);  // FIFOs, sockets and devices are not copied
}

struct CopyEnds {
  std::string sourceName;
  std::string destinationName;
  UniqueFd sourceParent;
  UniqueFd destinationParent;
};

CopyEnds openEnds(const Path& from, const Path& to) {
  CopyEnds ends{from.filename().string(), to.filename().string(), {}, {}};
  if (ends.sourceName.empty() || ends.destinationName.empty() || ends.destinationName == "." ||
      ends.destinationName == "..") {
    fail("copy", ends.sourceName.empty() ? from : to, EINVAL);
  }
  ends.sourceParent = openDirectory(parentOf(from), "copy");
  ends.destinationParent = openDirectory(parentOf(to), "copy");
  // Nothing is created when the destination is already there.
  struct stat existing {};
  if (::fstatat(ends.destinationParent.get(), ends.destinationName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    fail("copy", to, EEXIST);
  }
  return ends;
}

}  // namespace

void FileManager::copyFile(const Path& from, const Path& to) const {
  beforeMutation("copyFile", to);
  const CopyEnds ends = openEnds(from, to);
  const UniqueFd source(retryOnInterrupt([&] {
    return ::openat(ends.sourceParent.get(), ends.sourceName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }));
  if (!source) fail("copy", from, errno);
  struct stat st {};
  if (::fstat(source.get(), &st) != 0) fail("copy", from, errno);
  if (!S_ISREG(st.st_mode)) fail("copy", from, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  UniqueFd destination(retryOnInterrupt([&] {
    return ::openat(ends.destinationParent.get(), ends.destinationName.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }));
  if (!destination) fail("copy", to, errno);
  try {
    copyBytes(source.get(), destination.get(), from, to);
    if (::fchmod(destination.get(), st.st_mode & kCopiedBits) != 0) fail("copy", to, errno);
    fsyncOrFail(destination.get(), "copy", to);
    if (destination.closeChecked() != 0) fail("copy", to, errno);
    fsyncOrFail(ends.destinationParent.get(), "copy", parentOf(to));
  } catch (...) {
    ::unlinkat(ends.destinationParent.get(), ends.destinationName.c_str(), 0);
    throw;
  }
}

void FileManager::copyItem(const Path& from, const Path& to, Durability durability,
                           mode_t clearedBits) const {
  beforeMutation("copyItem", to);
  // A folder copied into itself would copy its own copy until the path grew too long.
  if (isStrictlyInside(resolve(to), resolve(from))) fail("copy", to, EINVAL);
  const CopyEnds ends = openEnds(from, to);
  CopyContext context(durability, clearedBits);
  try {
    copyEntry(ends.sourceParent.get(), ends.sourceName, ends.destinationParent.get(), ends.destinationName, from, to,
              context);
    context.finish(ends.destinationParent.get(), parentOf(to));
  } catch (...) {
    if (context.createdTop()) removeTreeAt(ends.destinationParent.get(), ends.destinationName.c_str());
    throw;
  }
}

}  // namespace lumarc
