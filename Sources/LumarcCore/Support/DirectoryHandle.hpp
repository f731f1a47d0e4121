#pragma once

// An open folder read without following links: its entry names, each entry's type (lstat), and its subfolders
// opened relative to it with O_NOFOLLOW, so that what a walk checked is what it reads. A walk of a deep tree
// cannot hold one descriptor per level (the process would run out of them): it keeps the root's handle and
// opens a deeper folder again from there by its real path, checking by device and inode that it meets the
// same folder.
//
// Errors are PlatformError naming the folder or entry concerned.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc {

class PathResolver;

// Where a folder lies below the root of a walk: its real components (no links; none for the root itself) and
// which folder it is, so that opening it again later (DirectoryHandle::openBelow) meets the same folder.
struct FolderBelow {
  std::vector<std::string> real;
  FileInfo identity;

  // The components joined by "/" ("" for the root): one text per real folder.
  std::string relativePath() const;
  FolderBelow child(const std::string& name, const FileInfo& childIdentity) const;
  // The real path from "/" when the root's is `root`.
  std::vector<std::string> from(const std::vector<std::string>& root) const;
};

class DirectoryHandle {
 public:
  // The folder at `path`; a final symbolic link is refused (ELOOP or ENOTDIR), not followed.
  static DirectoryHandle open(const Path& path);
  // The folder a resolver stands on (ENOTDIR when it stands on anything else).
  static DirectoryHandle open(const PathResolver& resolver);
  // The folder `folder` below `root`, which must still be the folder its identity names (same device and
  // inode), else ESTALE: something replaced it since it was seen.
  static DirectoryHandle openBelow(const DirectoryHandle& root, const FolderBelow& folder);

  // The entry `name`, which must be a folder itself, not a link to one.
  DirectoryHandle openFolder(const std::string& name) const;
  // The folder holding this one, when that is the folder `expected` describes (a walk climbing back from a
  // subfolder it entered by name); nothing when it is another (the subfolder was reached through a link) or
  // cannot be opened.
  std::optional<DirectoryHandle> openParent(const Path& path, const FileInfo& expected) const;

  // Entry names as raw bytes ("." and ".." excluded), in directory order.
  std::vector<std::string> names() const;
  // lstat of the entry `name`; type missing when there is none.
  FileInfo entryInfo(const std::string& name) const;

  const Path& path() const noexcept { return path_; }
  const FileInfo& info() const noexcept { return info_; }
  int descriptor() const noexcept { return fd_.get(); }
  // A second descriptor of the folder, for a PathResolver that starts here.
  UniqueFd duplicate() const;

 private:
  DirectoryHandle(UniqueFd fd, Path path);

  UniqueFd fd_;
  Path path_;
  FileInfo info_;
};

}  // namespace lumarc
