#pragma once

// Removes a file or folder that an operation has begun to build, unless the operation reached its end and
// dismissed the guard. The removal's own errors are ignored: the error that stopped the operation is the one
// its caller sees. The guard refers to the FileManager it is given, which must outlive it.

#include <utility>

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

class PathRemovalGuard {
 public:
  PathRemovalGuard(const FileManager& fileManager, Path path)
      : fileManager_(fileManager), path_(std::move(path)) {}
  ~PathRemovalGuard() {
    if (!armed_) return;
    try {
      fileManager_.removeIfPresent(path_);
    } catch (...) {  // NOLINT(bugprone-empty-catch): the operation's own error is what the caller sees
    }
  }
  PathRemovalGuard(const PathRemovalGuard&) = delete;
  PathRemovalGuard& operator=(const PathRemovalGuard&) = delete;

  const Path& path() const noexcept { return path_; }
  // What the operation built now stands at `path` (it was renamed); a failure removes it there.
  void moved(Path path) { path_ = std::move(path); }
  void dismiss() noexcept { armed_ = false; }

 private:
  const FileManager& fileManager_;
  Path path_;
  bool armed_ = true;
};

}  // namespace lumarc
