/*
 * Keeps the scan's findings (items_) and the checked paths (selected_) as plain data and draws the
 * widgets from them. showItems builds every row anew and ends in showState, which refreshes only
 * what may be pressed and the error line. Scan and import each raise a flag, hand the work to the
 * model and return through a continuation that lowers it; the two flags keep the operations from
 * overlapping. Checks are held by path rather than in the boxes, so they survive a rebuild of the
 * rows and a new scan.
 */
#include "LumarcApp/Views/Skills/InstalledSkillScanSheet.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/FolderChooser.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kPadding = 24;

QString fromStd(const std::string& text) { return QString::fromStdString(text); }


// The key is translated for the caption; the object name is an identifier and stays the same in
// every language.
ActionButton* button(const QString& key, const QString& name, QWidget* parent,
                     ActionButton::Style style = ActionButton::Style::plain) {
  auto* made = new ActionButton(L10n::text(key), style, {}, parent);
  made->setObjectName(name);
  return made;
}

}  // namespace

InstalledSkillScanSheet::InstalledSkillScanSheet(AppModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
  setObjectName(u"skills.scan"_s);
  setWindowModality(Qt::WindowModal);
  setFixedSize(780, 580);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  stack->setSpacing(16);
  setWindowTitle(L10n::text(u"扫描已安装技能"_s));
  stack->addWidget(wrappedLabel(L10n::text(u"扫描已安装技能"_s), AppFont::title(), AppColor::ink, this));
  stack->addWidget(wrappedLabel(
      L10n::text(u"扫描 Codex、Claude Code 的技能目录。收录会复制完整技能包到 ~/.ombrel，原安装保持原样；相同内容合并，原始路径全部保留。"_s),
      AppFont::secondary(), SystemColor::secondary, this));

  toolRow_ = new QWidget(this);
  auto* tools = new QHBoxLayout(toolRow_);
  tools->setContentsMargins(0, 0, 0, 0);
  auto* add = button(u"添加扫描目录…"_s, u"skills.scan.addFolder"_s, toolRow_);
  auto* rescan = button(u"重新扫描"_s, u"skills.scan.rescan"_s, toolRow_);
  auto* selectAll = button(u"全选可收录项"_s, u"skills.scan.selectAll"_s, toolRow_);
  tools->addWidget(add);
  tools->addWidget(rescan);
  tools->addStretch(1);
  tools->addWidget(selectAll);
  stack->addWidget(toolRow_);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Made without a parent, because setWidget below hands it to the scroll area, which owns it from
  // then on.
  list_ = new QWidget;
  rows_ = new QVBoxLayout(list_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(12);
  scroll->setWidget(list_);
  stack->addWidget(scroll, 1);

  // Starts empty; showState hides it for as long as error_ holds nothing.
  errorLabel_ = wrappedLabel({}, AppFont::secondary(), SystemColor::red, this);
  errorLabel_->setObjectName(u"skills.scan.error"_s);
  stack->addWidget(errorLabel_);
  stack->addWidget(wrappedLabel(L10n::text(u"收录后，在技能库勾选技能并选择「启用到 AI 工具…」，可预览接管已有安装、备份与软链变更。"_s),
                           AppFont::secondary(), SystemColor::secondary, this));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = button(u"取消"_s, u"skills.scan.cancel"_s, this);
  import_ = button(u"收录所选技能"_s, u"skills.scan.import"_s, this, ActionButton::Style::prominent);
  buttons->addWidget(cancel_);
  buttons->addWidget(import_);
  stack->addLayout(buttons);

  connect(add, &QPushButton::clicked, this, &InstalledSkillScanSheet::addFolders);
  connect(rescan, &QPushButton::clicked, this, &InstalledSkillScanSheet::scan);
  connect(selectAll, &QPushButton::clicked, this, &InstalledSkillScanSheet::selectAllCollectable);
  // The button goes through the overridden reject, as Esc does, so the rule against closing during
  // an import holds for both.
  connect(cancel_, &QPushButton::clicked, this, &InstalledSkillScanSheet::reject);
  connect(import_, &QPushButton::clicked, this, &InstalledSkillScanSheet::importSelected);
  // Draws the state before the first scan: the "nothing found" text and a disabled import button.
  showItems();
}

void InstalledSkillScanSheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The exchange returns the old value and leaves true behind: the first showing sees false and
  // scans, each later showing sees true and does nothing.
  if (!std::exchange(scannedOnce_, true)) scan();
}

void InstalledSkillScanSheet::scan() {
  if (scanning_ || importing_) return;
  scanning_ = true;
  // Only the buttons change here. The rows of the last scan stay in place until new findings
  // arrive.
  showState();
  // With the sheet as context the continuation runs on the sheet's thread, where touching widgets
  // is allowed, and does not run once the sheet is destroyed.
  lastTask_ = model_.scanInstalledSkills(roots_).then(
      this, [this](std::optional<std::vector<InstalledSkillObservation>> scanned) {
        scanning_ = false;
        if (!scanned) {
          // The list and the checks of the last good scan stay; the core's own wording is not shown.
          error_ = u"扫描失败，请检查目录权限后重试。"_s;
          showState();
          return;
        }
        items_ = std::move(*scanned);
        // Collects the paths that can be imported now, so that checks from before the scan can be
        // held against them.
        std::set<std::string> collectable;
        for (const InstalledSkillObservation& item : items_) {
          if (item.canImport()) collectable.insert(item.path);
        }
        // Drops each check the new list no longer offers. With a and b checked and only b still
        // collectable, selected_ becomes {b}. Otherwise a path with no usable row could keep the
        // import button enabled.
        std::erase_if(selected_, [&](const std::string& path) { return !collectable.contains(path); });
        error_.reset();
        showItems();
      });
}

