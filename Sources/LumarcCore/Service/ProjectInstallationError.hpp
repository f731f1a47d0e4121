#pragma once

// The errors of the installation entry points, worded for the agent that calls them through the companion
// executable (they name its tool "presets_list" and its command "lumarc projects add").
//
//   unregisteredProject      "PROJECT_NOT_REGISTERED"      no registration has the canonical path
//   presetNotFound           "PRESET_NOT_FOUND"            no preset has the identifier
//   presetRequiresLocalPlan  "PRESET_REQUIRES_LOCAL_PLAN"  the preset carries plugins or MCP connections
//   invalidTarget            "INVALID_ARGUMENTS"           not exactly one of project id and absolute path
//   emptySelection           "SELECTION_REQUIRED"          nothing to install
//
// Two errors are equal when case and payload are equal.

#include <optional>
#include <string>

#include "LumarcCore/Records/LumarcCodedError.hpp"

namespace lumarc {

class ProjectInstallationError : public LumarcCodedError {
 public:
  enum class Case { unregisteredProject, presetNotFound, presetRequiresLocalPlan, invalidTarget, emptySelection };

  static ProjectInstallationError unregisteredProject(const std::string& path);
  static ProjectInstallationError presetNotFound(const std::string& presetID);
  static ProjectInstallationError presetRequiresLocalPlan(const std::string& presetID);
  static ProjectInstallationError invalidTarget();
  static ProjectInstallationError emptySelection();

  Case kind() const noexcept { return kind_; }
  const std::optional<std::string>& payload() const noexcept { return payload_; }

  bool operator==(const ProjectInstallationError& other) const noexcept {
    return kind_ == other.kind_ && payload_ == other.payload_;
  }

 private:
  ProjectInstallationError(Case kind, std::string code, std::string message, std::optional<std::string> payload);

  Case kind_;
  std::optional<std::string> payload_;
};

}  // namespace lumarc
