#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/PathLabel.hpp"
#include "LumarcApp/Views/Components/PlanPresentation.hpp"
#include "LumarcApp/Views/Components/SkillSourceAddresses.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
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
    if (entry.id == *observation.skillID) return &entry;
  }
  return nullptr;
}

}  // namespace

QString observationStatus(const std::string& status) {
  if (status == "matching") return L10n::text(u"内容匹配"_s);
  if (status == "drifted") return L10n::text(u"存在本地修改"_s);
  if (status == "symlink") return L10n::text(u"符号链接，保留不改"_s);
  return L10n::text(u"内容待核对"_s);
}

std::vector<StoredDeploymentPlan> pendingPlansOf(const AppModel& model, const ProjectRecord& project) {
  std::vector<StoredDeploymentPlan> plans;
  for (const StoredDeploymentPlan& plan : model.pendingPlans()) {
    if (plan.plan.projectPath == project.path) plans.push_back(plan);
  }
  return plans;
}

QWidget* makeObservationsCard(AppModel& model, const ProjectRecord& project, QWidget& parent) {
  const auto found = model.projectSkillObservations().find(project.id);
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
    badges->addBadge(new StatusBadge(
        observation.ownership == "managed" ? L10n::text(u"由鸾匣管理"_s) : L10n::text(u"项目已有"_s),
        BadgeTone::neutral));
    badges->addBadge(new StatusBadge(observationStatus(observation.status), observation.status == "matching"
                                                                                ? BadgeTone::neutral
                                                                                : BadgeTone::warning));
    lines->addWidget(badges);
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
  heading->setWordWrap(true);
  header->addWidget(heading, 1);
  header->addWidget(
      new StatusBadge(L10n::tr(LocalizedText(u"%@ 个"_s, {plans.size()})), BadgeTone::warning, card));
  stack->addLayout(header);
  for (const StoredDeploymentPlan& plan : plans) {
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    QFont digestFont = AppFont::code();
    digestFont.setPixelSize(AppFont::secondary().pixelSize());
    // The plan's digest whole, cut in the middle where the card is narrow, copied whole.
    auto* digest = new IdentifierLabel(utf8(plan.plan.digest), digestFont, AppColor::ink, card);
    digest->setObjectName(u"projects.planDigest"_s);
    texts->addWidget(digest);
    auto* validity = new TokenLabel(L10n::tr(LocalizedText(u"%@ 项变更 · 有效期至 %@"_s,
                                                           {plan.plan.changes.size(), L10n::date(plan.expiresAt)})),
                                    AppFont::metadata(), SystemColor::secondary, card);
    validity->setWordWrap(true);
    texts->addWidget(validity);
    if (QWidget* changed = changedPlanNote(model, plan, card)) texts->addWidget(changed);
    row->addLayout(texts, 1);
    auto* review = new QPushButton(buttonText(L10n::text(u"审阅"_s)), card);
    review->setObjectName(u"projects.reviewPlan."_s + utf8(plan.plan.id.string()));
    review->setAutoDefault(false);
    QObject::connect(review, &QPushButton::clicked, &model, [&model, plan] { presentPlan(model, plan); });
    row->addWidget(review);
    stack->addLayout(row);
  }
  stack->addWidget(
      note(L10n::text(u"AI 可以生成计划和执行已批准的计划；每份计划都需要你在本机窗口批准。"_s), card));
  return card;
}

}  // namespace lumarc
