#include "LumarcCore/Transactions/PlanMismatch.hpp"

#include <algorithm>
#include <set>
#include <string>

namespace lumarc {

namespace {

// The places after `first` that the check names when asked about one change, or one read file, at a time.
std::vector<Path> otherPlaces(const DeploymentPlan& plan, const Path& first, bool readFiles,
                              const ChangedTargetCheck& changedTarget) {
  std::vector<Path> others;
  const auto add = [&](const DeploymentPlan& single) {
    std::optional<Path> changed = changedTarget(single);
    if (changed && *changed != first && std::find(others.begin(), others.end(), *changed) == others.end())
      others.push_back(std::move(*changed));
  };
  DeploymentPlan single = plan;
  single.changes.clear();
  single.observations.reset();
  if (readFiles) {
    for (const PlannedObservation& observation : plan.observations.value_or(std::vector<PlannedObservation>{})) {
      single.observations = std::vector<PlannedObservation>{observation};
      add(single);
    }
    return others;
  }
  for (const PlannedChange& change : plan.changes) {
    single.changes = {change};
    add(single);
  }
  return others;
}

}  // namespace

std::optional<PlanMismatch> planMismatch(const DeploymentPlan& plan,
                                         const ChangedTargetCheck& changedTarget) {
  std::optional<Path> changed = changedTarget(plan);
  if (!changed) return std::nullopt;

  DeploymentPlan unread = plan;
  unread.observations.reset();
  const std::optional<Path> writtenChanged = changedTarget(unread);
  if (!writtenChanged) {
    std::vector<Path> others = otherPlaces(plan, *changed, true, changedTarget);
    return PlanMismatch{std::move(*changed), PlanMismatchKind::readFileChanged, std::move(others)};
  }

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
    return PlanMismatch{std::move(*writtenChanged), PlanMismatchKind::alreadyThere, {}};
  }
  std::vector<Path> others = otherPlaces(plan, *writtenChanged, false, changedTarget);
  return PlanMismatch{std::move(*writtenChanged), PlanMismatchKind::changed, std::move(others)};
}

}  // namespace lumarc
