/*
 * Turns one stored deployment plan into the finished texts, summary rows, change rows and badge
 * that a reviewer reads before approving it. PlanReview::of drives the work: the plan's metadata
 * gives a kind, the kind picks the fixed wording, and the helpers then fill the same PlanReview
 * step by step. The order of those steps matters, because isBlocked only reads nextStep, so
 * whatever sets nextStep has to run before the parts that ask whether the plan is blocked.
 * planMismatchLine, planMetadataValue and planKindOf also stand on their own, for callers that
 * need one answer without a whole review.
 */
#include "LumarcApp/Model/Plans/PlanReview.hpp"

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <exception>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCore/Records/MCP.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// A fingerprint's digits shown in a change's line.
constexpr qsizetype kShownFingerprintDigits = 12;

// "codex" and "claude-code" name their host; anything else gives `unknown`.
QString hostName(const std::optional<std::string>& value, const QString& unknown) {
  // A missing value and one that does not parse end the same way, so a caller passes a single
  // fallback for both.
  const std::optional<MCPHost> host = value ? parseMCPHost(*value) : std::nullopt;
  return host ? QString::fromUtf8(displayName(*host)) : unknown;
}

QString utf8(const std::string& text) {
  return QString::fromUtf8(text);
}

// Reads review.kind, which must be set first. The switch has no default, so a new PlanKind needs
// its own case here or its three titles stay empty. The subtitle and notices set below are
// provisional: PlanReview::of replaces or clears them when the plan turns out to be blocked.
void setKindTexts(PlanReview& review) {
  switch (review.kind) {
    case PlanKind::userLevel:
      review.title = L10n::text(u"全局配置计划"_s);
      review.approvalTitle = L10n::text(u"批准并更新全局配置"_s);
      review.confirmationTitle = L10n::text(u"确认更新当前用户的全局配置？"_s);
      break;
    case PlanKind::plugin:
      review.title = L10n::text(u"插件变更计划"_s);
      review.approvalTitle = L10n::text(u"批准并执行命令"_s);
      review.confirmationTitle = L10n::text(u"执行这条插件命令？"_s);
      break;
    case PlanKind::mcp:
      review.title = L10n::text(u"MCP 配置计划"_s);
      review.approvalTitle = L10n::text(u"批准并写入配置"_s);
      review.confirmationTitle = L10n::text(u"更新 AI 工具配置？"_s);
      break;
    case PlanKind::project:
      review.title = L10n::text(u"变更计划"_s);
      review.approvalTitle = L10n::text(u"批准并写入项目"_s);
      review.confirmationTitle = L10n::text(u"确认写入这个项目？"_s);
      break;
  }
  // Only a plugin plan runs a command; the other three kinds change files and share one wording
  // about backups and restoring.
  if (review.kind == PlanKind::plugin) {
    review.subtitle =
        L10n::text(u"核对 AI 工具、插件、影响范围和将运行的命令。批准后，鸾匣会调用对应工具完成操作。"_s);
    review.firstNotice = L10n::text(u"批准仅对当前计划、插件、范围、清单和命令参数有效"_s);
    review.thirdNotice = L10n::text(u"执行前重新读取插件状态；变化会使计划失效，命令不自动重试"_s);
  } else {
    review.subtitle = L10n::text(u"核对目标路径、内容指纹和变更内容。写入前会备份原文件并保存操作记录。"_s);
    review.firstNotice = L10n::text(u"批准仅对当前计划、目标路径和原文件内容有效"_s);
    review.thirdNotice = L10n::text(u"写入前再次核对原文件内容；任一步失败会尝试恢复"_s);
  }
}

// Labels the row that holds plan.projectPath, whose meaning differs by kind. The project case
// breaks out to the final return, which also gives the function a value on every path.
QString firstSummaryLabel(PlanKind kind) {
  switch (kind) {
    case PlanKind::userLevel:
      return L10n::text(u"全局事务目录"_s);
    case PlanKind::plugin:
      return L10n::text(u"工作目录"_s);
    case PlanKind::mcp:
      return L10n::text(u"配置目录"_s);
    case PlanKind::project:
      break;
  }
  return L10n::text(u"项目"_s);
}

