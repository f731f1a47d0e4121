#pragma once

// The own error of user-level configuration. Its cases carry no payload and compare by case; the message is
// the case's Chinese text.
//
//   corruptState     "GLOBAL_STATE_CORRUPT"     the state or draft file cannot be decoded, does not belong to
//                                               this host and these locations, or no applied operation wrote
//                                               it; a rules file that is not UTF-8
//   baselineMissing  "GLOBAL_BASELINE_MISSING"  a baseline copy, a backup or a staged rules text is missing or
//                                               has another hash than recorded
//   staleOperation   "GLOBAL_OPERATION_STALE"   the operation asked to be undone is not the latest one that
//                                               wrote the state file on disk

#include <string_view>

#include "LumarcCore/Records/LumarcCodedError.hpp"

namespace lumarc {

class GlobalConfigurationError : public LumarcCodedError {
 public:
  enum class Case { corruptState, baselineMissing, staleOperation };

  static GlobalConfigurationError corruptState() { return GlobalConfigurationError(Case::corruptState); }
  static GlobalConfigurationError baselineMissing() { return GlobalConfigurationError(Case::baselineMissing); }
  static GlobalConfigurationError staleOperation() { return GlobalConfigurationError(Case::staleOperation); }

  static std::string_view codeOf(Case kind) noexcept;
  static std::string_view messageOf(Case kind) noexcept;

  Case kind() const noexcept { return kind_; }
  bool operator==(const GlobalConfigurationError& other) const noexcept { return kind_ == other.kind_; }

 private:
  explicit GlobalConfigurationError(Case kind);
  Case kind_;
};

}  // namespace lumarc
