#pragma once

// Tests that mount folders (a bind mount, a file system of its own) run in a private mount namespace, as
// root: the test runs this test binary again under `unshare -m` for itself alone, and that run's result is
// the test's. Where no such namespace can be had (not root, no `unshare`, refused by the container), the
// test is skipped.

#include <filesystem>
#include <string>
#include <vector>

namespace lumarc::testing {

// True in the run that `runCurrentTestInMountNamespace` started: mounts made here are this process's alone.
bool inPrivateMountNamespace();

// Runs the current test in a private mount namespace and reports its result as this test's (its output on
// failure); a skip when no namespace can be had or the run skipped. Call from the test body and return.
void runCurrentTestInMountNamespace();

// Folders mounted over the skills folders below a root, unmounted when the object dies: each a bind mount of
// a folder in `volumes` (the same device, another mount) or a file system of its own (tmpfs). Only in a
// private mount namespace. `mounted()` is false when the kernel refused (the caller skips).
class FolderMounts {
 public:
  enum class Kind { bind, ownFileSystem };
  FolderMounts(const std::vector<std::filesystem::path>& folders, const std::filesystem::path& volumes, Kind kind);
  ~FolderMounts();
  FolderMounts(const FolderMounts&) = delete;
  FolderMounts& operator=(const FolderMounts&) = delete;

  bool mounted() const noexcept { return refused_.empty(); }
  const std::string& refused() const noexcept { return refused_; }

 private:
  std::vector<std::filesystem::path> mounted_;
  std::string refused_;
};

}  // namespace lumarc::testing
