#include "LumarcCore/Support/RegularFileRead.hpp"

#include <cerrno>

namespace lumarc {

std::string readRegularFile(const FileManager& fileManager, const Path& path, std::uint64_t maxBytes) {
  switch (fileManager.statInfo(path).type) {
    case FileType::regular:
    case FileType::missing:  // absent or a dangling link: the open reports it
      break;
    case FileType::directory: throw PlatformError("read", path, EISDIR);
    case FileType::symlink:
    case FileType::other: throw PlatformError("read", path, EINVAL);
  }
  return fileManager.readFile(path, maxBytes);
}

}  // namespace lumarc
