#pragma once

// Removes a package folder that a save or an import has begun, unless the operation reached its end and
// dismissed the guard. Errors of the removal are ignored: the operation's own error is the one reported.

#include <utility>

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

class SkillLibraryPackageGuard {
 public:
  SkillLibraryPackageGuard(const FileManager& fileManager, Path folder)
      : fileManager_(fileManager), folder_(std::move(folder)) {}
  ~SkillLibraryPackageGuard() {
    if (armed_) {
      try {
        fileManager_.removeIfPresent(folder_);
      } catch (...) {  // NOLINT(bugprone-empty-catch): the original failure is what the caller sees
      }
    }
  }
  SkillLibraryPackageGuard(const SkillLibraryPackageGuard&) = delete;
  SkillLibraryPackageGuard& operator=(const SkillLibraryPackageGuard&) = delete;

  void dismiss() noexcept { armed_ = false; }

 private:
  const FileManager& fileManager_;
  Path folder_;
  bool armed_ = true;
};

}  // namespace lumarc
