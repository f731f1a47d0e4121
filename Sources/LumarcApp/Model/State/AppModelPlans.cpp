#include "LumarcApp/Model/State/AppModel.hpp"

// Turning the user's choices into stored plans, approving and applying the plan under review, and what is
// read again afterwards. The facade builds, stores and applies every plan; the model owns the preconditions,
// the busy flag, the history line and the messages.

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <exception>
#include <set>
#include <utility>

#include "LumarcApp/Model/State/AgentNames.hpp"
#include "LumarcApp/Model/Plans/PlanContent.hpp"
#include "LumarcApp/Model/Plans/PlanReview.hpp"
#include "LumarcApp/Model/Plans/PlanReviewRefusal.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Records/LumarcServiceError.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

namespace {

std::optional<std::string> metadataValue(const StoredDeploymentPlan& stored, std::string_view key) {
  if (!stored.plan.metadata) return std::nullopt;
  const auto found = stored.plan.metadata->find(std::string(key));
  if (found == stored.plan.metadata->end()) return std::nullopt;
  return found->second;
}

QString hostDisplayName(const std::optional<std::string>& rawValue) {
  const std::optional<MCPHost> host = rawValue ? parseMCPHost(*rawValue) : std::nullopt;
  if (!host) return u"未识别工具"_s;
  return QString::fromUtf8(displayName(*host));
}

// What a history line names: a plugin plan's host, action and plugin, else the folder the plan worked on.
QString historyTarget(const StoredDeploymentPlan& stored) {
  if (planTypeOf(stored.plan) == kPlanTypePluginLifecycle) {
    return hostDisplayName(metadataValue(stored, "pluginHost")) + u" · "_s +
           UserFacingText::changeAction(metadataValue(stored, "pluginAction").value_or("")) + u" "_s +
           QString::fromStdString(metadataValue(stored, "pluginID").value_or("unknown"));
  }
  return QString::fromStdString(Path(stored.plan.projectPath).filename().string());
}

}  // namespace

void AppModel::prepareUserSkillPlan(const std::vector<std::string>& skillIDs,
                                    const std::vector<std::string>& agents, SkillInstallMethod method,
                                    bool adoptExisting) {
  assertOnModelThread();
  try {
    if (!service_) throw LumarcServiceError::repositoryNotFound();
    StoredDeploymentPlan plan = service_->makeUserSkillPlan(skillIDs, agents, method, adoptExisting,
                                                            LumarcRuntimePaths::homeDirectory());
    setPreparedPlan(std::move(plan));
    setPlanPresented(true);
    setActionMessage(LocalizedText(u"已生成用户级技能计划；等待本机人工批准"_s));
  } catch (...) {
    setLibraryError(UserFacingText::userLevelError(std::current_exception()));
  }
}

void AppModel::prepareDeploymentPlan() {
  assertOnModelThread();
  const std::optional<std::size_t> index = selectedProjectIndex();
  const std::optional<Uuid> projectID = index ? Uuid::parse(projects_[*index].id) : std::nullopt;
  if (!projectID) {
    setActionMessage(LocalizedText(u"请先添加并选择一个项目"_s));
    return;
  }
  if (!service_) {
    setActionMessage(LocalizedText(u"未找到技能库目录，无法生成部署计划"_s));
    return;
  }
  const ProjectRecord project = projects_[*index];
  // Said before the planner is asked: without a host there is nothing to plan, and nothing is damaged.
  if (project.agents.empty()) {
    setActionMessage(LocalizedText(u"请至少选择一个 AI 工具（Codex 或 Claude Code），再预览变更。"_s));
    return;
  }
  const auto& templates = snapshot_.templates;
  const bool fragmentsKnown =
      std::all_of(project.fragments.begin(), project.fragments.end(), [&](const std::string& id) {
        return std::any_of(templates.begin(), templates.end(),
                           [&](const TemplateRecord& record) { return record.id == id; });
      });
  if (!fragmentsKnown) {
    setActionMessage(LocalizedText(u"草稿中有找不到的AGENTS 片段，请重新选择预设或AGENTS 片段"_s));
    return;
  }

  const WorkingScope working(*this);
  const std::vector<std::string> agents = canonicalAgentIDs(project.agents);
  // A set iterates in ascending byte order, which is code-point order for UTF-8.
  const std::vector<std::string> skillIDs(project.draftSkillIDs.begin(), project.draftSkillIDs.end());
  try {
    draftStore_.save(*projectID, skillIDs, project.fragments, agents, project.draftPlugins,
                     project.draftMCPServers);
    StoredDeploymentPlan plan = service_->makePlan(*projectID, skillIDs, project.fragments, agents,
                                                   std::string(kRuleBlockID), skillInstallMethod_);
    setPreparedPlan(std::move(plan));
    markConflict(project.id, std::nullopt);
    setPlanPresented(true);
    setActionMessage(LocalizedText(u"已生成变更计划；等待本机人工批准"_s));
  } catch (...) {
    setPreparedPlan(std::nullopt);
    setPlanPresented(false);
    // The badge follows this refusal: the file it names now, or none ("nothing to change" is a preview that
    // passed, and a refusal for another reason names no file of the user's to check).
    markConflict(project.id, refusedFile(std::current_exception()));
    setActionMessage(planRefusalMessage(std::current_exception(), std::filesystem::path(project.path)));
  }
}

