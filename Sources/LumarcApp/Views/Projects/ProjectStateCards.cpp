/*
 * Builds the parts of a project's detail that report state held by the model: the skill folders
 * found in the project, its issues, the plans waiting for approval and the line that leads to
 * them. Each builder reads the model once and returns null when it has nothing to show, otherwise
 * a widget owned by `parent` that the caller still has to place. The code here connects to no
 * model signal, so later changes show only after a rebuild. Card and line both take their plans
 * from pendingPlansOf, which keeps their totals equal when they are built from the same state.
 */
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "LumarcApp/Model/Plans/PlanName.hpp"
#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/ButtonSideRoom.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/PathLabel.hpp"
#include "LumarcApp/Views/Components/PlanPresentation.hpp"
#include "LumarcApp/Views/Components/SkillSourceAddresses.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/Components/TintedPanel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Projects/AdaptiveBadgeRow.hpp"
#include "LumarcApp/Views/Projects/ProjectDetailCards.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

TokenLabel* note(const QString& text, QWidget* parent) {
  auto* label = new TokenLabel(text, AppFont::secondary(), SystemColor::secondary, parent);
  label->setWordWrap(true);
  return label;
}

QString utf8(const std::string& text) {
  return QString::fromStdString(text);
}

// The library skill the folder was identified as, if the library still holds it.
const SkillEntry* identifiedSkill(const AppModel& model, const ProjectSkillObservation& observation) {
  if (!observation.skillID) return nullptr;
  for (const SkillEntry& entry : model.snapshot().catalog.entries) {
    // The result points into the catalog and is no copy, so callers should use it at once and keep
    // no pointer past a change of the snapshot.
    if (entry.id == *observation.skillID) return &entry;
  }
  return nullptr;
}

}  // namespace

// The words are compared exactly, case included. Any other status, an empty one too, reads as
// content still to be checked, so a new word shows that text until it gets its own line here.
QString observationStatus(const std::string& status) {
  if (status == "matching") return L10n::text(u"内容匹配"_s);
  if (status == "drifted") return L10n::text(u"存在本地修改"_s);
  if (status == "symlink") return L10n::text(u"符号链接，保留不改"_s);
  return L10n::text(u"内容待核对"_s);
}

// Plans are matched by the project's path, not its id, and come back as copies in the model's
// order, so a caller's list stays as it is if the model's changes.
std::vector<StoredDeploymentPlan> pendingPlansOf(const AppModel& model, const ProjectRecord& project) {
  std::vector<StoredDeploymentPlan> plans;
  for (const StoredDeploymentPlan& plan : model.pendingPlans()) {
    if (plan.plan.projectPath == project.path) plans.push_back(plan);
  }
  return plans;
}

