#pragma once

// The plan digest: SHA-256 over a canonical text of everything that counts in a plan. Every planner stores
// the digest in its plan; the plan store carries it through approval, and whoever can rebuild the planner's
// inputs recomputes it before apply. The text is a fixed format that must stay byte for byte as it is:
//
//   project=<projectPath>
//   manifest=<manifestDigest>
//   skills=<selectedSkills sorted ascending, joined with ",", duplicates kept>
//   per change, in plan order:   [scope|<scope>]  <action>|<relativePath>|<beforeHash or nil>|<afterHash or nil>
//   per metadata entry, by name: meta|<name>|<value>
//   only with a receipt:         ownership-lock|<lockHash>
//                                ownership|<path>|<hash>        (skillHashes by path)
//                                rule-ownership|<path>|<hash>   (ruleHashes by path, none when absent)
//                                rule-separator|<path>|<text>   (ruleSeparators by path, none when absent;
//                                                                "\r" and "\n" written as \r and \n)
//   per observation, in order:   [observe-scope|<scope>]  observe|<relativePath>|<contentHash or nil>
//
// Every line ends with "\n", the last included; nothing else is trimmed or escaped. Ascending order is the
// system's text order (text::compare). Not covered: the plan's id, createdAt, warnings, isApplied and every
// change's unifiedDiff. Cannot fail; no side effects.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Transactions/DeploymentPlan.hpp"
#include "LumarcCore/Transactions/ProjectOwnership.hpp"

namespace lumarc {

// The canonical text the digest is taken over.
std::string planDigestText(const std::string& projectPath, const std::string& manifestDigest,
                           const std::vector<PlannedChange>& changes, const std::vector<std::string>& selectedSkills,
                           const std::optional<std::map<std::string, std::string>>& metadata,
                           const std::optional<ProjectOwnershipReceipt>& ownershipReceipt,
                           const std::optional<std::vector<PlannedObservation>>& observations);

// 64 lower-case hexadecimal digits: SHA-256 of the UTF-8 bytes of planDigestText.
std::string calculatePlanDigest(const std::string& projectPath, const std::string& manifestDigest,
                                const std::vector<PlannedChange>& changes,
                                const std::vector<std::string>& selectedSkills,
                                const std::optional<std::map<std::string, std::string>>& metadata,
                                const std::optional<ProjectOwnershipReceipt>& ownershipReceipt,
                                const std::optional<std::vector<PlannedObservation>>& observations);

}  // namespace lumarc
