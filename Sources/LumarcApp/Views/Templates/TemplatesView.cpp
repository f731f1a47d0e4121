/*
 * Ties the fragment list, the detail pane and the editor sheet to the application model. Clicks
 * and menu actions change only the model, whose signals lead to modelChanged(), and that queues
 * one refresh of rows, detail and error line. Typing in the search takes a direct path: the
 * selection is corrected first and the page redrawn after it. The selection lives in the model and
 * the query in the list; the page itself holds the open editor, the fragments it last saw and the
 * flag for a waiting refresh.
 */
#include "LumarcApp/Views/Templates/TemplatesView.hpp"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"
#include "LumarcApp/Views/Components/DetailPane.hpp"
#include "LumarcApp/Views/Components/PageHeader.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/Components/PresetWidgets.hpp"
#include "LumarcApp/Views/Templates/TemplateDetail.hpp"
#include "LumarcApp/Views/Templates/TemplateEditorSheet.hpp"
#include "LumarcApp/Views/Templates/TemplateList.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSpacing = 18;

// Converts the id once and then compares it with the records one after the other.
bool holds(const std::vector<TemplateRecord>& records, const QString& id) {
  const std::string wanted = id.toStdString();
  return std::any_of(records.begin(), records.end(), [&](const TemplateRecord& record) { return record.id == wanted; });
}

}  // namespace

// seenTemplates_ starts as a copy of the present fragments, so the first model signal counts as a
// change of fragments only if they really differ. retranslate() at the end also makes the first
// fill of the page, through refresh().
TemplatesView::TemplatesView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), seenTemplates_(model.snapshot().templates) {
  setObjectName(u"page.templates"_s);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kSpacing);
  auto* headerRow = new QHBoxLayout;
  header_ = new PageHeader(u"AGENTS SNIPPETS"_s, {}, {}, this);
  headerRow->addWidget(header_, 1);
  create_ = new ActionButton({}, ActionButton::Style::prominent, u"plus"_s, this);
  create_->setObjectName(u"templates.create"_s);
  headerRow->addWidget(create_, 0, Qt::AlignTop);
  column->addLayout(headerRow);
  error_ = new ErrorLine(this);
  error_->setObjectName(u"templates.error"_s);
  column->addWidget(error_);

  auto* row = new QHBoxLayout;
  row->setSpacing(kSpacing);
  list_ = new TemplateList(this);
  row->addWidget(list_);
  detail_ = new DetailPane(u"text.badge.checkmark"_s, u"templates.empty"_s, this);
  row->addWidget(detail_, 1);
  column->addLayout(row, 1);

  auto* newFragment = new QAction(this);
  newFragment->setShortcut(QKeySequence::New);
  newFragment->setShortcutContext(Qt::WindowShortcut);
  addAction(newFragment);
  connect(newFragment, &QAction::triggered, this, [this] { openEditor(nullptr); });
  connect(create_, &QPushButton::clicked, this, [this] { openEditor(nullptr); });
  connect(list_, &TemplateList::queryChanged, this, &TemplatesView::queryChanged);
  // The rows are not touched here; the new mark appears when the model reports the changed
  // selection.
  connect(list_, &TemplateList::templateClicked, this, [this](const QString& id) { model_.setSelectedTemplateID(id); });
  connect(&model_, &AppModel::snapshotChanged, this, &TemplatesView::modelChanged);
  connect(&model_, &AppModel::selectedTemplateIDChanged, this, &TemplatesView::modelChanged);
  connect(&model_, &AppModel::templateErrorChanged, this, &TemplatesView::showError);
  retranslate();
}

// The pointer leads into the model's snapshot, so it is for use within the current call only. Null
// means that nothing is selected or that the selected id is no longer among the fragments.
const TemplateRecord* TemplatesView::selectedTemplate() const {
  const auto& templates = model_.snapshot().templates;
  const std::string selected = model_.selectedTemplateID().toStdString();
  const auto found = std::find_if(templates.begin(), templates.end(),
                                  [&](const TemplateRecord& record) { return record.id == selected; });
  return found == templates.end() ? nullptr : &*found;
}

// The selection is settled first because refresh() marks the selected row and shows its detail.
void TemplatesView::queryChanged() {
  selectFirstMatchIfNeeded();
  refresh();
}

// With A selected and a query that matches B and C, B becomes selected. With no match the
// selection is emptied, and the detail pane falls back to its empty state.
void TemplatesView::selectFirstMatchIfNeeded() {
  const std::vector<TemplateRecord> matches = model_.matchingTemplates(list_->query());
  if (holds(matches, model_.selectedTemplateID())) return;
  model_.setSelectedTemplateID(matches.empty() ? QString() : QString::fromStdString(matches.front().id));
}

