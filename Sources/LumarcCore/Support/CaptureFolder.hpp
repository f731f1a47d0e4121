#pragma once

// The private folder a child's output is written into when a caller wants files rather than pipes (see
// ProcessRequest::captureFolderPrefix): `<prefix>XXXXXX`, made by mkdtemp (mode 0700, so no other user can
// read what the program printed), holding `stdout.log` and `stderr.log`, both new files of mode 0600 opened
// without following links. The folder and everything in it are removed when the object dies; failures of that
// removal are ignored, because the run's own result is what the caller needs.
//
// The descriptors are close-on-exec and above the standard streams, so only the dup2 of a spawn hands them to
// a child. Reading uses pread from the start, whatever the child did to the shared offset.
//
// Throws PlatformError when the folder or a file cannot be made.

#include <cstddef>
#include <string>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc {

class CaptureFolder {
 public:
  // The first `limit` bytes of a capture file, and whether the file held more.
  struct Captured {
    std::string bytes;
    bool truncated = false;
  };

  explicit CaptureFolder(const Path& prefix);
  ~CaptureFolder();
  CaptureFolder(const CaptureFolder&) = delete;
  CaptureFolder& operator=(const CaptureFolder&) = delete;

  const Path& path() const noexcept { return path_; }
  int outputDescriptor() const noexcept { return output_.get(); }
  int errorDescriptor() const noexcept { return error_.get(); }

  Captured readOutput(std::size_t limit) const { return read(output_, limit, "stdout.log"); }
  Captured readError(std::size_t limit) const { return read(error_, limit, "stderr.log"); }

 private:
  UniqueFd create(const char* name) const;
  Captured read(const UniqueFd& fd, std::size_t limit, const char* name) const;

  Path path_;
  UniqueFd output_;
  UniqueFd error_;
};

}  // namespace lumarc
