/*
 * Builds the skills page from a list card on the left and a column of header, counts, error line
 * and details on the right, and keeps it in step with the application model. The widgets are
 * created without texts; retranslate() fills them and ends in showState() and showError(), which
 * the model's and the list's signals also call. Both read the model anew on each call, so they can
 * run in any order and as often as needed. Actions open sheets without blocking, and their results
 * come back through signals or a callback.
 */
#include "LumarcApp/Views/Skills/SkillsView.hpp"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"
#include "LumarcApp/Views/Components/FlowLayout.hpp"
#include "LumarcApp/Views/Components/PageHeader.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Skills/InstalledSkillScanSheet.hpp"
#include "LumarcApp/Views/Skills/SkillDetailColumn.hpp"
#include "LumarcApp/Views/Skills/SkillEditorSheet.hpp"
#include "LumarcApp/Views/Skills/SkillListColumn.hpp"
#include "LumarcApp/Views/Skills/SkillListModel.hpp"
#include "LumarcApp/Views/Skills/UserSkillInstallSheet.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// Also subtracted in resizeEvent(), so the gap between the columns and the share computed for the
// list stay in agreement.
constexpr int kSpacing = 18;
constexpr int kListWidth = 320;
constexpr int kWidestList = 440;

}  // namespace

const std::string& SkillsView::newSkillTemplate() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::string text =
      "---\nname: my-skill\ndescription: 描述技能的用途与使用条件\n---\n\n# My Skill\n\n";
  return text;
}

SkillsView::SkillsView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(u"page.skills"_s);
  // The list runs the page's whole height beside everything else: in the smallest window it still shows
  // a good number of skills, where under the header it kept about two.
  auto* columns = new QHBoxLayout(this);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(kSpacing);
  auto* listCard = new SurfaceCard(false, this);
  listCard_ = listCard;
  listCard->setObjectName(u"skills.listCard"_s);
  listCard->setFixedWidth(kListWidth);
  list_ = new SkillListColumn(model_, listCard);
  listCard->contentLayout()->addWidget(list_);
  columns->addWidget(listCard);

  auto* stack = new QVBoxLayout;
  stack->setSpacing(kSpacing);
  stack->addWidget(makeHeaderRow());
  stack->addWidget(makeStatusRow());
  error_ = new TokenLabel({}, AppFont::secondary(), SystemColor::red, this);
  error_->setObjectName(u"skills.error"_s);
  error_->setWordWrap(true);
  error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  stack->addWidget(error_);
  detail_ = new SkillDetailColumn(model_, this);
  stack->addWidget(detail_, 1);
  columns->addLayout(stack, 1);

  // Connected only after the widgets exist, because showState() and showError() use the list, the
  // badges, the buttons and the error line without null checks.
  connect(list_, &SkillListColumn::removalRequested, this, &SkillsView::confirmRemoval);
  connect(list_, &SkillListColumn::checkedChanged, this, &SkillsView::showState);
  connect(detail_, &SkillDetailColumn::editRequested, this, &SkillsView::openEditor);
  connect(detail_, &SkillDetailColumn::removalRequested, this, &SkillsView::confirmRemoval);
  connect(&model_, &AppModel::snapshotChanged, this, &SkillsView::showState);
  connect(&model_, &AppModel::isWorkingChanged, this, &SkillsView::showState);
  connect(&model_, &AppModel::hiddenSkillCountChanged, this, &SkillsView::showState);
  connect(&model_, &AppModel::libraryErrorChanged, this, &SkillsView::showError);
  connect(&model_, &AppModel::skillRemovalErrorChanged, this, &SkillsView::showError);
  connect(&model_, &AppModel::selectedSkillIDChanged, this, [this] { model_.loadSelectedSkillDocument(); });

  // The signal above reports later changes only, so the skill already selected when the page is
  // built is loaded here.
  model_.loadSelectedSkillDocument();
  retranslate();
}

