#pragma once

// The deployment planner: turns the selection for one local project (hosts, skills, rule fragments, the
// managed rule block's identifier, the install method) into a complete change plan, ready to be stored,
// approved and applied by the file-transaction executor.
//
// A run, in order (the first failure ends it):
//   1. the project root must be an existing folder (canonical);             PROJECT_NOT_FOUND
//   2. state root = parent of operationsRoot (else of stagingRoot); lock store over it;
//   3. the state files' paths must be safe (no links);                      PATH_OUTSIDE_ROOT / PATH_SYMLINK
//   4. previous manifest and lock are loaded; a lock needs its manifest and must validate against it;
//   5. the ownership receipt proven by applied journals (fails while an operation is unfinished);
//   6. the rule block identifier must match [a-z0-9][a-z0-9._-]{0,63};     RULE_MARKER_INVALID
//   7. the new manifest (lists normalised) and its targets ("claude-code" before "codex");
//   8. the staging folder <stagingRoot>/<PLAN ID> is made empty; from here a failed run removes it;
//   9. each selected skill is looked up in the catalog;                    SKILL_NOT_FOUND / SKILL_BLOCKED
//  10. each slug must be a plain folder name (not empty, ".", "..", no "/" or NUL: PATH_OUTSIDE_ROOT carrying
//      the slug) and no two selected skills may share one (PLAN_INVALID);
//  11. each selected rule fragment must have a text;                        INSTRUCTION_NOT_FOUND
//  12-13. the object store; observations of the state files and of legacy in-project records;
//  14-15. skill placement and deselected skill folders (SkillPlacement.hpp);
//  16. the selected skills must be exactly the manifest's;                  PLAN_INVALID
//  17. rule fragments and rule files (ProjectRuleBlocks.hpp);
//  18. the lock document and the two state files (ProjectStateFiles.hpp);
//  19. without any change other than "noop" the staging folder is removed;  PLAN_NO_CHANGES
//  20. the plan: metadata, ownership receipt (lock hash = SHA-256 of the staged lock's bytes), observations,
//      warnings (the selected skills' licence notes (SkillLicense.hpp), the collected ones, what Codex will
//      not load of the skills and rules (CodexReach.hpp), the object-store summary) and the digest.
//
// The planner writes only into the plan's staging folder, the object store and the pinned version folders; it
// never writes into the project or its state folder. Errors of other components (ProjectLockError,
// FileTransactionError, ManagedBlockError, SkillObjectStoreError, SkillAssetCopyError, PlatformError) pass
// through unchanged. Synchronous; no locks; each run stages into a folder of its own.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LumarcCore/Transactions/DeploymentPlan.hpp"
#include "LumarcCore/Transactions/DeploymentPlanDigest.hpp"
#include "LumarcCore/Records/Catalog.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/WorkerPool.hpp"
#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

class DeploymentPlanner {
 public:
  CatalogDocument catalog;                    // only its entries are used
  Path repositoryRoot;                        // the object store's root; catalog paths are relative to it
  Path stagingRoot;                           // each plan stages into stagingRoot/<PLAN ID>
  std::optional<Path> operationsRoot;         // the executor's journals; its parent is the state root
  std::map<std::string, Path> skillSourceURLs;  // skill identifier -> current folder (overrides the path)
  std::optional<Path> versionsRoot;           // pinned version folders; required by the link method
  // Codex's home, whose config.toml sets how much of a project's rules Codex reads (CodexReach.hpp); without
  // it the plan counts with Codex's default limit. Not set by the constructor.
  std::optional<Path> codexRoot;
  // Claude Code's own folder (CLAUDE_CONFIG_DIR, else ~/.claude), whose CLAUDE.md is the user's rather than a
  // folder's above the project (ClaudeReach.hpp). Not set by the constructor.
  std::optional<Path> claudeRoot;
  // The user's home, where Claude Code's `@~/…` imports lead. Not set by the constructor.
  std::optional<Path> home;
  // The skills the user collected from the hosts' own skill folders (the installed-skill scan's imports):
  // their own, so the plan weighs no licence for them. Not set by the constructor.
  std::set<std::string> installedSkillIDs;
  FileManager fileManager;
  Clock clock;
  UuidGenerator idGenerator;
  // The threads that read skill sources and target folders ahead of their placement; the plan is the same
  // whatever their number.
  WorkerPool workerPool;

  // init(catalog:repositoryRoot:stagingRoot:operationsRoot:skillSourceURLs:versionsRoot:fileManager:clock:
  // idGenerator:); stores every field unchanged.
  DeploymentPlanner(CatalogDocument catalog, Path repositoryRoot, Path stagingRoot, std::optional<Path> operationsRoot,
                    std::map<std::string, Path> skillSourceURLs, std::optional<Path> versionsRoot,
                    FileManager fileManager = FileManager(), Clock clock = systemNow,
                    UuidGenerator idGenerator = Uuid::random);

  // `skillBodies` is accepted and never read. `fragments`: rule-fragment identifier -> text.
  DeploymentPlan makePlan(const Path& projectPath, const DeploymentRequest& request,
                          const std::map<std::string, std::string>& skillBodies,
                          const std::map<std::string, std::string>& fragments) const;

  // The plan digest (DeploymentPlanDigest.hpp).
  static std::string calculateDigest(const std::string& projectPath, const std::string& manifestDigest,
                                     const std::vector<PlannedChange>& changes,
                                     const std::vector<std::string>& selectedSkills,
                                     const std::optional<std::map<std::string, std::string>>& metadata,
                                     const std::optional<ProjectOwnershipReceipt>& ownershipReceipt,
                                     const std::optional<std::vector<PlannedObservation>>& observations) {
    return calculatePlanDigest(projectPath, manifestDigest, changes, selectedSkills, metadata, ownershipReceipt,
                               observations);
  }
  // The same digest of a plan this planner made, from the plan alone (its manifestDigest and selectedSkills
  // included): what apply compares with the digest the user reviewed.
  static std::string planDigest(const DeploymentPlan& plan) {
    return calculatePlanDigest(plan.projectPath, plan.manifestDigest.value_or(""), plan.changes,
                               plan.selectedSkills.value_or(std::vector<std::string>{}), plan.metadata,
                               plan.ownershipReceipt, plan.observations);
  }
};

}  // namespace lumarc
