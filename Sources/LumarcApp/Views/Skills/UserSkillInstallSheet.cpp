/*
 * Collects a target tool, an install method and a takeover choice for a fixed list of skills, then
 * hands them to the model as one request for a plan. The constructor builds the whole form, and
 * the widgets themselves hold the choices until preview() reads them. Nothing reaches the model
 * before that, so cancelling leaves it untouched.
 */
#include "LumarcApp/Views/Skills/UserSkillInstallSheet.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/InstallMethodChoice.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kWidth = 600;
constexpr int kPadding = 26;


}  // namespace

// The ids are moved into a const member: the request covers the skills checked when the sheet was
// opened, whatever happens to the checks later.
UserSkillInstallSheet::UserSkillInstallSheet(AppModel& model, std::vector<std::string> skillIDs, QWidget* parent)
    : QDialog(parent), model_(model), skillIDs_(std::move(skillIDs)) {
  setObjectName(u"skills.install"_s);
  setWindowModality(Qt::WindowModal);
  setFixedWidth(kWidth);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  stack->setSpacing(16);
  // Holds the dialog at its layout's size hint, so the user cannot resize it.
  stack->setSizeConstraint(QLayout::SetFixedSize);

  setWindowTitle(L10n::text(u"用户级启用技能"_s));
  stack->addWidget(wrappedLabel(L10n::text(u"用户级启用技能"_s), AppFont::title(), AppColor::ink, this));
  stack->addWidget(wrappedLabel(L10n::text(u"用户级技能会影响所选 AI 工具的全部项目。已有受管技能会保留；安装方式也会应用于它们。"_s),
                           AppFont::secondary(), SystemColor::secondary, this));

  auto* hostRow = new QHBoxLayout;
  hostRow->addWidget(new TokenLabel(L10n::text(u"目标 AI 工具"_s), AppFont::body(), AppColor::ink, this));
  host_ = new QComboBox(this);
  host_->setObjectName(u"skills.install.host"_s);
  // The two host labels name programs and folders: shown as they stand in either language.
  host_->addItem(u"Codex · ~/.agents/skills"_s, u"codex"_s);
  host_->addItem(u"Claude Code · ~/.claude/skills"_s, u"claude-code"_s);
  hostRow->addWidget(host_, 1);
  stack->addLayout(hostRow);

  auto* methodRow = new QHBoxLayout;
  methodRow->addWidget(new TokenLabel(L10n::text(u"技能安装方式"_s), AppFont::body(), AppColor::ink, this));
  method_ = new InstallMethodChoice(u"skills.install.method."_s, SkillInstallMethod::symlink, this);
  methodRow->addWidget(method_, 1);
  stack->addLayout(methodRow);

  auto* versions = new TokenLabel(
      QString::fromStdString((model_.runtimePaths().applicationSupportRoot() / "versions").string()),
      AppFont::code(), AppColor::ink, this);
  versions->setObjectName(u"skills.install.versions"_s);
  // Lets the user select the path and copy it.
  versions->setTextInteractionFlags(Qt::TextSelectableByMouse);
  versions->setWordWrap(true);
  stack->addWidget(versions);

  // A new check box starts unchecked, so existing folders are taken over only when the user asks
  // for it.
  adopt_ = new QCheckBox(buttonText(L10n::text(u"迁移同内容的现有目录（先备份，再替换）"_s)), this);
  adopt_->setObjectName(u"skills.install.adopt"_s);
  stack->addWidget(adopt_);
  stack->addWidget(wrappedLabel(L10n::text(u"迁移前可把现有 skills 目录添加为本地来源，完整复制到鸾匣。内容不同的同名技能会阻止安装。"_s),
                           AppFont::secondary(), SystemColor::secondary, this));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new ActionButton(L10n::text(u"取消"_s), ActionButton::Style::plain, {}, this);
  cancel->setObjectName(u"skills.install.cancel"_s);
  auto* preview = new ActionButton(L10n::text(u"预览变更"_s), ActionButton::Style::prominent, {}, this);
  preview->setObjectName(u"skills.install.preview"_s);
  // The one sheet step that is a preview: Return presses it.
  preview->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addWidget(preview);
  stack->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(preview, &QPushButton::clicked, this, &UserSkillInstallSheet::preview);
}

void UserSkillInstallSheet::preview() {
  // The model takes a list of tools, while this form always supplies exactly one.
  const std::vector<std::string> agents{host_->currentData().toString().toStdString()};
  const SkillInstallMethod method = method_->method();
  const bool adopt = adopt_->isChecked();
  // Cleared before the plan is requested; done afterwards, it would erase an error that the
  // request itself had just reported.
  model_.setLibraryError(std::nullopt);
  // Closes the sheet first, so that this window-modal dialog is out of the way when the plan is
  // shown. Deletion on close goes through deleteLater(), so skillIDs_ can still be read in the
  // next statement.
  accept();
  model_.prepareUserSkillPlan(skillIDs_, agents, method, adopt);
}

}  // namespace lumarc
