#pragma once

// What keeps a program from replacing `file`, as a user's machine can: as root the file marked immutable
// (`chattr +i`; the folder's permission is then not the cause), otherwise its folder made read-only. Lifted
// when the object goes, whatever happened meanwhile. inPlace() is false where neither can be made (a file
// system without the flag, a process without the capability): the caller skips.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc::testing {

class WriteObstacle {
 public:
  // As root, the flag set: immutable, or append-only (which refuses a rename or removal just the same).
  enum class Flag { immutable, appendOnly };

  explicit WriteObstacle(std::filesystem::path file, Flag flag = Flag::immutable)
      : file_(std::move(file)), flag_(flag == Flag::immutable ? FS_IMMUTABLE_FL : FS_APPEND_FL) {
    if (::geteuid() == 0) {
      immutable_ = setImmutable(true);
    } else {
      std::filesystem::permissions(file_.parent_path(),
                                   std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
      readOnlyFolder_ = true;
    }
  }
  ~WriteObstacle() { lift(); }
  WriteObstacle(const WriteObstacle&) = delete;
  WriteObstacle& operator=(const WriteObstacle&) = delete;

  bool inPlace() const { return immutable_ || readOnlyFolder_; }
  // The flag is set (immutable or append-only, as asked).
  bool immutable() const { return immutable_; }
  bool appendOnly() const { return immutable_ && flag_ == FS_APPEND_FL; }

  void lift() {
    if (immutable_) immutable_ = !setImmutable(false);
    if (readOnlyFolder_) {
      std::filesystem::permissions(file_.parent_path(), std::filesystem::perms::owner_all);
      readOnlyFolder_ = false;
    }
  }

 private:
  bool setImmutable(bool on) const {
    const UniqueFd fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
    int flags = 0;
    if (!fd || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
    flags = on ? (flags | flag_) : (flags & ~flag_);
    return ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
  }

  std::filesystem::path file_;
  int flag_;
  bool immutable_ = false;
  bool readOnlyFolder_ = false;
};

}  // namespace lumarc::testing