QString displayedPath(const StoredDeploymentPlan& stored, const PlannedChange& change, PlanKind kind,
                      const LumarcRuntimePaths& runtimePaths) {
  // The scope is tested before the kind, so a "project-state" change of a user-level plan is also
  // looked up through the lock store and not joined to the plan's folder.
  if (change.scope == "project-state") {
    try {
      const ProjectLockStore store(Path(stored.plan.projectPath), runtimePaths.applicationSupportRoot());
      return utf8((store.directoryURL() / change.relativePath).string());
    } catch (const std::exception&) {
      // The store resolves links of both roots; a root that cannot be walked keeps the stored relative path.
      return utf8(change.relativePath);
    }
  }
  if (kind == PlanKind::userLevel)
    return utf8((Path(stored.plan.projectPath) / change.relativePath).string());
  return utf8(change.relativePath);
}

PlanChangeRow changeRow(const StoredDeploymentPlan& stored, const PlannedChange& change, PlanKind kind,
                        const LumarcRuntimePaths& runtimePaths) {
  PlanChangeRow row;
  row.actionText = L10n::text(UserFacingText::changeAction(change.action));
  row.tone = change.action == "add" ? BadgeTone::positive : BadgeTone::warning;
  row.path = displayedPath(stored, change, kind, runtimePaths);
  row.projectState = change.scope == "project-state";
  row.summary = UserFacingText::planSummary(change);
  // A fingerprint is told apart by its first digits; a 64-digit one would wrap in the middle of the card.
  const auto line = [&](qsizetype digits) {
    // A hash that is present is cut to `digits`; one that is absent becomes `none`, whose wording
    // depends on which side it stands for.
    const auto shown = [digits](const std::optional<std::string>& hash, const QString& none) {
      return hash ? utf8(*hash).left(digits) : none;
    };
    const QString before = shown(change.beforeHash, L10n::text(u"不存在"_s));
    // For a plugin an absent afterHash says "not recorded", while for a file it says that nothing
    // will exist there.
    if (kind == PlanKind::plugin) {
      return L10n::tr(
          LocalizedText(u"观察 %@ · 命令 %@"_s, {before, shown(change.afterHash, L10n::text(u"未记录"_s))}));
    }
    // A removal leaves nothing there: said as the before of an addition is.
    return L10n::tr(LocalizedText(u"旧 %@ · 新 %@"_s, {before, shown(change.afterHash, L10n::text(u"不存在"_s))}));
  };
  row.hashLine = line(kShownFingerprintDigits);
  // QString::left returns the whole string for a negative length, so -1 gives the same line with
  // uncut fingerprints.
  row.hashDetail = line(-1);
  return row;
}

// The first match wins. An applied plan reads as done even after its expiry or when it no longer
// fits the files, and a plan that cannot be approved says so even if it has expired as well.
std::optional<PlanStateBadge> stateBadge(const StoredDeploymentPlan& stored, Date now, bool approvable) {
  if (stored.approvalState == DeploymentApprovalState::applied) {
    return PlanStateBadge{L10n::text(u"已完成"_s), BadgeTone::positive};
  }
  if (!approvable) return PlanStateBadge{L10n::text(u"无法批准"_s), BadgeTone::danger};
  if (stored.isExpired(now)) return PlanStateBadge{L10n::text(u"已过期"_s), BadgeTone::danger};
  return PlanStateBadge{L10n::text(u"待人工批准"_s), BadgeTone::warning};
}

