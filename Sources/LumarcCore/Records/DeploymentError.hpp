#pragma once

// The error of planning and apply, shared by the planners, the skill copier, the executor, the library and
// the service facade. Each value is one case; fifteen cases name the identifier, agent or path they are about
// (the payload), four carry nothing. The code depends only on the case; the Chinese message is the case's
// fixed text followed directly by the payload.
//
//   throw DeploymentError::skillSourceMissing(path.string());
//   catch (const DeploymentError& e) { if (e.kind() == DeploymentError::Case::skillSourceMissing) ... }
//
// Two values are equal when they are the same case with equal payloads.

#include <optional>
#include <string>
#include <string_view>

#include "LumarcCore/Records/LumarcCodedError.hpp"

namespace lumarc {

class DeploymentError : public LumarcCodedError {
 public:
  enum class Case {
    skillNotFound,
    skillBlocked,
    pathOutsideRoot,
    skillSourceMissing,
    skillSourceChanged,
    invalidMarkerID,
    planNotFound,
    symlinkDetected,
    projectNotFound,
    unsupportedAgent,
    instructionNotFound,
    unmanagedSkillConflict,
    managedSkillDrift,
    unmanagedRuleConflict,
    managedRuleDrift,
    noChanges,
    planDigestMismatch,
    planAlreadyApplied,
    invalidPlan,
  };

  // Cases with a payload.
  static DeploymentError skillNotFound(std::string skillID);
  static DeploymentError skillBlocked(std::string skillID);
  static DeploymentError pathOutsideRoot(std::string path);
  static DeploymentError skillSourceMissing(std::string path);
  static DeploymentError skillSourceChanged(std::string snapshot);
  static DeploymentError invalidMarkerID(std::string blockID);
  static DeploymentError planNotFound(std::string planID);
  static DeploymentError symlinkDetected(std::string path);
  static DeploymentError projectNotFound(std::string path);
  static DeploymentError unsupportedAgent(std::string agent);
  static DeploymentError instructionNotFound(std::string instructionID);
  static DeploymentError unmanagedSkillConflict(std::string path);
  static DeploymentError managedSkillDrift(std::string path);
  static DeploymentError unmanagedRuleConflict(std::string path);
  static DeploymentError managedRuleDrift(std::string path);
  // Cases without a payload.
  static DeploymentError noChanges();
  static DeploymentError planDigestMismatch();
  static DeploymentError planAlreadyApplied();
  static DeploymentError invalidPlan();

  // The stable code of a case ("SKILL_SOURCE_MISSING"), and whether the case carries a payload.
  static std::string_view codeOf(Case kind) noexcept;
  static bool hasPayload(Case kind) noexcept;

  Case kind() const noexcept { return kind_; }
  // The identifier, agent or path the error names; absent for the four cases without one.
  const std::optional<std::string>& payload() const noexcept { return payload_; }

  bool operator==(const DeploymentError& other) const noexcept {
    return kind_ == other.kind_ && payload_ == other.payload_;
  }

 private:
  DeploymentError(Case kind, std::optional<std::string> payload);

  Case kind_;
  std::optional<std::string> payload_;
};

}  // namespace lumarc
