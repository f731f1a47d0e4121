/*
 * Walks a tree depth first and stops at the first entry whose removal would be refused.
 * requireRemovable opens the parent folder, and firstRefusal looks up each entry relative to its
 * folder's descriptor, calling itself for the children. An errno and the path of the refusing
 * entry travel back up together and become the exception.
 */
#include "LumarcCore/Support/RemovalCheck.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "LumarcCore/Support/FileManagerDetail.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc {

namespace {

using fsdetail::namesIn;
using fsdetail::ownRemovalRefusal;

// 0, or the errno the removal of `name` (a whole tree) would meet, with `refused` set to the entry it names.
int firstRefusal(int parentFd, const std::string& name, const Path& here, Path& refused) {
  struct stat st {};
  // An entry that is already gone, perhaps since its folder was listed, leaves nothing to remove
  // and counts as no refusal.
  if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    refused = here;
    return errno == ENOENT ? 0 : errno;
  }
  if (const int error = ownRemovalRefusal(parentFd, name.c_str(), st); error != 0) {
    refused = here;
    return error;
  }
  if (!S_ISDIR(st.st_mode)) return 0;
  const UniqueFd folder(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) {
    refused = here;
    return errno;
  }
  for (const std::string& child : namesIn(folder.get(), here)) {
    if (const int error = firstRefusal(folder.get(), child, here / child, refused); error != 0) return error;
  }
  return 0;
}

}  // namespace

void requireRemovable(const Path& path) {
  // A bare name such as "notes" has an empty parent path, which open would reject, so "." stands
  // in for it.
  const Path parent = path.parent_path().empty() ? Path(".") : path.parent_path();
  const UniqueFd parentFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parentFd) {
    if (errno == ENOENT) return;
    throw PlatformError("remove", path, errno);
  }
  Path refused;
  if (const int error = firstRefusal(parentFd.get(), path.filename().string(), path, refused); error != 0) {
    throw PlatformError("remove", refused, error);
  }
}

}  // namespace lumarc
