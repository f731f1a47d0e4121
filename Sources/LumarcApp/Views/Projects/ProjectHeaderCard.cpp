/*
 * Builds the card at the head of a project's detail: name with preview button, path, status
 * badges, notes on what stands in the way, and what the project inherits from global
 * configuration. Nearly all of it is drawn once from the record and the model during construction,
 * so new data needs a new card. Only the preview button is kept up to date afterwards, through
 * updateBusy. The one state that outlives the card is the caller's `expanded` flag.
 */
#include "LumarcApp/Views/Projects/ProjectHeaderCard.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/NameBesideAction.hpp"
#include "LumarcApp/Views/Components/NameLabel.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/PathBadge.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Components/PathLabel.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Projects/AdaptiveBadgeRow.hpp"
#include "LumarcApp/Views/Projects/ProjectDetailCards.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

QString utf8(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

// Turns the stored status code into display text. An unknown code falls through to the last line,
// which says the state is still to be checked, so a new status needs a case here to be named
// properly.
QString lockStatusLabel(const std::string& lockStatus) {
  if (lockStatus == "valid") return L10n::text(u"配置记录有效"_s);
  if (lockStatus == "stale") return L10n::text(u"配置内容已改变"_s);
  if (lockStatus == "unlocked") return L10n::text(u"尚无配置记录"_s);
  if (lockStatus == "corrupt") return L10n::text(u"配置记录无法读取"_s);
  return L10n::text(u"配置状态待检查"_s);
}

// `expanded` is kept by reference and written when the user opens or closes the inheritance group,
// so it must outlive the card; a later card given the same flag opens as this one was left. The
// button and the badge row are created without a parent and get their places in the body.
ProjectHeaderCard::ProjectHeaderCard(AppModel& model, const ProjectRecord& project, bool& expanded,
                                     const std::function<void()>& showPendingPlans, QWidget* parent)
    : QWidget(parent), model_(model), hasHosts_(!project.agents.empty()), preview_(new ActionButton({}, ActionButton::Style::prominent)), badges_(new AdaptiveBadgeRow) {
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  auto* card = new SurfaceCard(true, this);
  card_ = card;
  frame->addWidget(card);
  QVBoxLayout* stack = card->contentLayout();

  QFont nameFont = AppFont::title();
  nameFont.setWeight(QFont::Bold);
  auto* name = new NameLabel(utf8(project.name), nameFont, AppColor::ink);
  name->setObjectName(u"projects.detail.name"_s);
  preview_->setObjectName(u"projects.previewChanges"_s);
  preview_->setText(buttonText(L10n::text(u"预览变更"_s)));
  // The button goes under a name that would not stand whole beside it.
  auto* top = new NameBesideAction(name, preview_, card);
  top->setObjectName(u"projects.detail.title"_s);
  title_ = top;
  stack->addWidget(top);
  // The click names no project: what gets planned is decided by the model's own state.
  connect(preview_, &QPushButton::clicked, &model_, [this] { model_.prepareDeploymentPlan(); });

  QFont pathFont = AppFont::code();
  pathFont.setPixelSize(AppFont::secondary().pixelSize());
  auto* path = new PathLabel(utf8(project.path), pathFont, SystemColor::secondary, card);
  path->setObjectName(u"projects.detail.path"_s);
  path_ = path;
  stack->addWidget(path);

  badges_->setParent(card);
  // The hosts' names read the same in both languages; the word for none does not.
  badges_->addBadge(new StatusBadge(L10n::text(utf8(project.adapter)),
                                    project.agents.empty() ? BadgeTone::warning : BadgeTone::accent));
  // This lookup also decides further down whether the line about the configuration record is
  // shown.
  const auto conflict = model_.projectConflicts().find(project.id);
  if (conflict != model_.projectConflicts().end()) {
    // The last preview was refused for this file: neither the record nor the draft can be called in order
    // until a preview passes.
    // The folders give way, never the file's name.
    auto* badge = new PathBadge(L10n::tr(LocalizedText(u"%@ 有冲突，需先核对"_s, {conflict->second})),
                                conflict->second, BadgeTone::warning);
    badge->setObjectName(u"projects.conflict"_s);
    badges_->addShorteningBadge(badge);
    badges_->addBadge(new StatusBadge(L10n::text(u"草稿待重新预览"_s), BadgeTone::warning));
  } else {
    badges_->addBadge(new StatusBadge(lockStatusLabel(project.lockStatus), project.lockStatus == "valid"
                                                                               ? BadgeTone::positive
                                                                               : BadgeTone::warning));
    auto* pending = new StatusBadge(L10n::tr(LocalizedText(u"草稿 %@ 项变更"_s, {project.pendingChanges})),
                                    project.pendingChanges > 0 ? BadgeTone::warning : BadgeTone::positive);
    pending->setObjectName(u"projects.pendingChanges"_s);
    // The width is reserved for a count of 888, so going from 9 to 10 changes leaves the row's
    // arrangement alone. A count whose text is wider still is measured by its own width.
    badges_->addBadge(
        pending, statusBadgeSize(L10n::tr(LocalizedText(u"草稿 %@ 项变更"_s, {std::int64_t{888}}))).width());
  }
  stack->addWidget(badges_);
  // A configuration record that is not in order is written again by the next plan: one of the changes
  // counted, which no item of the draft accounts for, so a line under the badges says which it is.
  if (conflict == model_.projectConflicts().end() && project.lockStatus != "valid" &&
      project.pendingChanges > 0) {
    // With a "stale" record and 3 pending changes, the badge says 3 and this line accounts for one
    // of them. With no pending changes, or with a conflict, it is left out.
    auto* record =
        wrappedLabel(L10n::text(u"其中 1 项是写入配置记录：下一份计划会为这个项目写入鸾匣的配置记录。"_s),
                     AppFont::secondary(), SystemColor::secondary, card);
    record->setObjectName(u"projects.pendingRecord"_s);
    stack->addWidget(record);
  }
  // Without a host there is nothing to preview: the button waits, and the line under the badges says why
  // before anything is pressed.
  if (!hasHosts_) {
    auto* noHost = new SymbolLabel(u"exclamationmark.triangle"_s,
                                   L10n::text(u"请至少选择一个 AI 工具（Codex 或 Claude Code），再预览变更。"_s),
                                   AppFont::secondary(), SystemColor::orange, card);
    noHost->setObjectName(u"projects.noHost"_s);
    noHost->setWordWrap(true);
    stack->addWidget(noHost);
  }
  if (QWidget* waiting = makePendingPlansLine(model_, project, *card, showPendingPlans)) stack->addWidget(waiting);
  stack->addWidget(new Divider(card));

  const auto issues = model_.projectIssues().find(project.id);
  // An entry whose list is empty counts as no issues, the same as no entry.
  const bool hasIssues = issues != model_.projectIssues().end() && !issues->second.empty();
  // Made without a parent; each branch below must place it, either straight in the card or inside
  // the group.
  QWidget* details = makeInheritanceDetails(project);
  // With issues the details stand open with no way to fold them. `expanded` is neither read nor
  // changed here, so the user's earlier choice holds again once the issues are gone.
  if (hasIssues) {
    auto* label = new SymbolLabel(u"exclamationmark.triangle"_s, L10n::text(u"其他来源的影响"_s),
                                  AppFont::semibold(AppFont::secondary()), SystemColor::orange, card);
    label->setObjectName(u"projects.inheritanceWarning"_s);
    stack->addWidget(label);
    stack->addWidget(details);
  } else {
    auto* group = new DisclosureGroup(
        new TokenLabel(L10n::text(u"其他来源的影响"_s), AppFont::secondary(), AppColor::ink), details, card);
    group->setObjectName(u"projects.inheritanceDetails"_s);
    group->setExpanded(expanded);
    // Connected after setExpanded, so restoring the saved state is not reported back as a change
    // by the user.
    connect(group, &DisclosureGroup::expandedChanged, this, [&expanded](bool open) { expanded = open; });
    stack->addWidget(group);
  }
  // Gives the button its first state; later changes in whether the model is working reach it only
  // through another call.
  updateBusy();
}

// `hasHosts_` is fixed at construction, so for a project without a host the button stays disabled
// even after the model finishes its work.
void ProjectHeaderCard::updateBusy() {
  preview_->setEnabled(hasHosts_ && !model_.isWorking());
}

// Computes the height the card needs to show its top down to the path, for a given width rather
// than the present one. Say padding is 20 on every side, spacing 10 and width 400: the parts are
// measured at 360, and a title of 40 and a path of 20 give 20 + 40 + 10 + 20 + 20 = 110. It relies
// on title and path being the first two items of the stack, so inserting anything between them
// means changing this sum.
int ProjectHeaderCard::leadHeight(int width) const {
  const QLayout& stack = *card_->layout();
  const QMargins padding = stack.contentsMargins();
  // Held at 1 or more, so a width smaller than the padding never asks a part for its height at
  // zero or a negative width.
  const int inside = std::max(width - padding.left() - padding.right(), 1);
  // A part that wraps grows taller as it narrows, so its height is asked for at this width; others
  // have one preferred height.
  const auto tall = [inside](const QWidget& part) {
    return part.hasHeightForWidth() ? part.heightForWidth(inside) : part.sizeHint().height();
  };
  return padding.top() + tall(*title_) + stack.spacing() + tall(*path_) + padding.bottom();
}

// Lists, for each host the project uses, the global resources it inherits or the error met in
// reading them. The widget is returned without a parent, so the caller must take it over. It is a
// one-time reading of the global configuration and does not follow later changes.
QWidget* ProjectHeaderCard::makeInheritanceDetails(const ProjectRecord& project) {
  auto* details = new QWidget;
  auto* column = new QVBoxLayout(details);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(wrappedLabel(UserFacingText::localizedInheritance(project.inherited),
                                 AppFont::secondary(), SystemColor::secondary, details));
  const GlobalConfigurationModel& global = model_.globalConfiguration();
  for (const MCPHost host : kAllMCPHosts) {
    const QString hostName = QString::fromUtf8(displayName(host));
    // The project's agents are matched by the host's display name, so the two spellings must stay
    // identical or the host silently drops out of the list.
    if (!project.agents.contains(std::string(displayName(host)))) continue;
    const auto error = global.inheritanceErrors().find(host);
    // An error takes the place of this host's count and paths; the loop still goes on to the other
    // hosts.
    if (error != global.inheritanceErrors().end()) {
      column->addWidget(wrappedLabel(hostName + u" · "_s + L10n::text(error->second), AppFont::secondary(),
                                     SystemColor::orange, details));
      continue;
    }
    const auto resources = global.inheritedResources().find(host);
    // A host with no entry is shown with 0 resources, just like one with an empty list. With three
    // resources the line says 3 and three paths follow it.
    const std::size_t count = resources == global.inheritedResources().end() ? 0 : resources->second.size();
    column->addWidget(wrappedLabel(
        L10n::tr(LocalizedText(u"%@ 全局资源：%@ 项；取消项目选择不会停用全局内容。"_s, {hostName, count})),
        AppFont::secondary(), SystemColor::secondary, details));
    // Needed before the loop, which would otherwise dereference the end iterator for a host with
    // no entry.
    if (resources == global.inheritedResources().end()) continue;
    for (const GlobalResourceObservation& resource : resources->second) {
      column->addWidget(new PathLabel(utf8(resource.path), AppFont::code(), SystemColor::secondary, details));
    }
  }
  // Added whatever the loop found, so the limits of the scan are stated even beside an error or a
  // count of 0.
  column->addWidget(wrappedLabel(
      L10n::text(
          u"已扫描用户级技能与规则文件；父目录和插件内容尚未检查，同名优先级及会话加载仍需宿主确认。"_s),
      AppFont::metadata(), SystemColor::secondary, details));
  return details;
}

}  // namespace lumarc