// Appends to the rows already present and adds nothing for project and MCP plans. For a user-level
// plan it also sets showsUserLevelNotice, which the loop over the notes in PlanReview::of reads
// later.
void addKindRows(PlanReview& review, const DeploymentPlan& plan) {
  if (review.kind == PlanKind::userLevel) {
    review.rows.push_back(
        {L10n::text(u"AI 工具 / 使用范围"_s),
         hostName(planMetadataValue(plan, "globalHost"), {}) + u" / "_s + L10n::text(u"当前用户的全部项目"_s),
         false});
    review.showsUserLevelNotice = true;
  }
  if (review.kind == PlanKind::plugin) {
    const QString scope = L10n::text(UserFacingText::metadata(
        planMetadataValue(plan, "pluginScope").value_or(""), UserFacingText::MetadataField::pluginScope));
    review.rows.push_back(
        {L10n::text(u"AI 工具 / 使用范围"_s),
         hostName(planMetadataValue(plan, "pluginHost"), L10n::text(u"未识别工具"_s)) + u" / "_s + scope,
         false});
    const std::optional<std::string> pluginID = planMetadataValue(plan, "pluginID");
    review.rows.push_back(
        {L10n::text(u"插件标识"_s), pluginID ? utf8(*pluginID) : L10n::text(u"未知"_s), true});
    // A missing digest and an empty one are treated alike: the row then explains that none was
    // given, and it is not marked as an identifier because there is nothing to compare.
    const std::string digest = planMetadataValue(plan, "pluginExpectedManifestDigest").value_or("");
    review.rows.push_back({L10n::text(u"目标清单指纹"_s),
                           digest.empty() ? L10n::text(u"未指定（仅允许唯一记录）"_s) : utf8(digest), true,
                           !digest.empty()});
  }
}

// The refusal of a plan that no longer fits the files (such a plan is never approved), true of what
// changed (planMismatchLine), and what to do.
void setMismatchLines(PlanReview& review, const PlanMismatch& mismatch) {
  review.changedLine = planMismatchLine(mismatch);
  review.nextStep =
      mismatch.kind == PlanMismatchKind::alreadyThere
          ? L10n::text(u"这份计划的改动都已在文件中，无需批准，也不会写入或运行任何内容。请放弃这份计划。"_s)
          : L10n::text(
                u"这份计划与现在的文件不符，无法批准，也不会写入或运行任何内容。请放弃这份计划；如仍需要这些变更，请重新生成计划。"_s);
}

// The notes in the window's words, in the plan's order; a sentence about one name that recurs with other
// names (the licence of each skill) is said once where it first appears, with the names joined.
std::vector<UserFacingText::PlanNote> planNotes(const std::vector<std::string>& notes) {
  std::vector<UserFacingText::PlanNote> said;
  for (const std::string& text : notes) {
    UserFacingText::PlanNote note = UserFacingText::planNote(text);
    // This reference points into `note`, so it must not be read after `note` is moved into the
    // list below.
    const auto& arguments = note.text.arguments();
    // Only a sentence with exactly one raw argument can be merged. For any other note the search
    // below matches nothing, so it is kept as its own entry.
    const bool named = arguments.size() == 1 && arguments[0].isRaw();
    // The caution flag has to match too, otherwise a name could slip from the warnings into the
    // plain information or the other way round.
    const auto earlier = std::find_if(said.begin(), said.end(), [&](const UserFacingText::PlanNote& other) {
      return named && other.text.key() == note.text.key() && other.caution == note.caution;
    });
    if (earlier == said.end()) {
      said.push_back(std::move(note));
      continue;
    }
    // The joined names become the single argument again, so later notes can be added in turn: "a",
    // then "a, b", then "a, b, c". The entry keeps the position of its first note.
    const QString names = earlier->text.arguments()[0].raw() + u", "_s + arguments[0].raw();
    earlier->text = LocalizedText(earlier->text.key(), {names});
  }
  return said;
}

}  // namespace

