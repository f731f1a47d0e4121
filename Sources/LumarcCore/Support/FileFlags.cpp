/*
 * Asks the file system for a path's inode flags through a short-lived descriptor, treating any
 * failure as no flag.
 */
#include "LumarcCore/Support/FileFlags.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc {

RefusingFlag refusingFlagOf(const Path& path) noexcept {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
  const UniqueFd entry(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!entry) return RefusingFlag::none;
  int flags = 0;
  if (::ioctl(entry.get(), FS_IOC_GETFLAGS, &flags) != 0) return RefusingFlag::none;
  if ((flags & FS_IMMUTABLE_FL) != 0) return RefusingFlag::immutable;
  if ((flags & FS_APPEND_FL) != 0) return RefusingFlag::appendOnly;
  return RefusingFlag::none;
}

}  // namespace lumarc
