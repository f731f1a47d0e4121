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
    for (const DirectoryEntry& listed : entriesIn(folder, path)) {
      const char* name = listed.name.c_str();
      TreeEntryDigest entry;
      entry.relativePath = relative.empty() ? listed.name : relative + "/" + listed.name;
      entry.path = path / listed.name;
      // A file or folder is opened at once, never through a link, and described by its descriptor: no
      // separate look-up by name. Removed since the listing, it is left out.
      const bool isFolder = listed.type == FileType::directory;
      struct stat st {};
      UniqueFd opened;
      if (isFolder || listed.type == FileType::regular) {
        opened = UniqueFd(retryOnInterrupt([&] {
          return ::openat(folder, name, isFolder ? O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC
                                                 : O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        }));
        if (!opened) {
          if (errno == ENOENT) continue;
          fail(isFolder ? "list" : "open", entry.path, errno);
        }
        if (::fstat(opened.get(), &st) != 0) fail("fstat", entry.path, errno);
      } else if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;
        fail("lstat", entry.path, errno);
      }
      entry.type = isFolder || listed.type == FileType::regular ? listed.type : typeFromMode(st.st_mode);
      entry.permissions = st.st_mode & 07777;
      if (removal_) note(entry.path, ownRemovalRefusal(folder, name, st, opened ? opened.get() : -1));
      if (entry.type == FileType::regular) {
        // Replaced between the listing and the open (a folder or a pipe now): not read.
        if (!S_ISREG(st.st_mode)) fail("read", entry.path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        entry.sha256 = digestOf(opened.get(), entry.path);
        visit_(entry);
      } else if (isFolder) {
        visit_(entry);
        this->folder(opened.get(), entry.path, entry.relativePath);
      } else {
        visit_(entry);
      }
    }
  }

 private:
  void note(const Path& entry, int errorNumber) {
    if (errorNumber != 0 && !removal_->has_value()) *removal_ = RemovalRefusal{entry, errorNumber};
  }

  std::string digestOf(int file, const Path& path) {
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