void AppModel::markConflict(const std::string& projectID, const std::optional<QString>& file) {
  ProjectConflictMap conflicts = projectConflicts_;
  if (file) {
    conflicts[projectID] = *file;
  } else {
    conflicts.erase(projectID);
  }
  setProjectConflicts(std::move(conflicts));
}

bool AppModel::approveAndApplyPreparedPlan() {
  assertOnModelThread();
  if (!preparedPlan_) {
    setActionMessage(LocalizedText(u"没有可用的计划，请先预览变更"_s));
    return false;
  }
  const WorkingScope working(*this);
  try {
    // The digest of the plan the sheet showed, held since the review: approval and apply are bound to it,
    // never to what plan.json says by now.
    const Uuid planID = preparedPlan_->plan.id;
    const std::string reviewedDigest = preparedPlan_->plan.digest;
    planStore_.approve(planID, reviewedDigest);
    if (!service_) throw LumarcServiceError::repositoryNotFound();
    const ApplyServiceResult result = service_->apply(planID, reviewedDigest);
    setPreparedPlan(planStore_.load(planID));
    const StoredDeploymentPlan applied = *preparedPlan_;
    const std::string kind = planTypeOf(applied.plan);

    if (kind == kPlanTypeGlobalConfiguration) {
      const std::optional<std::string> hostValue = metadataValue(applied, "globalHost");
      const std::optional<MCPHost> host = hostValue ? parseMCPHost(*hostValue) : std::nullopt;
      if (host && *host != globalConfiguration_.host()) globalConfiguration_.selectHost(*host);
      globalConfiguration_.didApply();
    }

    const QDateTime appliedAt = QDateTime::fromSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::seconds>(clock_().time_since_epoch()).count());
    const QString line = QLocale::system().toString(appliedAt, QLocale::ShortFormat) + u" · "_s +
                         historyTarget(applied) + u" · "_s + QString::number(result.changedPaths.size()) +
                         u" 项目标"_s;
    insertHistoryLine(0, line);
    if (history_.size() > kHistoryLength) {
      QStringList kept = history_;
      kept.resize(kHistoryLength);
      setHistory(std::move(kept));
    }

    reloadProjects(Uuid::parse(selectedProjectID_.toStdString()));
    refreshMCPConfigurations();
    selectAppliedMCPServer(applied.plan);
    if (kind == kPlanTypePluginLifecycle) refreshPlugins();
    setPlanPresented(false);
    setActionMessage(LocalizedText(UserFacingText::applyResult(result.message)));
    return true;
  } catch (...) {
    const StoredDeploymentPlan& reviewed = *preparedPlan_;
    LocalizedText refusal =
        applyRefusalMessage(std::current_exception(), reviewed, planMismatchOf(reviewed),
                            QString::fromStdString(planStore_.recordPath(reviewed.plan.id).string()));
    // An expired plan leaves the lists; one that no longer fits the files is shown there as such.
    refreshPendingPlans();
    setActionMessage(std::move(refusal));
    return false;
  }
}

