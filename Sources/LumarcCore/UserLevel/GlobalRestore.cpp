/*
 * Plans the emptying of a host's recorded state and, in baseline mode, first puts each managed
 * resource back to what it was before takeover. makeRestorePlan checks that the state it loaded is
 * the one the builder observed, restore() adds each resource's change to that same builder, and
 * finish() adds the empty state last. A throw on the way destroys the builder, which removes the
 * staging folder.
 */
#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/RegularFileRead.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationError.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"
#include "LumarcCore/UserLevel/GlobalPlanBuilder.hpp"
#include "LumarcCore/UserLevel/GlobalRuleEditing.hpp"

// Handing a host's user-level configuration back to the user, and putting back one owned resource (also for
// resources a deployment no longer selects).

namespace lumarc {

namespace {

constexpr std::string_view kRemoveAddedSkill = "移除鸾匣新增的全局技能，保留其他内容";
constexpr std::string_view kRestoreBaselineSkill = "恢复接管前的原始技能包";
constexpr std::string_view kRestoreRules = "恢复接管前规则，保留后续块外编辑";

}  // namespace

StoredDeploymentPlan GlobalConfigurationManager::makeRestorePlan(MCPHost host, GlobalRestoreMode mode) const {
  const std::optional<GlobalConfigurationState> state = loadState(host);
  if (!state) throw DeploymentError::noChanges();

  GlobalPlanBuilder builder(*this, host, std::string(toString(mode)));
  builder.requireState(state);
  // In any other mode no resource change is planned: the files stay as they are and the new state
  // merely stops owning them.
  if (mode == GlobalRestoreMode::baseline) {
    for (const auto& [path, record] : state->managed) restore(record, Path(path), host, builder);
  }

  if (state->managed.empty() && state->selection.skillIDs.empty() && state->selection.instructionIDs.empty()) {
    throw DeploymentError::noChanges();
  }
  return builder.finish(emptyState(host));
}

void GlobalConfigurationManager::restore(const GlobalManagedResource& record, const Path& url, MCPHost host,
                                         GlobalPlanBuilder& builder) const {
  const std::optional<std::string> before = builder.observe(url);

  if (url == locations.rulesURL(host)) {
    if (!fileManager.exists(url)) throw DeploymentError::managedRuleDrift(url.string());
    const std::string current = readRegularFile(fileManager, url, GlobalRuleEditing::kRulesFileByteLimit);
    // Ownership of the rules file is judged by the block's body alone, so edits outside the block
    // pass here and GlobalRuleEditing::restore carries them over.
    const std::optional<std::string> body = ruleBody(current, url.string());
    if (!body || SkillAssetCopier::sha256(*body) != record.hash || !record.writtenRules) {
      throw DeploymentError::managedRuleDrift(url.string());
    }
    // write() observes the path a second time, so a file that changed since the first observation
    // ends as PLAN_STALE instead of being planned from old text.
    builder.write(
        GlobalRuleEditing::restore(current, *record.writtenRules, record.originalRules, url.string()), url,
        std::string(kRestoreRules));
    return;
  }

  if (!before || *before != record.hash) throw DeploymentError::managedSkillDrift(url.string());
  if (!record.baselineID) {
    builder.append(url, before, std::nullopt, std::string(kRemoveAddedSkill));
    return;
  }
  const Path baseline = baselineURL(*record.baselineID);
  // The baseline is hashed before it is staged, because the change below names record.baselineHash
  // as its result without hashing the staged copy.
  const std::optional<std::string> baselineHash = hash(baseline);
  if (!baselineHash || !record.baselineHash || *baselineHash != *record.baselineHash) {
    throw GlobalConfigurationError::baselineMissing();
  }
  const Path staged = builder.staged(url);
  fileManager.createDirectories(staged.parent_path());
  fileManager.copyItem(baseline, staged, Durability::deferred);
  builder.append(url, before, record.baselineHash, std::string(kRestoreBaselineSkill));
}

}  // namespace lumarc