void TemplatesView::modelChanged() {
  // A save or a removal changes the fragments and then the selection: look once both are in place.
  if (refreshQueued_) return;
  // Signals that arrive while a refresh waits are covered by it. The flag is lowered as the queued
  // call starts, so a change made during that call can queue another one.
  refreshQueued_ = true;
  QMetaObject::invokeMethod(this, [this] {
    refreshQueued_ = false;
    // Clearing the query is tied to a change of the fragments; a new selection alone leaves it.
    // For example, a fragment saved and selected while the query matches only others would be
    // hidden, so the query goes and its row shows.
    if (model_.snapshot().templates != seenTemplates_) {
      seenTemplates_ = model_.snapshot().templates;
      if (!holds(model_.matchingTemplates(list_->query()), model_.selectedTemplateID())) {
        list_->setQuery({});  // runs the query rule when the query was not empty
      }
    }
    refresh();
  }, Qt::QueuedConnection);
}

// Rows and detail are made anew from the model each time, so nothing from the earlier state has to
// be undone.
void TemplatesView::refresh() {
  list_->show(model_.matchingTemplates(list_->query()), model_.selectedTemplateID());
  showDetail();
  showError();
}

void TemplatesView::showDetail() {
  const TemplateRecord* record = selectedTemplate();
  if (record == nullptr) {
    detail_->showEmpty();
    return;
  }
  auto* detail = new TemplateDetail(*record);
  // The buttons work on a copy, because the snapshot may have been replaced by the time one is
  // clicked.
  const TemplateRecord shown = *record;
  connect(detail, &TemplateDetail::editRequested, this, [this, shown] { openEditor(&shown); });
  connect(detail, &TemplateDetail::deleteRequested, this, [this, shown] { confirmRemoval(shown); });
  detail_->showDetail(detail);
}

// While the sheet is open it shows the error itself, and the page's line stays hidden so that the
// message does not appear twice.
void TemplatesView::showError() {
  const std::optional<QString>& error = model_.templateError();
  error_->setVisible(error.has_value() && editor_ == nullptr);
  if (error) error_->setText(L10n::text(*error));
}

// Null opens an empty draft, a record opens a draft made from it. One sheet at a time: a second
// request, such as Ctrl+N, is ignored while editor_ is set. An earlier error is cleared so that
// the new sheet does not open with it.
void TemplatesView::openEditor(const TemplateRecord* record) {
  if (editor_ != nullptr) return;
  model_.setTemplateError(std::nullopt);
  editor_ = new TemplateEditorSheet(model_, TemplateEditorDraft(record ? std::optional(*record) : std::nullopt),
                                    window());
  // The sheet deletes itself when it closes, so editor_ has to be reset on finished or it would
  // point to a deleted object.
  editor_->setAttribute(Qt::WA_DeleteOnClose);
  connect(editor_, &QDialog::finished, this, [this] {
    // Reset before showError(), which tests it to decide whether the page may show the message.
    editor_ = nullptr;
    showError();
  });
  // editor_ is set now, so this call hides the page's own error line.
  showError();
  // open() returns at once; the result arrives through finished.
  editor_->open();
}

void TemplatesView::confirmRemoval(const TemplateRecord& record) {
  const ConfirmationRequest request{
      L10n::text(u"删除这个片段？"_s),
      L10n::text(u"片段将从本机片段库删除，已写入项目的规则保持不变。引用它的草稿或预设需重新选择片段。"_s),
      L10n::text(u"删除"_s), L10n::text(u"先不删"_s)};
  // The answer may come after the detail that asked has been replaced, so the callback holds its
  // own copy of the record.
  ConfirmationDialog::ask(*this, request, [this, record](bool confirmed) {
    if (confirmed) model_.removeTemplate(record);
  });
}

void TemplatesView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

// Ends in refresh() because the rows, the list's message, the detail and the error line take their
// language when they are filled.
void TemplatesView::retranslate() {
  header_->setTexts(u"AGENTS SNIPPETS"_s, L10n::text(u"AGENTS 片段"_s),
                    L10n::text(u"管理可写入 AGENTS.md 或 CLAUDE.md 的AGENTS 片段。在项目页选择片段，预览并批准后写入。"_s));
  setSymbolTextButtonText(*create_, L10n::text(u"新增片段"_s));
  detail_->setEmptyTexts(L10n::text(u"选择一个AGENTS 片段"_s), L10n::text(u"在左侧选择片段查看正文，或点击“新增片段”创建规则。"_s));
  list_->retranslate();
  refresh();
}

}  // namespace lumarc
