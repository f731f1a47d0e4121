#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "LumarcCore/Support/FileManagerDetail.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Sha256.hpp"

// A tree's entries and file digests in one walk through folder descriptors. A skill folder is hashed several
// times in one apply (before it is planned on, before and after it moves); with a path lookup from the root,
// a fresh read buffer and a separate removability walk per file, those lookups cost more than the hashing.

namespace lumarc {

using namespace fsdetail;

namespace {

class TreeWalk {
 public:
  TreeWalk(const std::function<void(const TreeEntryDigest&)>& visit, std::optional<RemovalRefusal>* removal)
      : visit_(visit), removal_(removal), buffer_(1 << 16) {}

  // The folder walked itself counts for the removability check as requireRemovable counts it.
  void top(int folder, const Path& path) {
    if (!removal_) return;
    struct stat st {};
    if (::fstat(folder, &st) != 0) fail("fstat", path, errno);
    note(path, ownRemovalRefusal(AT_FDCWD, path.c_str(), st, folder));
  }

  void folder(int folder, const Path& path, const std::string& relative) {
    for (const std::string& name : namesIn(folder, path)) {
      TreeEntryDigest entry;
      entry.relativePath = relative.empty() ? name : relative + "/" + name;
      entry.path = path / name;
      struct stat st {};
      if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;  // gone while the folder was read
        fail("lstat", entry.path, errno);
      }
      entry.type = typeFromMode(st.st_mode);
      entry.permissions = st.st_mode & 07777;
      if (S_ISREG(st.st_mode)) {
        const UniqueFd file(retryOnInterrupt(
            [&] { return ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
        if (!file) fail("open", entry.path, errno);
        if (removal_) note(entry.path, ownRemovalRefusal(folder, name.c_str(), st, file.get()));
        entry.sha256 = digestOf(file.get(), entry.path);
        visit_(entry);
      } else if (S_ISDIR(st.st_mode)) {
        visit_(entry);
        const UniqueFd inner = openDirectoryAt(folder, name.c_str(), entry.path, "list");
        if (removal_) note(entry.path, ownRemovalRefusal(folder, name.c_str(), st, inner.get()));
        this->folder(inner.get(), entry.path, entry.relativePath);
      } else {
        if (removal_) note(entry.path, ownRemovalRefusal(folder, name.c_str(), st));
        visit_(entry);
      }
    }
  }

 private:
  void note(const Path& entry, int errorNumber) {
    if (errorNumber != 0 && !removal_->has_value()) *removal_ = RemovalRefusal{entry, errorNumber};
  }

  std::string digestOf(int file, const Path& path) {
    // Replaced between the look at its folder and the open (a folder or a pipe now): not read.
    struct stat st {};
    if (::fstat(file, &st) != 0) fail("fstat", path, errno);
    if (!S_ISREG(st.st_mode)) fail("read", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    Sha256 digest;
    for (;;) {
      const ssize_t got = retryOnInterrupt([&] { return ::read(file, buffer_.data(), buffer_.size()); });
      if (got < 0) fail("read", path, errno);
      if (got == 0) break;
      digest.update(std::string_view(buffer_.data(), static_cast<std::size_t>(got)));
    }
    return digest.finishHex();
  }

  const std::function<void(const TreeEntryDigest&)>& visit_;
  std::optional<RemovalRefusal>* removal_;
  std::vector<char> buffer_;
};

}  // namespace

void FileManager::digestTree(const Path& folder, const std::function<void(const TreeEntryDigest&)>& visit,
                             std::optional<RemovalRefusal>* removal) const {
  const UniqueFd top(
      retryOnInterrupt([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
  if (!top) fail("list", folder, errno);
  TreeWalk walk(visit, removal);
  walk.top(top.get(), folder);
  walk.folder(top.get(), folder, "");
}

}  // namespace lumarc
