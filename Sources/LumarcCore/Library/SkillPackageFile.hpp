#pragma once

// A skill package's attached files (everything in the package folder except the top-level SKILL.md) and the
// read-only preview of one of them. The operations that list, locate and preview attached files belong to
// SkillLibraryStore (attachedFiles, attachedFileURL, previewAttachedFile); they are implemented in
// SkillPackageFile.cpp and write nothing.
//
// Listing takes at most `skillPackageListingLimit` items from the folder walk (folders and excluded items
// count too) and then fails with SkillPackageError::fileLimitExceeded. A preview reads at most
// SkillLibraryStore::previewByteLimit + 1 bytes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "LumarcCore/Records/LumarcCodedError.hpp"

namespace lumarc {

inline constexpr std::size_t skillPackageListingLimit = 12'000;

struct SkillPackageFile {
  std::string path;        // relative to the package folder, "/"-separated, never starting with "/"
  std::int64_t bytes = 0;  // size as the file system reports it; 0 when unknown

  const std::string& id() const noexcept { return path; }
  // Last component ("guide.md" for docs/guide.md).
  std::string name() const;
  // Everything before the last component ("docs" for docs/guide.md), empty at the top of the package.
  std::string directory() const;

  bool operator==(const SkillPackageFile&) const = default;
};

struct SkillFilePreview {
  enum class Kind { text, unsupported, tooLarge };

  Kind kind = Kind::unsupported;
  std::string text;  // the whole file, unchanged; only for Kind::text

  static SkillFilePreview makeText(std::string text) { return {Kind::text, std::move(text)}; }
  static SkillFilePreview unsupported() { return {Kind::unsupported, {}}; }
  static SkillFilePreview tooLarge() { return {Kind::tooLarge, {}}; }

  bool operator==(const SkillFilePreview&) const = default;
};

// Classifies the bytes read from the start of a file (at most limit + 1 of them): more than `limit` bytes is
// tooLarge; a zero byte, invalid UTF-8 or a scalar below U+0020 other than tab, line feed and carriage return
// is unsupported; anything else is the text unchanged.
SkillFilePreview classifyPreviewBytes(std::string bytes, std::uint64_t limit);

class SkillPackageError : public LumarcCodedError {
 public:
  enum class Case { fileLimitExceeded };

  explicit SkillPackageError(Case kind);
  static SkillPackageError fileLimitExceeded() { return SkillPackageError(Case::fileLimitExceeded); }

  Case kind() const noexcept { return kind_; }
  bool operator==(const SkillPackageError& other) const noexcept { return kind_ == other.kind_; }

 private:
  Case kind_;
};

}  // namespace lumarc

template <>
struct std::hash<lumarc::SkillPackageError> {
  std::size_t operator()(const lumarc::SkillPackageError& error) const noexcept {
    return std::hash<int>()(static_cast<int>(error.kind()));
  }
};
