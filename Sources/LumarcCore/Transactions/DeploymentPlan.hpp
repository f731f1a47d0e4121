#pragma once

// The records of a change plan. Every change the system makes to a project, to a host's configuration or to
// the user-level folders is first a DeploymentPlan listing PlannedChange records; it is shown, approved and
// only then applied. A plan never changes after its planner made it (digest included, see
// DeploymentPlanDigest.hpp); the plan store keeps it unchanged while the approval state moves on.
//
// `metadata["planType"]` names the plan kind: "skill-deployment" (project plans), "global-configuration",
// "mcp-configuration", "plugin-lifecycle". A plan without metadata, or without that key, is a project plan
// (planTypeOf).
//
// JSON (keys equal the field names, unknown keys ignored, absent optionals left out and never null):
//   PlannedChange   requires "action", "relativePath", "unifiedDiff"; "scope", "beforeHash", "afterHash" read
//                   as absent when missing or null.
//   DeploymentPlan  requires "id" (upper-case UUID text), "projectPath", "createdAt" (ISO date), "digest",
//                   "changes", "warnings", "isApplied"; "metadata", "ownershipReceipt", "observations",
//                   "manifestDigest", "selectedSkills" read as absent when missing or null.
// A missing required key or a wrong type throws JsonDecodeError; the plan store turns that into its own error.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Transactions/ProjectOwnership.hpp"
#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

// One planned file change.
struct PlannedChange {
  // Absent: relative to the plan's projectPath. "project-state": the project's state files in the data
  // directory. The executor refuses any other scope.
  std::optional<std::string> scope;
  std::string action;  // "add", "update" or "remove"
  std::string relativePath;  // "/"-separated, relative to the root named by scope
  std::optional<std::string> beforeHash;  // absent when the target did not exist
  std::optional<std::string> afterHash;   // absent for "remove"
  std::string unifiedDiff;  // a one-line summary for review; not covered by the digest

  PlannedChange() = default;
  // The scope comes last here although it is the first field.
  PlannedChange(std::string action, std::string relativePath, std::optional<std::string> beforeHash,
                std::optional<std::string> afterHash, std::string unifiedDiff,
                std::optional<std::string> scope = std::nullopt)
      : scope(std::move(scope)),
        action(std::move(action)),
        relativePath(std::move(relativePath)),
        beforeHash(std::move(beforeHash)),
        afterHash(std::move(afterHash)),
        unifiedDiff(std::move(unifiedDiff)) {}

  bool operator==(const PlannedChange&) const = default;
};

// The content of one change plan, identified by `id` (also the name of its folder in the plan store).
struct DeploymentPlan {
  Uuid id;
  std::string projectPath;  // absolute path of the folder the plan works on
  Date createdAt{};
  std::string digest;  // 64 lower-case hexadecimal digits
  std::vector<PlannedChange> changes;  // in plan order: shown and digested in this order
  std::vector<std::string> warnings;
  bool isApplied = false;  // false in every plan a planner makes; the store's approval state is what counts
  std::optional<std::map<std::string, std::string>> metadata;
  std::optional<ProjectOwnershipReceipt> ownershipReceipt;  // the state the plan leaves behind (project plans)
  std::optional<std::vector<PlannedObservation>> observations;  // what must still hold at apply
  // The project planner's digest inputs that are not otherwise part of the plan, kept so that apply can work
  // the digest out again from the plan alone (absent in plans of other kinds and in older project plans).
  std::optional<std::string> manifestDigest;
  std::optional<std::vector<std::string>> selectedSkills;

  bool operator==(const DeploymentPlan&) const = default;
};

inline constexpr std::string_view kPlanTypeSkillDeployment = "skill-deployment";
inline constexpr std::string_view kPlanTypeGlobalConfiguration = "global-configuration";
inline constexpr std::string_view kPlanTypeMCPConfiguration = "mcp-configuration";
inline constexpr std::string_view kPlanTypePluginLifecycle = "plugin-lifecycle";

// The kind a plan is applied as: its metadata's "planType", or "skill-deployment" when there is none.
std::string planTypeOf(const DeploymentPlan& plan);

// How a skill is placed into a host's skill folder: a managed link to its pinned version folder, or an
// independent copy. JSON: the raw value; any other text fails decoding.
enum class SkillInstallMethod { symlink, copy };

inline constexpr std::array<SkillInstallMethod, 2> kAllSkillInstallMethods = {SkillInstallMethod::symlink,
                                                                             SkillInstallMethod::copy};
std::string_view toString(SkillInstallMethod method) noexcept;
// Exactly "symlink" or "copy" (case-sensitive); nothing for any other text.
std::optional<SkillInstallMethod> parseSkillInstallMethod(std::string_view rawValue) noexcept;

// The selection a project plan is made from. Not persisted.
struct DeploymentRequest {
  std::vector<std::string> skillIDs;
  std::vector<std::string> instructionIDs;  // rule-fragment identifiers
  std::vector<std::string> agents;  // "codex" and/or "claude-code"
  std::string ruleBlockID;  // "project-rules" from the application
  bool adoptExistingSkills = false;  // take over identical existing skill folders instead of refusing them
  SkillInstallMethod installMethod = SkillInstallMethod::symlink;

  DeploymentRequest() = default;
  // The install method comes before the take-over flag here, the reverse of the field order.
  DeploymentRequest(std::vector<std::string> skillIDs, std::vector<std::string> instructionIDs,
                    std::vector<std::string> agents, std::string ruleBlockID, SkillInstallMethod installMethod,
                    bool adoptExistingSkills)
      : skillIDs(std::move(skillIDs)),
        instructionIDs(std::move(instructionIDs)),
        agents(std::move(agents)),
        ruleBlockID(std::move(ruleBlockID)),
        adoptExistingSkills(adoptExistingSkills),
        installMethod(installMethod) {}

  bool operator==(const DeploymentRequest&) const = default;
};

void to_json(Json& json, const PlannedChange& change);
void from_json(const Json& json, PlannedChange& change);
void to_json(Json& json, const DeploymentPlan& plan);
void from_json(const Json& json, DeploymentPlan& plan);
void to_json(Json& json, SkillInstallMethod method);
void from_json(const Json& json, SkillInstallMethod& method);

}  // namespace lumarc
