#include "LumarcCore/Support/CaptureFolder.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lumarc {

namespace {

[[noreturn]] void fail(std::string_view operation, const Path& path, int errorNumber) {
  throw PlatformError(std::string(operation), path, errorNumber);
}

// Descriptors 0–2 are the child's standard streams; a capture file must never sit on one of them.
UniqueFd aboveStandardStreams(UniqueFd fd, const Path& path) {
  if (fd.get() > 2) return fd;
  UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
  if (!moved) fail("capture", path, errno);
  return moved;
}

}  // namespace

CaptureFolder::CaptureFolder(const Path& prefix) {
  std::string pattern = prefix.native() + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp", pattern, errno);
  path_ = pattern;
  // From here on the destructor removes the folder if a file cannot be made.
  try {
    output_ = create("stdout.log");
    error_ = create("stderr.log");
  } catch (...) {
    FileManager().removeIfPresent(path_);
    throw;
  }
}

CaptureFolder::~CaptureFolder() {
  output_.reset();
  error_.reset();
  try {
    FileManager().removeIfPresent(path_);
  } catch (...) {  // NOLINT(bugprone-empty-catch): the run's result matters more than a leftover folder
  }
}

UniqueFd CaptureFolder::create(const char* name) const {
  const Path file = path_ / name;
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) fail("create", file, errno);
  return aboveStandardStreams(std::move(fd), file);
}

CaptureFolder::Captured CaptureFolder::read(const UniqueFd& fd, std::size_t limit, const char* name) const {
  Captured captured;
  std::string buffer(limit + 1, '\0');
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t count =
        ::pread(fd.get(), buffer.data() + got, buffer.size() - got, static_cast<off_t>(got));
    if (count < 0) {
      if (errno == EINTR) continue;
      fail("read", path_ / name, errno);
    }
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  captured.truncated = got > limit;
  buffer.resize(std::min(got, limit));
  captured.bytes = std::move(buffer);
  return captured;
}

}  // namespace lumarc
