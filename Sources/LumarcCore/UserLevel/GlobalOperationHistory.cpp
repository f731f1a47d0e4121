/*
 * Turns a host's journals into history records, newest first, and holds a plan to the bounds of a
 * user-level change. A record may be undone only while the state file on disk is still the one its
 * operation wrote. The plan check takes the host from the plan's own metadata, compares the plan's
 * roots with the current locations, then tests each path it changes or observes. The plan builder
 * computes the digest and runs this check before it stores a plan.
 */
#include <algorithm>

#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Transactions/DeploymentPlanDigest.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"
#include "LumarcCore/Support/Text.hpp"

// The operation history of a host and the check that a plan is a sound user-level plan.

namespace lumarc {

std::vector<GlobalOperationRecord> GlobalConfigurationManager::history(MCPHost host) const {
  const Path stateFile = locations.stateURL(host);
  const std::optional<std::string> stateHash = hash(stateFile);
  const std::string stateRelative = rootRelativePath(stateFile, locations.transactionRoot(host));

  std::vector<FileTransactionJournal> hostJournals = journals(host);
  // Stable, so operations with equal times keep the order in which they were listed.
  std::stable_sort(hostJournals.begin(), hostJournals.end(),
                   [](const FileTransactionJournal& a, const FileTransactionJournal& b) { return a.createdAt > b.createdAt; });

  std::vector<GlobalOperationRecord> records;
  records.reserve(hostJournals.size());
  for (FileTransactionJournal& journal : hostJournals) {
    std::string action = "deploy";
    if (journal.metadata) {
      if (const auto found = journal.metadata->find("globalAction"); found != journal.metadata->end()) {
        action = found->second;
      }
    }
    // If A left the state file with hash h1 and B then with h2, the file now hashes to h2 and only
    // B qualifies. Worked out before the journal is moved into the record below.
    const bool canUndo =
        journal.state == FileTransactionJournalState::applied &&
        std::any_of(journal.steps.begin(), journal.steps.end(), [&](const FileTransactionStep& step) {
          return step.relativePath == stateRelative && step.afterHash == stateHash;
        });
    records.push_back(GlobalOperationRecord{std::move(journal), std::move(action), canUndo});
  }
  return records;
}

void GlobalConfigurationManager::validate(const DeploymentPlan& plan) const {
  if (!plan.metadata || plan.metadata->empty()) throw DeploymentError::invalidPlan();
  const auto hostValue = plan.metadata->find("globalHost");
  if (hostValue == plan.metadata->end()) throw DeploymentError::invalidPlan();
  const std::optional<MCPHost> host = parseMCPHost(hostValue->second);
  if (!host) throw DeploymentError::invalidPlan();

  const Path skillsRoot = locations.skillsRoot(*host);
  // A differing skills root means the location changed after planning, so the plan counts as
  // stale, not invalid. A plan without this entry passes on to the next checks.
  if (const auto planned = plan.metadata->find("globalSkillsRoot");
      planned != plan.metadata->end() && planned->second != skillsRoot.string()) {
    throw FileTransactionError::staleFile(skillsRoot.string());
  }
  validateSkillsRoot(*host);

  const Path root = locations.transactionRoot(*host);
  if (plan.projectPath != root.string()) throw DeploymentError::invalidPlan();
  if (FileManager::resolve(root) != root) throw DeploymentError::symlinkDetected(root.string());

  // Observed paths obey the same rules as changed ones; a plan without observations adds none.
  std::vector<std::string> relativePaths;
  for (const PlannedChange& change : plan.changes) relativePaths.push_back(change.relativePath);
  for (const PlannedObservation& observation : plan.observations.value_or(std::vector<PlannedObservation>{})) {
    relativePaths.push_back(observation.relativePath);
  }
  const Path stateFile = locations.stateURL(*host);
  for (const std::string& relativePath : relativePaths) {
    // Only a plain relative path names what it seems to: an absolute one, one with "." or ".." components,
    // an empty one or one that is not UTF-8 is refused before anything is looked up.
    const Path target = FileManager::standardize(appendRelative(root, relativePath));
    // The round trip exposes a disguised path: "a/../b" is standardized to "b" under the root,
    // which differs from the text given, so it is refused.
    if (relativePath.empty() || !text::isValidUtf8(relativePath) || rootRelativePath(target, root) != relativePath) {
      throw DeploymentError::pathOutsideRoot(relativePath);
    }
    // The state file is let through by name, apart from the skills and rules that allowedResource
    // judges.
    if (target != stateFile && !allowedResource(target, *host)) throw DeploymentError::pathOutsideRoot(relativePath);
    check(target, root);
  }
}

std::string GlobalConfigurationManager::planDigest(const DeploymentPlan& plan) {
  // Id, creation time and warnings are not passed in, so they do not alter the digest.
  return calculatePlanDigest(plan.projectPath, "", plan.changes, {}, plan.metadata, std::nullopt, plan.observations);
}

}  // namespace lumarc