QWidget* makeObservationsCard(AppModel& model, const ProjectRecord& project, QWidget& parent) {
  const auto found = model.projectSkillObservations().find(project.id);
  // No entry for the project and an entry with an empty list are treated alike.
  if (found == model.projectSkillObservations().end() || found->second.empty()) return nullptr;
  auto* card = new SurfaceCard(false, &parent);
  card->setObjectName(u"projects.observations"_s);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(10);
  stack->addWidget(new TokenLabel(L10n::text(u"项目技能现状"_s), AppFont::heading(), AppColor::ink, card));
  stack->addWidget(note(
      L10n::text(
          u"项目原有技能会保留。取消选择只会移除鸾匣写入且未经修改的技能；仍需在 AI 工具中确认是否加载。"_s),
      card));
  const SkillSourceAddresses sources(model);
  QFont pathFont = AppFont::code();
  pathFont.setPixelSize(AppFont::metadata().pixelSize());
  for (const ProjectSkillObservation& observation : found->second) {
    auto* row = new QWidget(card);
    row->setObjectName(u"projects.observation."_s + utf8(observation.relativePath));
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    // A skill the library knows is named as the skill chooser names it, its source after it; another
    // folder by its own name.
    const SkillEntry* skill = identifiedSkill(model, observation);
    // A folder not matched to a library skill is named by the last part of its path:
    // "skills/review" shows as "review".
    auto* name =
        new TokenLabel(skill ? utf8(skill->slug) : utf8(Path(observation.relativePath).filename().string()),
                       AppFont::semibold(AppFont::secondary()), AppColor::ink, row);
    name->setObjectName(u"projects.observation.name"_s);
    name->setWordWrap(true);
    lines->addWidget(name);
    if (skill) {
      auto* source = new IdentifierLabel(utf8(sources.of(*skill)), pathFont, SystemColor::secondary, row);
      source->setObjectName(u"projects.observation.source"_s);
      source->setCopiedIdentifier(utf8(skill->id));
      lines->addWidget(source);
    }
    auto* badges = new AdaptiveBadgeRow(row);
    // Only the exact word "managed" gives the app's own label; any other ownership reads as
    // already in the project.
    badges->addBadge(new StatusBadge(
        observation.ownership == "managed" ? L10n::text(u"由鸾匣管理"_s) : L10n::text(u"项目已有"_s),
        BadgeTone::neutral));
    // Only "matching" is neutral. A symlink is left unchanged yet still gets the warning tone, as
    // does an unknown status.
    badges->addBadge(new StatusBadge(observationStatus(observation.status), observation.status == "matching"
                                                                                ? BadgeTone::neutral
                                                                                : BadgeTone::warning));
    lines->addWidget(badges);
    // Two folders such as "a/review" and "b/review" can share a name above, so the path is what
    // tells their rows apart.
    lines->addWidget(new PathLabel(utf8(observation.relativePath), pathFont, SystemColor::secondary, row));
    stack->addWidget(row);
  }
  return card;
}

QWidget* makeIssuesCard(AppModel& model, const ProjectRecord& project, QWidget& parent) {
  const auto found = model.projectIssues().find(project.id);
  if (found == model.projectIssues().end() || found->second.empty()) return nullptr;
  auto* card = new SurfaceCard(false, &parent);
  card->setObjectName(u"projects.issues"_s);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(8);
  stack->addWidget(new SymbolLabel(u"exclamationmark.triangle"_s, L10n::text(u"需要检查"_s),
                                   AppFont::heading(), SystemColor::orange, card));
  // Issues keep the stored order and are not merged, so two that translate to the same sentence
  // give two lines.
  for (const std::string& issue : found->second) {
    // The core's own wording is never shown: only the window's sentence for it.
    stack->addWidget(note(
        L10n::text(UserFacingText::diagnostic(issue, UserFacingText::DiagnosticContext::project)), card));
  }
  return card;
}

QWidget* makePendingPlansCard(AppModel& model, const ProjectRecord& project, QWidget& parent) {
  const std::vector<StoredDeploymentPlan> plans = pendingPlansOf(model, project);
  if (plans.empty()) return nullptr;
  auto* card = new SurfaceCard(false, &parent);
  card->setObjectName(u"projects.pendingPlans"_s);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(10);
  auto* header = new QHBoxLayout;
  // Its lines wrap: a listed plan never makes the detail too wide to stand beside the project list.
  auto* heading = new SymbolLabel(u"tray.full"_s, L10n::text(u"待你批准的计划"_s), AppFont::heading(),
                                  AppColor::ink, card);
  heading->setObjectName(u"projects.pendingPlansHeading"_s);
  heading->setWordWrap(true);
  header->addWidget(heading, 1);
  // Counts each waiting plan, those that can no longer be approved included.
  header->addWidget(
      new StatusBadge(L10n::tr(LocalizedText(u"%@ 个"_s, {plans.size()})), BadgeTone::warning, card));
  stack->addLayout(header);
  for (const StoredDeploymentPlan& plan : plans) {
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    // Named by what it does, so that two plans of the project can be told apart; the sheet shows its
    // identifier and digest.
    const PlanName name = PlanName::of(plan);
    // A plan that can no longer be approved is marked as such before its name, and says nothing of how long
    // it may be approved.
    const bool blocked = isBlockedPlan(model, plan);
    if (blocked) texts->addWidget(blockedPlanMark(card));
    auto* title = wrappedLabel(name.title, AppFont::semibold(AppFont::secondary()), AppColor::ink, card);
    title->setObjectName(u"projects.planTitle"_s);
    texts->addWidget(title);
    texts->addWidget(wrappedLabel(name.context, AppFont::metadata(), SystemColor::secondary, card));
    // A plan with 3 changes reads "3 项变更" when blocked, and otherwise has its expiry date after
    // that.
    auto* validity = new TokenLabel(
        blocked ? L10n::tr(LocalizedText(u"%@ 项变更"_s, {plan.plan.changes.size()}))
                : L10n::tr(LocalizedText(u"%@ 项变更 · 有效期至 %@"_s,
                                         {plan.plan.changes.size(), L10n::date(plan.expiresAt)})),
        AppFont::metadata(), SystemColor::secondary, card);
    validity->setWordWrap(true);
    texts->addWidget(validity);
    // Null means there is no note for this plan, and a null widget must not go into a layout.
    if (QWidget* changed = changedPlanNote(model, plan, card)) texts->addWidget(changed);
    // The texts take the spare width and wrap, while the buttons keep their own and stay centred
    // against however many lines result.
    row->addLayout(texts, 1);
    row->addWidget(listedPlanButtons(model, plan, u"projects."_s, L10n::text(u"审阅"_s), false, card), 0,
                   Qt::AlignVCenter);
    stack->addLayout(row);
  }
  stack->addWidget(
      note(L10n::text(u"AI 可以生成计划和执行已批准的计划；每份计划都需要你在本机窗口批准。"_s), card));
  return card;
}

