/*
 * Recomputes a plan's digest by sending it to the digest function for its type, then compares the
 * result with the reviewed one. MCP plans are digested here; the other three kinds go to their own
 * planners.
 */
#include "LumarcCore/Service/PlanContentDigest.hpp"

#include "LumarcCore/Plugins/PluginLifecycleManager.hpp"
#include "LumarcCore/Projects/Deployment.hpp"
#include "LumarcCore/Transactions/DeploymentPlanDigest.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"

namespace lumarc {
namespace {

std::string metadataValue(const DeploymentPlan& plan, const char* key) {
  // Absent metadata and an absent key both read as empty text, so the digest is still computed.
  if (!plan.metadata) return {};
  const auto found = plan.metadata->find(key);
  return found == plan.metadata->end() ? std::string() : found->second;
}

}  // namespace

std::string mcpPlanDigest(const DeploymentPlan& plan) {
  // Host "codex", scope "user" and server "docs" give "mcp:codex:user:docs"; with no metadata the
  // text is "mcp:::".
  const std::string selection = "mcp:" + metadataValue(plan, "host") + ":" + metadataValue(plan, "scope") +
                                ":" + metadataValue(plan, "serverName");
  return calculatePlanDigest(plan.projectPath, "", plan.changes, {selection}, plan.metadata,
                             plan.ownershipReceipt, plan.observations);
}

std::optional<std::string> contentDigest(const DeploymentPlan& plan) {
  const std::string kind = planTypeOf(plan);
  if (kind == kPlanTypeSkillDeployment) return DeploymentPlanner::planDigest(plan);
  if (kind == kPlanTypeGlobalConfiguration) return GlobalConfigurationManager::planDigest(plan);
  if (kind == kPlanTypeMCPConfiguration) return mcpPlanDigest(plan);
  if (kind == kPlanTypePluginLifecycle) return PluginLifecycleManager::planDigest(plan);
  return std::nullopt;
}

void requireReviewedContent(const DeploymentPlan& plan, const std::string& reviewedDigest) {
  // An empty optional equals no string, so a plan of an unknown kind is refused whatever digest
  // was reviewed.
  if (contentDigest(plan) != reviewedDigest) throw DeploymentPlanStoreError::digestMismatch();
}

}  // namespace lumarc
