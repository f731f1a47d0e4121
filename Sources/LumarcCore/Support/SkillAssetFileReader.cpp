#include "LumarcCore/Support/SkillAssetFileReader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "LumarcCore/Support/FileManagerDetail.hpp"
#include "LumarcCore/Support/PlatformError.hpp"

namespace lumarc {

std::optional<SkillAssetFileReader> SkillAssetFileReader::openAt(int folderDescriptor,
                                                                 const std::string& name,
                                                                 const std::filesystem::path& path) {
  UniqueFd descriptor;
  do {
    descriptor.reset(
        ::openat(folderDescriptor, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  } while (!descriptor && errno == EINTR);
  if (!descriptor) {
    // A link (ELOOP) or a socket (ENXIO) where a regular file was seen a moment ago is not a regular file.
    if (errno == ELOOP || errno == ENXIO) return std::nullopt;
    throw PlatformError("open", path, errno);
  }
  struct stat info {};
  if (::fstat(descriptor.get(), &info) != 0) throw PlatformError("fstat", path, errno);
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  // Regular files never block; clear the flag all the same so reads cannot see EAGAIN.
  const int flags = ::fcntl(descriptor.get(), F_GETFL);
  if (flags < 0 || ::fcntl(descriptor.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    throw PlatformError("fcntl", path, errno);
  }
  ::posix_fadvise(descriptor.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return SkillAssetFileReader(std::move(descriptor), path, fsdetail::infoFrom(info));
}

std::size_t SkillAssetFileReader::readSome(char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t count = ::read(descriptor_.get(), buffer, capacity);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) throw PlatformError("read", path_, errno);
  }
}

FileBytes SkillAssetFileReader::readAll() {
  // The size taken at open is a hint: the file may have grown or shrunk since.
  FileBytes content = FileBytes::ofSize(static_cast<std::size_t>(info_.size > 0 ? info_.size : 0) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == content.size()) {
      FileBytes larger = FileBytes::ofSize(content.size() * 2 + fsdetail::kPieceBytes);
      std::memcpy(larger.data(), content.data(), used);
      content = std::move(larger);
    }
    const std::size_t count = readSome(content.data() + used, content.size() - used);
    if (count == 0) break;
    used += count;
  }
  content.shrinkTo(used);
  return content;
}

void SkillAssetFileReader::rewind() {
  if (::lseek(descriptor_.get(), 0, SEEK_SET) != 0) throw PlatformError("seek", path_, errno);
}

std::int64_t SkillAssetFileReader::stream(const std::function<void(std::string_view)>& sink) {
  // Not zeroed: read fills what is used.
  std::array<char, fsdetail::kPieceBytes> buffer;
  std::int64_t total = 0;
  for (;;) {
    const std::size_t count = readSome(buffer.data(), buffer.size());
    if (count == 0) break;
    sink(std::string_view(buffer.data(), count));
    total += static_cast<std::int64_t>(count);
  }
  return total;
}

}  // namespace lumarc
