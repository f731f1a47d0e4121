#pragma once

// The two records the service facade hands its callers besides the core's own:
//
//   ProjectServiceSummary  one registered project as projects() reports it: what the project should hold
//                          (its draft, else its manifest, else what is there), what is observed in it, its
//                          lock status and every issue found.
//   ApplyServiceResult     what apply() did: the operation that carried the plan out, the paths it changed
//                          (or the plugin it ran for), its journal, and the plugin command's message.
//
// JSON: keys equal the field names, UUIDs as upper-case text. Every key of a summary is required when
// decoding; a result's "message" is written only when present and may be missing (or null) when decoding,
// its other keys are required. Decoding throws JsonDecodeError.

#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Projects/ProjectInspection.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

struct ProjectServiceSummary {
  Uuid id;
  std::string name;
  std::string path;  // the registration's canonical path
  std::vector<std::string> agents;
  std::vector<std::string> desiredSkillIDs;
  std::vector<std::string> observedSkillIDs;
  std::vector<std::string> instructionIDs;
  std::string lockStatus;  // "absent", "unlocked", "valid", "stale" or "corrupt"
  std::vector<std::string> issues;
  std::vector<ProjectSkillObservation> skillObservations;

  bool operator==(const ProjectServiceSummary&) const = default;
};

struct ApplyServiceResult {
  Uuid operationID;
  Uuid planID;
  std::string planDigest;
  std::vector<std::string> changedPaths;
  std::string journalPath;
  std::optional<std::string> message;  // a plugin command's outcome; absent for file transactions

  bool operator==(const ApplyServiceResult&) const = default;
};

void to_json(Json& json, const ProjectServiceSummary& summary);
void from_json(const Json& json, ProjectServiceSummary& summary);
void to_json(Json& json, const ApplyServiceResult& result);
void from_json(const Json& json, ApplyServiceResult& result);

}  // namespace lumarc
