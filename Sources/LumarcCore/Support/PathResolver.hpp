#pragma once

// Resolves symbolic links the way the kernel walks a path: one component at a time, through descriptors of
// the folders it passes (fstatat, readlinkat, openat with O_NOFOLLOW), following at most 40 links, with ".."
// after a link leaving the link's target. The real path of a folder on the way may be of any length:
// realpath(3) gives up past PATH_MAX where the kernel does not, and a caller that then guessed the rest could
// be led to a place it never checked.
//
// A resolver stands somewhere (its real path from "/", `components()`, never through a link) and follows one
// more component at a time. It reads names, types and link texts, never a file's content.
//
// follow() reports the errno the kernel's own walk of that path would meet: ENOENT or ENOTDIR when the path
// leads nowhere (`leadsNowhere`), ELOOP past 40 links, EACCES, ENAMETOOLONG (a name longer than NAME_MAX) and
// the like when it cannot be walked. After a failure the resolver stands part-way and is not used further.

#include <cerrno>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc {

class PathResolver {
 public:
  static constexpr int maxLinks = 40;

  // Standing on the file system's root.
  PathResolver();
  // Standing on the folder open as `folder` (a descriptor of a folder, taken over), whose real path is
  // `components` (from "/").
  PathResolver(UniqueFd folder, std::vector<std::string> components);

  // Follows `component` (a name, "." or "..") and every link it leads through. 0, or the errno that stopped
  // it.
  int follow(std::string_view component);
  // Follows every component of `path`; a path beginning with "/" starts again from the file system's root.
  int followPath(std::string_view path);

  static bool leadsNowhere(int error) noexcept { return error == ENOENT || error == ENOTDIR; }

  // The real path reached, from "/".
  const std::vector<std::string>& components() const noexcept { return components_; }
  Path path() const;
  // What stands there (lstat: never a link).
  const FileInfo& info() const noexcept { return info_; }
  // A descriptor (O_PATH) of the folder reached, or, when something else was reached, of the folder holding
  // it.
  int folderDescriptor() const noexcept { return folder_.get(); }

  // The components of a path or link text; a trailing "/" becomes a final "." so that it still asks for a
  // folder.
  static std::deque<std::string> componentsOf(std::string_view text);
  // Where the resolver stands relative to `root` (real components from "/"): the components below it, none
  // for `root` itself; nothing when it stands outside.
  std::optional<std::vector<std::string>> below(const std::vector<std::string>& root) const;

 private:
  int step(const std::string& name, std::deque<std::string>& pending);
  int enterRoot();

  UniqueFd folder_;
  std::vector<std::string> components_;
  FileInfo info_;
  bool atFolder_ = true;
  int links_ = 0;
};

}  // namespace lumarc
