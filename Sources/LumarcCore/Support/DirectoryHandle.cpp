/*
 * Opens folders by descriptor, so that a handle keeps meaning the same folder when its path is
 * renamed or replaced. Each way of opening ends in the constructor, which reads the folder's
 * identity from the open descriptor; openBelow and openParent then compare it with the identity
 * the caller recorded earlier. A FolderBelow carries path and identity from the walk that found a
 * folder to the openBelow that opens it again.
 */
#include "LumarcCore/Support/DirectoryHandle.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LumarcCore/Support/FileManagerDetail.hpp"
#include "LumarcCore/Support/PathResolver.hpp"

namespace lumarc {

using namespace fsdetail;

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

UniqueFd openAt(int parentFd, const char* name, int flags) {
  return UniqueFd(retryOnInterrupt([&] { return ::openat(parentFd, name, flags); }));
}

// One component at a time, for a path too long to hand to the kernel whole.
UniqueFd openStepwise(int rootFd, const std::vector<std::string>& relative) {
  // Each step replaces `current`, so the walk starts from a copy and the caller's root stays open.
  // A failed step ends the loop with an empty result.
  UniqueFd current(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
  for (std::size_t i = 0; current && i < relative.size(); ++i) {
    // O_PATH asks for no read permission on the folders passed through: for "a/b/c", only c is
    // opened for reading.
    const int flags = i + 1 == relative.size() ? kFolderFlags : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    current = openAt(current.get(), relative[i].c_str(), flags);
  }
  return current;
}

}  // namespace

std::string FolderBelow::relativePath() const {
  std::string text;
  for (const std::string& component : real) {
    if (!text.empty()) text += '/';
    text += component;
  }
  return text;
}

FolderBelow FolderBelow::child(const std::string& name, const FileInfo& childIdentity) const {
  FolderBelow below{real, childIdentity};
  below.real.push_back(name);
  return below;
}

std::vector<std::string> FolderBelow::from(const std::vector<std::string>& root) const {
  std::vector<std::string> components = root;
  components.insert(components.end(), real.begin(), real.end());
  return components;
}

DirectoryHandle::DirectoryHandle(UniqueFd fd, Path path) : fd_(std::move(fd)), path_(std::move(path)) {
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) fail("fstat", path_, errno);
  info_ = infoFrom(st);
}

DirectoryHandle DirectoryHandle::open(const Path& path) {
  UniqueFd fd = openAt(AT_FDCWD, path.c_str(), kFolderFlags);
  if (!fd) fail("open", path, errno);
  return DirectoryHandle(std::move(fd), path);
}

DirectoryHandle DirectoryHandle::open(const PathResolver& resolver) {
  if (resolver.info().type != FileType::directory) fail("open", resolver.path(), ENOTDIR);
  UniqueFd fd = openAt(resolver.folderDescriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!fd) fail("open", resolver.path(), errno);
  return DirectoryHandle(std::move(fd), resolver.path());
}

DirectoryHandle DirectoryHandle::openBelow(const DirectoryHandle& root, const FolderBelow& folder) {
  const std::vector<std::string>& relative = folder.real;
  const FileInfo& expected = folder.identity;
  const std::string text = folder.relativePath();
  const Path path = text.empty() ? root.path_ : root.path_ / text;
  UniqueFd fd;
  if (text.empty()) {
    fd = root.duplicate();
  } else if (text.size() < PATH_MAX) {
    // O_NOFOLLOW covers the last component only: in "a/b", a link put in place of a would be
    // followed. The identity check below catches that when it leads to another folder.
    fd = openAt(root.descriptor(), text.c_str(), kFolderFlags);
  }
  if (!fd && (text.size() >= PATH_MAX || errno == ENAMETOOLONG))
    fd = openStepwise(root.descriptor(), relative);
  if (!fd) fail("open", path, errno);
  DirectoryHandle handle(std::move(fd), path);
  if (handle.info_.device != expected.device || handle.info_.inode != expected.inode)
    fail("open", path, ESTALE);
  return handle;
}

DirectoryHandle DirectoryHandle::openFolder(const std::string& name) const {
  UniqueFd fd = openAt(fd_.get(), name.c_str(), kFolderFlags);
  if (!fd) fail("open", path_ / name, errno);
  return DirectoryHandle(std::move(fd), path_ / name);
}

std::optional<DirectoryHandle> DirectoryHandle::openParent(const Path& path, const FileInfo& expected) const {
  // ".." is the real parent, so a folder entered through a link yields the folder that holds the
  // link's target, which `expected` does not match.
  UniqueFd fd = openAt(fd_.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!fd) return std::nullopt;
  DirectoryHandle parent(std::move(fd), path);
  if (parent.info_.device != expected.device || parent.info_.inode != expected.inode) return std::nullopt;
  return parent;
}

std::vector<std::string> DirectoryHandle::names() const {
  return namesIn(fd_.get(), path_);
}

FileInfo DirectoryHandle::entryInfo(const std::string& name) const {
  struct stat st {};
  if (::fstatat(fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return infoFrom(st);
  // Only ENOENT counts as missing; a refused or failed lookup throws, so it is not mistaken for an
  // absent entry.
  if (errno == ENOENT) return FileInfo{};
  fail("lstat", path_ / name, errno);
}

UniqueFd DirectoryHandle::duplicate() const {
  // The copy shares its directory read position with fd_, as duplicated descriptors do.
  UniqueFd copy(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
  if (!copy) fail("dup", path_, errno);
  return copy;
}

}  // namespace lumarc