void InstalledSkillScanSheet::addFolders() {
  const QStringList folders = FolderChooser::chooseFolders(*this, true);
  if (folders.isEmpty()) return;
  // The folders add up over the life of the sheet, and every later scan gets all of them. A
  // cancelled chooser returned above and starts no scan.
  for (const QString& folder : folders) roots_.emplace_back(folder.toStdString());
  scan();
}

void InstalledSkillScanSheet::selectAllCollectable() {
  selected_.clear();
  for (const InstalledSkillObservation& item : items_) {
    if (item.canImport()) selected_.insert(item.path);
  }
  // The boxes read selected_ only when they are built, so the rows must be rebuilt to show the new
  // checks.
  showItems();
}

void InstalledSkillScanSheet::importSelected() {
  // The button is disabled in these cases too, but the method is public and can be called without
  // it.
  if (selected_.empty() || importing_ || scanning_) return;
  // Whole observations are copied out in the order of the list, so the import does not depend on
  // items_ afterwards.
  std::vector<InstalledSkillObservation> chosen;
  for (const InstalledSkillObservation& item : items_) {
    if (selected_.contains(item.path)) chosen.push_back(item);
  }
  importing_ = true;
  // showItems rather than showState, because a row disables its check box only while it is being
  // built.
  showItems();
  lastTask_ = model_.importInstalledSkills(chosen).then(this, [this](bool imported) {
    // Lowered before showItems below, which would otherwise build the boxes disabled again.
    // selected_ is not touched, so after a failure the same checks come back.
    importing_ = false;
    if (imported) {
      accept();
      return;
    }
    error_ = u"收录失败，请重新扫描后重试；原安装未改变。"_s;
    showItems();
  });
}

void InstalledSkillScanSheet::reject() {
  // Closing while the import runs would hide a result the user is waiting for.
  if (importing_) return;
  QDialog::reject();
}

void InstalledSkillScanSheet::showItems() {
  discardWidgets(*rows_);
  if (items_.empty()) {
    rows_->addWidget(wrappedLabel(L10n::text(u"未发现技能，可添加其他技能目录后重新扫描。"_s), AppFont::body(),
                             SystemColor::secondary, list_));
  }
  for (const InstalledSkillObservation& item : items_) {
    rows_->addWidget(row(item, list_));
    rows_->addWidget(new Divider(list_));
  }
  // Takes up the spare height, so a short list stays at the top.
  rows_->addStretch(1);
  showState();
}

QWidget* InstalledSkillScanSheet::row(const InstalledSkillObservation& item, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* check = new QCheckBox(row);
  check->setObjectName(u"skills.scan.check."_s + fromStd(item.path));
  check->setAccessibleName(fromStd(item.path));
  // Set before toggled is connected, so the starting state is not reported back as a user's
  // change.
  check->setChecked(selected_.contains(item.path));
  check->setEnabled(item.canImport() && !importing_);
  layout->addWidget(check, 0, Qt::AlignTop);
  // The path is copied, because item refers into items_, which the next scan replaces. The handler
  // calls showState and not showItems: a rebuild would discard the very box whose signal is being
  // handled.
  connect(check, &QCheckBox::toggled, this, [this, path = item.path](bool on) {
    if (on) {
      selected_.insert(path);
    } else {
      selected_.erase(path);
    }
    showState();
  });

  auto* lines = new QVBoxLayout;
  lines->setSpacing(4);
  lines->addWidget(wrappedLabel(fromStd(Path(item.path).filename().string()), AppFont::heading(), AppColor::ink, row));
  const auto selectable = [&](const std::string& text, AdaptiveColor color) {
    auto* label = wrappedLabel(fromStd(text), AppFont::secondary(), color, row);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lines->addWidget(label);
  };
  selectable(item.path, AppColor::ink);
  // The second path appears only where it differs from the first, as for a folder reached through
  // a symbolic link.
  if (item.resolvedPath != item.path) selectable(item.resolvedPath, SystemColor::secondary);
  if (item.issue) lines->addWidget(wrappedLabel(L10n::text(fromStd(*item.issue)), AppFont::secondary(), SystemColor::red, row));
  // Being managed outranks being collected, so a skill that is both gets only the line below and
  // never two.
  if (item.collected && !item.managed) {
    lines->addWidget(wrappedLabel(L10n::text(u"相同内容已在技能库中"_s), AppFont::secondary(), SystemColor::secondary, row));
  }
  if (item.managed) {
    lines->addWidget(wrappedLabel(L10n::text(u"鸾匣管理，无需重复收录"_s), AppFont::secondary(), SystemColor::secondary, row));
  }
  layout->addLayout(lines, 1);
  return row;
}

// Derives every button and the error line from the flags, the selection and error_, so it can be
// called after any change. error_ holds an untranslated key, which is translated here.
void InstalledSkillScanSheet::showState() {
  toolRow_->setEnabled(!importing_ && !scanning_);
  cancel_->setEnabled(!importing_);
  import_->setEnabled(!selected_.empty() && !importing_ && !scanning_);
  errorLabel_->setVisible(error_.has_value());
  if (error_) errorLabel_->setText(L10n::text(*error_));
}

}  // namespace lumarc
