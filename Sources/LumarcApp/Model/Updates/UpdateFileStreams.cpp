/*
 * Streams files through POSIX descriptors and turns failed calls into PlatformError. A writer is
 * constructed, takes any number of write() calls and ends with finish(); `finished_` tells the
 * destructor whether to leave the file or unlink it.
 */
#include "LumarcApp/Model/Updates/UpdateFileStreams.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "LumarcCore/Support/PlatformError.hpp"

namespace lumarc {

namespace {

// Repeats a call that a signal interrupted (EINTR); any other failure returns as is, with errno
// still set for the caller.
template <typename Call>
auto retryingInterrupted(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace

ArchiveFileReader::ArchiveFileReader(const Path& path)
    : path_(path),
      descriptor_(retryingInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); })) {
  if (!descriptor_) throw PlatformError("open", path_, errno);
}

std::size_t ArchiveFileReader::read(char* buffer, std::size_t size) {
  const ssize_t got = retryingInterrupted([&] { return ::read(descriptor_.get(), buffer, size); });
  if (got < 0) throw PlatformError("read", path_, errno);
  return static_cast<std::size_t>(got);
}

NewFileWriter::NewFileWriter(const FileManager& fileManager, Path path, mode_t permissions)
    : path_(std::move(path)), permissions_(permissions) {
  if (fileManager.faults()) fileManager.faults()->beforeMutation("writeNewFile", path_);
  descriptor_.reset(retryingInterrupted(
      [&] { return ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); }));
  // A throw here means the destructor never runs, so a file already at the path, which O_EXCL
  // refuses, is not unlinked.
  if (!descriptor_) throw PlatformError("writeNewFile", path_, errno);
}

NewFileWriter::~NewFileWriter() {
  if (finished_) return;
  descriptor_.reset();
  ::unlink(path_.c_str());
}

void NewFileWriter::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written =
        retryingInterrupted([&] { return ::write(descriptor_.get(), bytes.data(), bytes.size()); });
    if (written < 0) throw PlatformError("writeNewFile", path_, errno);
    // A call may take only part: with 60 of 100 bytes written, the next round offers the last 40.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void NewFileWriter::finish() {
  if (::fchmod(descriptor_.get(), permissions_) != 0) throw PlatformError("writeNewFile", path_, errno);
  // Closing can still report a write error; `finished_` then stays false and the destructor
  // removes the file.
  if (descriptor_.closeChecked() != 0) throw PlatformError("writeNewFile", path_, errno);
  finished_ = true;
}

}  // namespace lumarc