QString planMismatchLine(const PlanMismatch& mismatch) {
  const QString path = utf8(mismatch.path.string());
  // The other paths are not listed here, since the sentence itself covers the plan's remaining
  // changes.
  if (mismatch.kind == PlanMismatchKind::alreadyThere) {
    return L10n::tr(LocalizedText(u"%@ 已是这份计划要写入的内容，计划的其他改动也都已在文件中。"_s, {path}));
  }
  const bool read = mismatch.kind == PlanMismatchKind::readFileChanged;
  if (mismatch.others.empty()) {
    return read ? L10n::tr(LocalizedText(u"生成这份计划后，它读取过的这个文件已改变（计划不写入这个文件）：%@"_s, {path}))
                : L10n::tr(LocalizedText(u"生成这份计划后，这个文件或目录已改变：%@"_s, {path}));
  }
  // Every one of them, the first few by name: a user who mends one file should not find the next one only
  // after the next refusal.
  QStringList named = {path};
  // `named` already holds the main path, so at most kMismatchPathsNamed - 1 of the others are
  // added.
  for (std::size_t index = 0; index < mismatch.others.size() && named.size() < kMismatchPathsNamed; ++index) {
    named << utf8(mismatch.others[index].string());
  }
  QString places = named.join(L10n::text(u"、"_s));
  // The total is the others plus the main path. With 4 others, 3 paths are named and 4 + 1 - 3 = 2
  // are counted; with 2 others all are named and nothing is counted. `named` never holds more than
  // that total, so the unsigned subtraction cannot wrap.
  const std::size_t more = mismatch.others.size() + 1 - static_cast<std::size_t>(named.size());
  if (more > 0) places = L10n::tr(LocalizedText(u"%@，另有 %@ 个"_s, {places, more}));
  return read ? L10n::tr(LocalizedText(u"生成这份计划后，它读取过的这些文件已改变（计划不写入这些文件）：%@"_s, {places}))
              : L10n::tr(LocalizedText(u"生成这份计划后，这些文件或目录已改变：%@"_s, {places}));
}

std::optional<std::string> planMetadataValue(const DeploymentPlan& plan, const std::string& key) {
  if (!plan.metadata) return std::nullopt;
  const auto found = plan.metadata->find(key);
  if (found == plan.metadata->end()) return std::nullopt;
  return found->second;
}

PlanKind planKindOf(const std::optional<StoredDeploymentPlan>& stored) {
  if (!stored) return PlanKind::project;
  // Stays an optional on purpose: an empty one equals none of the constants below, so a plan
  // without the key falls through to the project kind.
  const std::optional<std::string> type = planMetadataValue(stored->plan, "planType");
  if (type == kPlanTypeGlobalConfiguration) return PlanKind::userLevel;
  if (type == kPlanTypePluginLifecycle) return PlanKind::plugin;
  if (type == kPlanTypeMCPConfiguration) return PlanKind::mcp;
  return PlanKind::project;
}