QWidget* SkillsView::makeHeaderRow() {
  auto* row = new QWidget(this);
  auto* layout = new QVBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  header_ = new PageHeader(u"SKILL CATALOG"_s, {}, {}, row);
  layout->addWidget(header_);
  // Beside the list the column is narrow in a small window: the buttons go under the header, onto a second
  // line when they must, rather than squeezing its texts.
  auto* buttons = new QWidget(row);
  auto* flow = new FlowLayout(8, buttons);
  scanInstalled_ = new ActionButton({}, ActionButton::Style::plain, {}, buttons);
  scanInstalled_->setObjectName(u"skills.scan-installed"_s);
  create_ = new ActionButton({}, ActionButton::Style::prominent, u"plus"_s, buttons);
  create_->setObjectName(u"skills.create"_s);
  flow->addWidget(create_);
  flow->addWidget(scanInstalled_);
  layout->addWidget(buttons);

  // The shortcut works only through an action added to a widget; with the window as its context it
  // fires wherever in the window the focus is. It shares createSkill() with the button, so both
  // pass the same check for an open editor.
  auto* createAction = new QAction(this);
  createAction->setObjectName(u"skills.create.shortcut"_s);
  createAction->setShortcut(QKeySequence::New);
  createAction->setShortcutContext(Qt::WindowShortcut);
  addAction(createAction);
  connect(createAction, &QAction::triggered, this, &SkillsView::createSkill);
  connect(create_, &QPushButton::clicked, this, &SkillsView::createSkill);
  connect(scanInstalled_, &QPushButton::clicked, this, &SkillsView::openScanSheet);
  return row;
}

QWidget* SkillsView::makeStatusRow() {
  auto* row = new QWidget(this);
  auto* layout = new FlowLayout(8, row);
  skillCount_ = new StatusBadge({}, BadgeTone::accent, row);
  skillCount_->setObjectName(u"skills.count"_s);
  blockedCount_ = new StatusBadge({}, BadgeTone::positive, row);
  blockedCount_->setObjectName(u"skills.blockedCount"_s);
  installUser_ = new ActionButton({}, ActionButton::Style::plain, {}, row);
  installUser_->setObjectName(u"skills.install-user"_s);
  restoreHidden_ = new ActionButton({}, ActionButton::Style::plain, {}, row);
  restoreHidden_->setObjectName(u"skills.restoreHidden"_s);
  // The counts are never cut.
  for (StatusBadge* badge : {skillCount_, blockedCount_}) badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  layout->addWidget(skillCount_);
  layout->addWidget(blockedCount_);
  layout->addWidget(installUser_);
  layout->addWidget(restoreHidden_);
  connect(installUser_, &QPushButton::clicked, this, &SkillsView::openInstallSheet);
  connect(restoreHidden_, &QPushButton::clicked, &model_, &AppModel::restoreHiddenSkills);
  return row;
}

SkillEditorSheet* SkillsView::editor() const { return editor_; }

void SkillsView::createSkill() {
  // Tested before the error is cleared: the open editor shows the library error itself, and a
  // second Ctrl+N must not wipe it from there.
  if (editor_) return;
  model_.setLibraryError(std::nullopt);
  openEditor(SkillEditorDraft("", newSkillTemplate(), std::nullopt));
}

void SkillsView::openEditor(const SkillEditorDraft& draft) {
  // One editor at a time: a request made while one is open is dropped, and the open draft stays as
  // it is.
  if (editor_) return;
  editor_ = new SkillEditorSheet(model_, draft, this);
  connect(editor_, &QDialog::finished, this, [this] {
    // deleteLater() because the dialog is still emitting its signal. The pointer is cleared at
    // once rather than when the deletion happens, so that showError() sees no editor and brings
    // the error line back.
    if (editor_) editor_->deleteLater();
    editor_ = nullptr;
    showError();
  });
  // Runs once editor_ is set, which is what makes it hide the error line.
  showError();
  editor_->open();
}

void SkillsView::openInstallSheet() {
  std::vector<std::string> ids;
  for (const QString& id : list_->checkedIDs()) ids.push_back(id.toStdString());
  // Sorted again after the conversion, since QString compares UTF-16 units and std::string
  // compares bytes. U+1F600 comes before U+FF01 as a QString (D83D against FF01) but after it in
  // UTF-8 (F0 against EF).
  std::sort(ids.begin(), ids.end());
  auto* sheet = new UserSkillInstallSheet(model_, std::move(ids), this);
  // open() returns at once, so the sheet has to outlive this method; it is deleted when it closes,
  // or with the page if that goes first.
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->open();
}