std::optional<QString> AppModel::changedFileOf(const StoredDeploymentPlan& stored) const {
  assertOnModelThread();
  if (!service_) return std::nullopt;
  try {
    const std::optional<Path> changed = service_->changedTarget(stored);
    if (changed) return QString::fromStdString(changed->string());
  } catch (...) {  // NOLINT(bugprone-empty-catch)
    // The disk could not be read here; the apply gate reads it again.
  }
  return std::nullopt;
}

std::optional<PlanMismatch> AppModel::planMismatchOf(const StoredDeploymentPlan& stored) const {
  assertOnModelThread();
  if (!service_) return std::nullopt;
  try {
    return planMismatch(stored.plan, [&](const DeploymentPlan& asked) {
      StoredDeploymentPlan variant = stored;
      variant.plan = asked;
      return service_->changedTarget(variant);
    });
  } catch (...) {  // NOLINT(bugprone-empty-catch)
    // The disk could not be read here; the apply gate reads it again.
  }
  return std::nullopt;
}

bool AppModel::discardPreparedPlan() {
  assertOnModelThread();
  if (!preparedPlan_) return false;
  return discardPendingPlan(*preparedPlan_);
}

bool AppModel::discardPendingPlan(const StoredDeploymentPlan& plan) {
  assertOnModelThread();
  // Copied: the prepared plan may be the one taken away.
  const StoredDeploymentPlan discarded = plan;
  const WorkingScope working(*this);
  try {
    if (!service_) throw LumarcServiceError::repositoryNotFound();
    service_->discardPlan(discarded.plan.id, discarded.plan.digest);
  } catch (...) {
    setActionMessage(LocalizedText(UserFacingText::error(std::current_exception())));
    return false;
  }
  if (preparedPlan_ && preparedPlan_->plan.id == discarded.plan.id) {
    setPreparedPlan(std::nullopt);
    setPlanPresented(false);
  }
  refreshPendingPlans();
  setActionMessage(LocalizedText(u"已放弃这份计划，未写入或运行任何内容。"_s));
  return true;
}

void AppModel::cancelPreparedPlan() {
  assertOnModelThread();
  const std::optional<StoredDeploymentPlan> cancelled = preparedPlan_;
  setPreparedPlan(std::nullopt);
  setPlanPresented(false);
  if (!cancelled) return;
  StoredDeploymentPlan stored;
  try {
    stored = planStore_.load(cancelled->plan.id);
  } catch (...) {
    return;
  }
  if (stored.approvalState != DeploymentApprovalState::pending) return;
  if (stored.isExpired(clock_())) {
    setActionMessage(LocalizedText(u"计划未批准，未写入或运行任何内容；计划已过期，如仍需要请重新生成。"_s));
    return;
  }
  // The lists the message points to show the plan from now on.
  refreshPendingPlans();
  // One truth per plan: one that cannot be approved is not said to be reviewable until a time.
  if (changedPlans_.contains(stored.id().string()) || !PlanContent::of(stored).isVerified()) {
    setActionMessage(planKindOf(stored) == PlanKind::project
                         ? LocalizedText(u"计划无法批准，未写入或运行任何内容；可在项目页或“AI 接入”页放弃这份计划。"_s)
                         : LocalizedText(u"计划无法批准，未写入或运行任何内容；可在“AI 接入”页放弃这份计划。"_s));
    return;
  }
  // Written when drawn, so that the time follows a later change of language.
  const LocalizedText::Argument until(stored.expiresAt);
  setActionMessage(
      planKindOf(stored) == PlanKind::project
          ? LocalizedText(u"计划未批准，未写入或运行任何内容；%@ 前可在项目页或“AI 接入”页审阅。"_s,
                          {until})
          : LocalizedText(u"计划未批准，未写入或运行任何内容；%@ 前可在“AI 接入”页审阅。"_s,
                          {until}));
}

void AppModel::refreshMCPStatus(const MCPServerRecord& row) {
  assertOnModelThread();
  setSelectedMCPID(QString::fromStdString(row.id));
  refreshMCPConfigurations();
  setActionMessage(
      LocalizedText(u"已重新读取 %@ 的 AI 工具配置；没有启动服务"_s, {QString::fromStdString(row.name)}));
}

}  // namespace lumarc