PlanReview PlanReview::of(const std::optional<StoredDeploymentPlan>& stored,
                          const LumarcRuntimePaths& runtimePaths, Date now, bool verified,
                          const std::optional<PlanMismatch>& mismatch) {
  PlanReview review;
  review.kind = planKindOf(stored);
  setKindTexts(review);
  const std::size_t changeCount = stored ? stored->plan.changes.size() : 0;
  review.changeCount = review.kind == PlanKind::plugin
                           ? L10n::tr(LocalizedText(u"工具命令 %@ 项"_s, {changeCount}))
                           : L10n::tr(LocalizedText(u"文件变更 %@ 项"_s, {changeCount}));
  // Without a plan the result has its kind texts and a count of 0, but no badge, rows or
  // confirmation message. nextStep is empty, so such a review does not count as blocked.
  if (!stored) return review;

  const DeploymentPlan& plan = stored->plan;
  const QString projectPath = utf8(plan.projectPath);
  review.confirmationMessage =
      review.kind == PlanKind::plugin
          ? L10n::tr(LocalizedText(
                u"将在 %@ 调用 AI 工具运行命令。批准只对本次计划有效；插件状态变化或命令失败会保留操作记录。"_s,
                {projectPath}))
          : L10n::tr(LocalizedText(
                u"将修改 %@ 中列出的 %@ 项内容。批准只对本次计划有效；文件内容改变后需要重新生成计划。"_s,
                {projectPath, changeCount}));
  review.badge = stateBadge(*stored, now, verified && !mismatch);
  // An applied plan gets no next step, so it is never blocked and keeps its full rows and notes.
  // For the rest the first reason wins: a mismatch, then unverifiable content, then expiry.
  // `expired` therefore stays false for an old plan that also has a mismatch.
  if (stored->approvalState != DeploymentApprovalState::applied) {
    if (mismatch) {
      setMismatchLines(review, *mismatch);
    } else if (!verified) {
      review.nextStep = L10n::text(u"这份计划无法批准，也不会写入或运行任何内容。请放弃这份计划，然后重新生成计划。"_s);
    } else if (stored->isExpired(now)) {
      review.expired = true;
      // The earlier of the recorded expiry and creation plus lifetime is shown. If the lifetime
      // were 60 minutes, a plan made at 10:00 whose record says 12:00 would be reported as expired
      // at 11:00.
      review.nextStep = L10n::tr(LocalizedText(
          u"这份计划已于 %@ 过期，不能再批准，也不会写入或运行任何内容。如仍需要这些变更，请重新生成计划并审阅。"_s,
          {L10n::date(std::min(stored->expiresAt, Date(stored->plan.createdAt + kPlanLifetime)))}));
    }
  }
  // This assigns the whole list, so it has to come before every push_back, including those in
  // addKindRows.
  review.rows = {
      {firstSummaryLabel(review.kind), projectPath, true},
      {L10n::text(u"计划"_s), QString::fromStdString(plan.id.string()), true, true},
      {L10n::text(u"计划指纹"_s), utf8(plan.digest), true, true},
  };
  // How long it may be approved means nothing for a plan that cannot be approved at all.
  if (!review.isBlocked()) {
    // Derived from kPlanLifetime so that the text follows the constant; a part of a minute is
    // dropped.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(kPlanLifetime).count();
    review.rows.push_back({L10n::text(u"有效至"_s),
                           L10n::tr(LocalizedText(u"%@（计划生成后 %@ 分钟内可以批准）"_s,
                                                  {L10n::date(stored->expiresAt), static_cast<qsizetype>(minutes)})),
                           false});
  }
  // Must run before the notes are read, because it decides whether the user-level note is left out
  // there.
  addKindRows(review, plan);
  // Filled before the blocked case returns, so a blocked plan still lists its changes.
  for (const PlannedChange& change : plan.changes) {
    review.changes.push_back(changeRow(*stored, change, review.kind, runtimePaths));
  }
  // A plan that cannot be approved says what blocks it and how to take it away, nothing else: the notes and
  // promises are what to weigh before an approval that will not come.
  if (review.isBlocked()) {
    // Replaces the subtitle chosen by setKindTexts, which asks the reader to weigh an approval.
    review.subtitle = review.expired ? L10n::text(u"这份计划已过期，不能再批准。"_s)
                                     : L10n::text(u"这份计划无法批准，只能放弃。"_s);
    review.firstNotice.clear();
    review.thirdNotice.clear();
    return review;
  }
  QStringList warnings;
  QStringList information;
  // Notes are compared by their untranslated key, so the skip below works in whatever language the
  // window uses.
  for (const UserFacingText::PlanNote& note : planNotes(plan.warnings)) {
    // Said once, under the rows.
    if (review.showsUserLevelNotice && note.text.key() == kUserLevelNotice) continue;
    (note.caution ? warnings : information).append(L10n::tr(note.text));
  }
  review.warnings = warnings.join(u'\n');
  review.information = information.join(u'\n');
  return review;
}

}  // namespace lumarc
