#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "LumarcCore/Support/FileManagerDetail.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Sha256.hpp"

// Kept apart from the other FileManager sources so that only programs that hash files link the digest code.

namespace lumarc {

using namespace fsdetail;

std::string FileManager::sha256OfFile(const Path& path) const {
  const UniqueFd fd(retryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }));
  if (!fd) fail("open", path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) fail("fstat", path, errno);
  if (!S_ISREG(st.st_mode)) fail("read", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  Sha256 digest;
  // Not zeroed: read fills what is used, and zeroing 64 KiB costs more than hashing a small file.
  std::array<char, 1 << 16> buffer;
  for (;;) {
    const ssize_t got = retryOnInterrupt([&] { return ::read(fd.get(), buffer.data(), buffer.size()); });
    if (got < 0) fail("read", path, errno);
    if (got == 0) break;
    digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
  return digest.finishHex();
}

}  // namespace lumarc