QWidget* makePendingPlansLine(AppModel& model, const ProjectRecord& project, QWidget& parent,
                              const std::function<void()>& leadThere) {
  const std::vector<StoredDeploymentPlan> plans = pendingPlansOf(model, project);
  if (plans.empty()) return nullptr;
  QStringList blocked;
  for (const StoredDeploymentPlan& plan : plans) {
    // A plan counts as blocked here when its id is in the model's changedPlans. Its quoted title
    // is kept for the sentence below, so the length of this list is also the second number there.
    if (model.changedPlans().contains(plan.id().string())) {
      blocked << L10n::tr(LocalizedText(u"“%@”"_s, {PlanName::of(plan).title}));
    }
  }
  auto* panel = new TintedPanel(SystemColor::orange, &parent);
  panel->setObjectName(u"projects.pendingPlansLine"_s);
  QHBoxLayout* row = panel->contentLayout();
  const QFont font = AppFont::semibold(AppFont::secondary());
  // Aligned to the top so that the symbol stays beside the first line when the sentence wraps. Its
  // size is the font's plus two pixels: a 13 px font would give 15.
  row->addWidget(new SymbolView(blocked.isEmpty() ? u"tray.full"_s : u"exclamationmark.triangle"_s,
                                font.pixelSize() + 2, SystemColor::orange, panel),
                 0, Qt::AlignTop);
  // The first number stays the total. With three plans of which one is blocked, the line says that
  // 3 wait, that 1 of them can no longer be approved, and its title; with none blocked the second
  // half is left out.
  const LocalizedText said =
      blocked.isEmpty() ? LocalizedText(u"%@ 份计划等待你批准"_s, {plans.size()})
                        : LocalizedText(u"%@ 份计划等待你批准，其中 %@ 份已无法批准：%@"_s,
                                        {plans.size(), blocked.size(), blocked.join(L10n::text(u"、"_s))});
  // The button under the text: in a narrow detail the sentence keeps the panel's width.
  auto* column = new QVBoxLayout;
  column->setSpacing(8);
  auto* text = wrappedLabel(L10n::tr(said), font, SystemColor::orange, panel);
  text->setObjectName(u"projects.pendingPlansSummary"_s);
  column->addWidget(text);
  auto* show = new ActionButton(L10n::text(u"查看计划"_s), ActionButton::Style::plain, {}, panel);
  show->setObjectName(u"projects.showPendingPlans"_s);
  giveSideRoom(*show);
  // leadThere is copied because the click comes after this call has returned. It must hold a
  // callable: an empty std::function would throw std::bad_function_call at the click.
  QObject::connect(show, &QPushButton::clicked, panel, [leadThere] { leadThere(); });
  column->addWidget(show, 0, Qt::AlignLeft);
  row->addLayout(column, 1);
  return panel;
}

}  // namespace lumarc