void SkillsView::openScanSheet() {
  auto* sheet = new InstalledSkillScanSheet(model_, this);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->open();
}

void SkillsView::confirmRemoval(const std::vector<SkillEntry>& entries) {
  if (entries.empty()) return;
  QStringList slugs;
  for (const SkillEntry& entry : entries) slugs.append(QString::fromStdString(entry.slug));
  const QString message = L10n::text(u"将移除以下技能："_s) + u"\n"_s + slugs.join(L10n::text(u"、"_s)) + u"\n\n"_s +
                          L10n::text(u"本机技能从库中移除，历史版本保留；来源技能隐藏，可恢复。来源文件、项目文件和草稿不会改变。"_s);
  const ConfirmationRequest request{L10n::text(u"从技能库移除？"_s), message, L10n::text(u"移除"_s),
                                    L10n::text(u"取消"_s)};
  // The answer may come after this method has returned, so the lambda holds its own copy of the
  // entries instead of the caller's reference.
  ConfirmationDialog::ask(*this, request, [this, entries](bool confirmed) {
    if (!confirmed) return;
    // Only the ids that removeSkills() returns lose their check; an entry it does not report stays
    // checked and can be tried again.
    for (const std::string& id : model_.removeSkills(entries)) {
      list_->rows().setChecked(QString::fromStdString(id), false);
    }
  });
}

void SkillsView::showState() {
  const auto& entries = model_.snapshot().catalog.entries;
  skillCount_->setText(L10n::tr(LocalizedText(u"%@ 个技能"_s, {QString::number(entries.size())})));
  const std::int64_t blocked = model_.blockedCount();
  blockedCount_->setText(L10n::tr(LocalizedText(u"%@ 个暂不可用"_s, {QString::number(blocked)})));
  blockedCount_->setTone(blocked > 0 ? BadgeTone::danger : BadgeTone::positive);
  // Depends on the checks as well as on the model, which is why the list's checkedChanged leads
  // here too.
  installUser_->setEnabled(!list_->checkedIDs().empty() && !model_.isWorking());
  const qint64 hidden = model_.hiddenSkillCount();
  // The label is set even while the button is hidden, so it carries the right count as soon as it
  // appears.
  restoreHidden_->setVisible(hidden >= 1);
  restoreHidden_->setLabel(L10n::tr(LocalizedText(u"恢复隐藏条目（%@）"_s, {QString::number(hidden)})));
}

void SkillsView::showError() {
  const std::optional<QString>& message =
      model_.skillRemovalError() ? model_.skillRemovalError() : model_.libraryError();
  // The text is set even while the editor hides the line, so closing the editor only has to show
  // it. With no message the old text stays in the hidden label.
  error_->setVisible(message.has_value() && !editor_);
  if (message) error_->setText(L10n::text(*message));
}

void SkillsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Multiplied before dividing to keep the integer result close. A page 1000 wide gives 982 * 2 /
  // 5 = 392; at 800 the result 312 is raised to 320, and at 1200 the result 472 is lowered to 440.
  // The list therefore grows only between widths of 818 and 1118.
  listCard_->setFixedWidth(std::clamp((width() - kSpacing) * 2 / 5, kListWidth, kWidestList));
}

void SkillsView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Sent by Qt when a translator is installed or removed; the texts set in code do not follow by
  // themselves.
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void SkillsView::retranslate() {
  header_->setTexts(u"SKILL CATALOG"_s, L10n::text(u"技能库"_s),
                    L10n::text(u"搜索、阅读和编辑技能。要让 AI 在项目中使用技能，请到「项目」选择并预览变更。"_s));
  scanInstalled_->setLabel(L10n::text(u"扫描已安装技能…"_s));
  create_->setLabel(L10n::text(u"新增技能"_s));
  installUser_->setLabel(L10n::text(u"启用到 AI 工具…"_s));
  // The counts and the error are translated texts as well, so they are rendered again with the
  // rest.
  showState();
  showError();
}

}  // namespace lumarc
