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

#include <optional>
#include <string>
#include <string_view>

#include "LumarcCore/Records/LumarcCodedError.hpp"

namespace lumarc {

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
  // The path of the record that could not be read, or a preview identifier.
  static SourcePreviewError corruptPreview(std::string pathOrID);
  static SourcePreviewError credentialsInURL();

  static std::string_view codeOf(Case kind) noexcept;

  Case kind() const noexcept { return kind_; }
  // Absent only for `credentialsInURL`.
  const std::optional<std::string>& payload() const noexcept { return payload_; }

  bool operator==(const SourcePreviewError& other) const noexcept {
    return kind_ == other.kind_ && payload_ == other.payload_;
  }

 private:
  SourcePreviewError(Case kind, std::optional<std::string> payload);

  Case kind_;
  std::optional<std::string> payload_;
};

}  // namespace lumarc
