#pragma once

// Why a stored plan no longer fits the disk, for the sentence that refuses it. The refusal itself is the
// apply gate's (FileTransactionExecutor::changedTarget names the first place that no longer holds what the
// plan recorded); this tells three cases apart, so that the sentence is true of the plan:
//
//   changed          a file or folder the plan changes holds something else now;
//   readFileChanged  only a file the plan read (one of its observations) changed: every file the plan
//                    writes is as it was when the plan was made;
//   alreadyThere     every file the plan changes outside the program's own records already holds what the
//                    plan would write (another plan wrote the same), and nothing else it read changed.
//
// Worked out by asking the same check about the plan without its observations, and about the plan as if it
// had been applied, and, for the others, about each change (or each read file) on its own; nothing is
// written.

#include <functional>
#include <optional>
#include <vector>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Transactions/DeploymentPlan.hpp"

namespace lumarc {

enum class PlanMismatchKind { changed, readFileChanged, alreadyThere };

struct PlanMismatch {
  Path path;  // the first place that no longer fits, as the check named it
  PlanMismatchKind kind = PlanMismatchKind::changed;
  // Every other place of the same kind that no longer fits, in the plan's order: the files the plan changes
  // (changed), or the files it read (readFileChanged); none for alreadyThere.
  std::vector<Path> others;

  bool operator==(const PlanMismatch&) const = default;
};

// The first place where a plan no longer fits the disk (FileTransactionExecutor::changedTarget or a facade
// around it); none while it fits.
using ChangedTargetCheck = std::function<std::optional<Path>(const DeploymentPlan&)>;

// None while `plan` fits the disk. Errors of `changedTarget` pass through.
std::optional<PlanMismatch> planMismatch(const DeploymentPlan& plan, const ChangedTargetCheck& changedTarget);

}  // namespace lumarc
