#pragma once

// What the plan review sheet shows of one stored plan, worked out without a widget: the kind, every text
// that depends on it, the summary rows, one display record per change, the state badge and the rewritten
// warnings. All texts are rendered in the window's language when the review is made; the sheet makes a new
// one whenever the plan, the language or the moment of drawing changes.
//
// Kind: the metadata's "planType", compared exactly: "global-configuration" is a user-level plan,
// "plugin-lifecycle" a plugin plan, "mcp-configuration" an MCP plan; anything else, a missing key, missing
// metadata and no plan at all read as a project plan.
//
// Paths: a change with scope "project-state" is shown at its absolute place under the data root, found by the
// core's ProjectLockStore (never recomputed here); every change of a user-level plan under the plan's
// folder; every other change as its stored relative path. Hashes are never shortened.

#include <QString>
#include <optional>
#include <vector>

#include "LumarcApp/Model/Text/BadgeTone.hpp"
#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Transactions/PlanMismatch.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"

namespace lumarc {

enum class PlanKind { project, userLevel, plugin, mcp };

// The kind of a plan by its "planType" metadata; a project plan without a plan.
PlanKind planKindOf(const std::optional<StoredDeploymentPlan>& stored);
// The plan's metadata value for `key`; none without metadata or without the key.
std::optional<std::string> planMetadataValue(const DeploymentPlan& plan, const std::string& key);

// The line naming where and how a plan no longer fits the files, in the window's language: a file or folder
// it changes holds something else now, only a file it read changed, or what it would write is there already.
// Where several changed, the first kMismatchPathsNamed are named and the rest counted. The review's
// changedLine, and the lists of waiting plans say the same.
inline constexpr qsizetype kMismatchPathsNamed = 3;
QString planMismatchLine(const PlanMismatch& mismatch);

struct PlanReviewRow {
  QString label;
  QString value;
  bool monospaced = false;
  // The plan's identifier and fingerprints: what a reviewer compares, not what they weigh; the first to give
  // up their room where what will be written or run needs it.
  bool identifier = false;
  bool operator==(const PlanReviewRow&) const = default;
};

struct PlanChangeRow {
  QString actionText;                   // the translated action word
  BadgeTone tone = BadgeTone::warning;  // positive only for "add"
  QString path;                         // the displayed path
  QString summary;
  QString hashLine;    // the fingerprints before and after, each by its first digits
  QString hashDetail;  // the same line with each fingerprint whole: the line's tooltip
  // Scope "project-state": the program's own record of the project under the data root, not a file the
  // project holds.
  bool projectState = false;
  bool operator==(const PlanChangeRow&) const = default;
};

struct PlanStateBadge {
  QString text;
  BadgeTone tone = BadgeTone::warning;
  bool operator==(const PlanStateBadge&) const = default;
};

// The orange line under a user-level plan's rows, untranslated.
inline constexpr QStringView kUserLevelNotice = u"此操作影响当前用户在该 AI 工具中的全部项目。";

struct PlanReview {
  PlanKind kind = PlanKind::project;
  QString title;
  QString subtitle;
  QString approvalTitle;
  QString confirmationTitle;
  QString confirmationMessage;  // empty without a plan
  QString changeCount;
  QString firstNotice;
  QString thirdNotice;
  // "待人工批准", "已过期", "无法批准" for a plan whose content cannot be verified or that no longer fits the
  // files, or, for a plan the store records as applied, "已完成"; none without a plan.
  std::optional<PlanStateBadge> badge;
  // For a plan that no longer fits the files: the red line naming the file or folder that changed since the
  // plan was made, saying whether the plan writes it or only read it, or that what the plan would write is
  // there already; empty otherwise.
  QString changedLine;
  // For a plan that cannot be approved: what to do instead, below the problems that name the files; empty
  // otherwise. Such a plan can be discarded from the review.
  QString nextStep;
  bool isBlocked() const noexcept { return !nextStep.isEmpty(); }
  // Past its approval time (and not applied): blocked too, but nothing to discard, since the store lets it go
  // by itself; the next step is to make the plan again.
  bool expired = false;
  // The summary rows (the validity, which says how long after it was made a plan may be approved, only for a
  // plan that can be approved), then the rows of a user-level or plugin plan. A plan that cannot be approved
  // has the subtitle that says so, and no notes or notices: nothing on its sheet speaks of approving it.
  std::vector<PlanReviewRow> rows;
  // A user-level plan carries the orange kUserLevelNotice line under its rows; the plan's own note of the same
  // words is not said again among the warnings.
  bool showsUserLevelNotice = false;
  std::vector<PlanChangeRow> changes;
  // The plan's notes rewritten and translated, one per line, split by tone: those that ask the reviewer for
  // care (orange) and those that only inform. Notes of one sentence about several skills or paths are said
  // once, naming them all. Each is empty when the plan has no such note.
  QString warnings;
  QString information;

  // `now` decides the expiry (strictly later than expiresAt); `runtimePaths` gives the data root for
  // "project-state" paths; `verified` is false when what the plan would write or run cannot be verified
  // (PlanContent's problems), and `mismatch` says where and how the plan no longer fits the files
  // (AppModel::planMismatchOf); no approval from this review can mend either.
  static PlanReview of(const std::optional<StoredDeploymentPlan>& stored,
                       const LumarcRuntimePaths& runtimePaths, Date now, bool verified = true,
                       const std::optional<PlanMismatch>& mismatch = std::nullopt);
};

}  // namespace lumarc
