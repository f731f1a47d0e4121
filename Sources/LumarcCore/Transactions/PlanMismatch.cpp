#include "LumarcCore/Transactions/PlanMismatch.hpp"

#include <set>
#include <string>

namespace lumarc {

std::optional<PlanMismatch> planMismatch(const DeploymentPlan& plan,
                                         const ChangedTargetCheck& changedTarget) {
  std::optional<Path> changed = changedTarget(plan);
  if (!changed) return std::nullopt;

  DeploymentPlan unread = plan;
  unread.observations.reset();
  const std::optional<Path> writtenChanged = changedTarget(unread);
  if (!writtenChanged) return PlanMismatch{std::move(*changed), PlanMismatchKind::readFileChanged};

  // The plan as if applied: each change's target holding its after-state. The project's state files are left
  // out, changed or read: their lock names the plan that wrote it, so another plan's never matches, and they
  // are the program's own records, not what the user asked for. What the plan read and does not change must
  // still hold.
  DeploymentPlan applied = plan;
  applied.changes.clear();
  std::set<std::string> written;
  for (const PlannedChange& change : plan.changes) {
    if (change.scope) continue;
    PlannedChange after = change;
    after.beforeHash = change.afterHash;
    applied.changes.push_back(std::move(after));
    written.insert(change.relativePath);
  }
  if (applied.observations) {
    std::erase_if(*applied.observations, [&](const PlannedObservation& observation) {
      return observation.scope || written.contains(observation.relativePath);
    });
  }
  if (!applied.changes.empty() && !changedTarget(applied)) {
    return PlanMismatch{std::move(*writtenChanged), PlanMismatchKind::alreadyThere};
  }
  return PlanMismatch{std::move(*writtenChanged), PlanMismatchKind::changed};
}

}  // namespace lumarc
