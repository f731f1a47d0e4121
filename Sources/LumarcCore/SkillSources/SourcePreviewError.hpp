#pragma once

// The one error of the source preview service: address and reference checks, the git runs, the workspace
// limits of the candidate scan and the preview records. Six cases carry a text (the payload); the last
// carries nothing. The code depends only on the case.
//
// Messages: `workspaceLimitExceeded` and `corruptPreview` show their payload after a fixed text; the other
// cases show a fixed text only and keep their payload for the caller (it is never part of the message).
//
//   throw SourcePreviewError::invalidRef(ref);
//   catch (const SourcePreviewError& e) { if (e.kind() == SourcePreviewError::Case::gitFailed) ... }
//
// Two values are equal when they are the same case with equal payloads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/LumarcCodedError.hpp"

namespace lumarc {

// The figures of a source refused for its size, each beside its limit, and the largest file met when it is
// known. Sizes are worded in binary units ("1.0 GiB", "512 MiB": sourceSizeText).
struct SourceWorkspaceFigures {
  std::int64_t files = 0;
  std::int64_t maxFiles = 0;
  std::int64_t bytes = 0;
  std::int64_t maxBytes = 0;
  std::string largestFile;  // relative to the source; empty when not known
  std::int64_t largestFileBytes = 0;

  bool operator==(const SourceWorkspaceFigures&) const = default;
};

namespace sourcelimittext {
// The detail of a refusal, "%@" for the values the error's values() gives in order.
// Size and limit, largest file and its size.
inline constexpr const char* sizeWithLargestText = "%@，上限 %@；最大的文件 %@，%@";
// Size and limit.
inline constexpr const char* sizeText = "%@，上限 %@";
// Files and limit.
inline constexpr const char* filesText = "%@ 个文件，上限 %@ 个";
}  // namespace sourcelimittext

// "1.0 GiB", "512 MiB", "3.5 KiB", "100 B": a whole number where the size is an exact multiple of the unit,
// else one decimal.
std::string sourceSizeText(std::int64_t bytes);

class SourcePreviewError : public LumarcCodedError {
 public:
  enum class Case {
    invalidURL,
    invalidRef,
    unsupportedHost,
    gitFailed,
    workspaceLimitExceeded,
    corruptPreview,
    credentialsInURL,
  };

  // The address as the caller passed it (untrimmed), or the local folder's text or path.
  static SourcePreviewError invalidURL(std::string address);
  // The reference as the caller passed it, untrimmed.
  static SourcePreviewError invalidRef(std::string ref);
  // The lower-cased host.
  static SourcePreviewError unsupportedHost(std::string host);
  // The shortened git output.
  static SourcePreviewError gitFailed(std::string output);
  // "<files> 个文件 / <bytes> 字节".
  static SourcePreviewError workspaceLimitExceeded(std::string detail);
  // The payload is the detail sentence filled in Chinese (sourcelimittext): the files beside their limit when
  // there are too many, else the size beside its limit and the largest file when known.
  static SourcePreviewError workspaceLimitExceeded(const SourceWorkspaceFigures& figures);
  // The path of the record that could not be read, or a preview identifier.
  static SourcePreviewError corruptPreview(std::string pathOrID);
  static SourcePreviewError credentialsInURL();

  static std::string_view codeOf(Case kind) noexcept;

  Case kind() const noexcept { return kind_; }
  // Absent only for `credentialsInURL`.
  const std::optional<std::string>& payload() const noexcept { return payload_; }
  // For a refusal made from figures: the detail sentence (sourcelimittext) and its values, for the window to
  // word in its language; empty otherwise.
  const std::string& detailSentence() const noexcept { return detailSentence_; }
  const std::vector<std::string>& detailValues() const noexcept { return detailValues_; }

  bool operator==(const SourcePreviewError& other) const noexcept {
    return kind_ == other.kind_ && payload_ == other.payload_;
  }

 private:
  SourcePreviewError(Case kind, std::optional<std::string> payload);

  Case kind_;
  std::optional<std::string> payload_;
  std::string detailSentence_;
  std::vector<std::string> detailValues_;
};

}  // namespace lumarc
