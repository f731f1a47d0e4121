#pragma once

// What binds an approval to what runs: the digest of a stored plan is worked out again from the plan's own
// content with the digest function of the planner that made it, and must equal the digest the user reviewed.
// An edit of plan.json (a staged copy's afterHash, a plugin's program or arguments, an MCP entry's target) is
// then refused even when the stored `digest` field was left as approved or rewritten to match; the staged
// copies themselves are bound through their afterHash, which the executor and the plugin runner check as they
// read them.
//
//   mcpPlanDigest          the MCP planner's digest: its selection is the host, scope and server name the
//   plan's
//                          metadata names.
//   contentDigest          the digest of a plan of any kind the facade applies, from its content alone; none
//   for
//                          a kind no planner makes.
//   requireReviewedContent throws DeploymentPlanStoreError::digestMismatch unless contentDigest equals
//                          `reviewedDigest`. Only computes; reads nothing from disk.

#include <optional>
#include <string>

#include "LumarcCore/Transactions/DeploymentPlan.hpp"

namespace lumarc {

std::string mcpPlanDigest(const DeploymentPlan& plan);
std::optional<std::string> contentDigest(const DeploymentPlan& plan);
void requireReviewedContent(const DeploymentPlan& plan, const std::string& reviewedDigest);

}  // namespace lumarc
