#pragma once

// The service facade's own errors. Each value is one case; the code depends only on the case and the
// Chinese message is the case's text (with its payload, for cases that carry one).
//
//   repositoryNotFound  "REPOSITORY_NOT_FOUND"      no repository root is known, yet an entry of the repository
//                                                   catalog was asked for
//   tooManySelections   "SELECTION_LIMIT_EXCEEDED"  more skills selected for one plan than a plan may place
//   unknownInstruction  "INSTRUCTION_NOT_FOUND"     a selected rule fragment has no text
//   invalidStagingPath  "STAGING_INVALID"           a plan's staging folder lies outside the data root's
//                                                   staging folder
//
//   throw LumarcServiceError::repositoryNotFound();
//   catch (const LumarcServiceError& e) { if (e.kind() == LumarcServiceError::Case::repositoryNotFound) ... }
//
// Two values are equal when they are the same case with equal payloads.

#include <cstddef>
#include <string>
#include <string_view>

#include "LumarcCore/Records/LumarcCodedError.hpp"

namespace lumarc {

class LumarcServiceError : public LumarcCodedError {
 public:
  enum class Case { repositoryNotFound, tooManySelections, unknownInstruction, invalidStagingPath };

  static LumarcServiceError repositoryNotFound();
  static LumarcServiceError tooManySelections(std::size_t count);
  static LumarcServiceError unknownInstruction(const std::string& instructionID);
  static LumarcServiceError invalidStagingPath(const std::string& stagingPath);

  static std::string_view codeOf(Case kind) noexcept;

  Case kind() const noexcept { return kind_; }

  // The message carries the payload of the cases that have one, so comparing it compares the payload.
  bool operator==(const LumarcServiceError& other) const noexcept {
    return kind_ == other.kind_ && message() == other.message();
  }

 private:
  LumarcServiceError(Case kind, std::string message);
  Case kind_;
};

}  // namespace lumarc
