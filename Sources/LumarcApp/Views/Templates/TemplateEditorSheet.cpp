/*
 * Builds the form for one rule fragment and keeps a working draft in step with it. Typing in a
 * field writes to draft_ and runs edited(), which drops any refusal of the last save and lets
 * showIssue() check the draft again. A save goes through attemptSave() to the model; the sheet
 * closes when the model accepts, and otherwise stays open with the draft as it was. The model's
 * template error is shared with the page that opened the sheet, so the sheet clears it when it is
 * abandoned.
 */
#include "LumarcApp/Views/Templates/TemplateEditorSheet.hpp"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Components/PresetWidgets.hpp"
#include "LumarcCore/Service/TemplateStore.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

}  // namespace

QString rawDocumentText(const QPlainTextEdit& editor) {
  QString text = editor.document()->toRawText();
  // One character is swapped for one, so positions and length stay the same: "a", separator, "b"
  // becomes "a", line feed, "b".
  text.replace(QChar(QChar::ParagraphSeparator), u'\n');
  return text;
}

// initial_ is copied from draft_ after the parameter has been moved into it, so draft_ must stay
// declared before initial_. The labels start empty, and retranslate() at the end fills them and
// sets the first state of the save button.
TemplateEditorSheet::TemplateEditorSheet(AppModel& model, TemplateEditorDraft draft, QWidget* parent)
    : GuardedSheet(parent), model_(model), draft_(std::move(draft)), initial_(draft_) {
  setObjectName(u"templates.editor"_s);
  setWindowModality(Qt::WindowModal);
  setMinimumSize(640, 520);
  resize(720, 620);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(14);
  title_ = new TokenLabel({}, AppFont::semibold(AppFont::title()), AppColor::ink, this);
  title_->setObjectName(u"templates.editor.heading"_s);
  subtitle_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  column->addWidget(title_);
  column->addWidget(subtitle_);

  auto* form = new QFormLayout;
  titleLabel_ = new TokenLabel({}, AppFont::secondary(), AppColor::ink, this);
  titleField_ = new QLineEdit(QString::fromStdString(draft_.title), this);
  titleField_->setObjectName(u"templates.editor.title"_s);
  purposeLabel_ = new TokenLabel({}, AppFont::secondary(), AppColor::ink, this);
  purposeField_ = new QLineEdit(QString::fromStdString(draft_.purpose), this);
  purposeField_->setObjectName(u"templates.editor.purpose"_s);
  form->addRow(titleLabel_, titleField_);
  form->addRow(purposeLabel_, purposeField_);
  column->addLayout(form);
  bodyHeading_ = new TokenLabel({}, AppFont::heading(), AppColor::ink, this);
  column->addWidget(bodyHeading_);
  body_ = new QPlainTextEdit(this);
  body_->setObjectName(u"templates.editor.body"_s);
  QFont code = AppFont::code();
  // The code font is set to the pixel size of body text, since this is text to write in and not a
  // short snippet.
  code.setPixelSize(AppFont::body().pixelSize());
  body_->setFont(code);
  // Tab types a tab character into the body instead of moving the focus, as rules may be indented.
  body_->setTabChangesFocus(false);
  // The body is filled before textChanged is connected further down, so loading the draft does not
  // count as an edit.
  body_->document()->setPlainText(QString::fromStdString(draft_.body));
  column->addWidget(body_, 1);
  note_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  column->addWidget(note_);
  issue_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  issue_->setObjectName(u"templates.editor.issue"_s);
  issue_->setWordWrap(true);
  column->addWidget(issue_);

  auto* buttons = new QHBoxLayout;
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(u"templates.editor.cancel"_s);
  // A push button in a dialog is an auto-default button unless told otherwise, and Return in a
  // line field could then press it.
  cancel_->setAutoDefault(false);
  save_ = new ActionButton({}, ActionButton::Style::prominent, {}, this);
  save_->setObjectName(u"templates.editor.save"_s);
  buttons->addWidget(cancel_);
  buttons->addStretch(1);
  buttons->addWidget(save_);
  column->addLayout(buttons);

  auto* saveShortcut = new QAction(this);
  saveShortcut->setShortcut(QKeySequence::Save);
  addAction(saveShortcut);
  // The shortcut does not pass through the save button, so the button's disabled state cannot stop
  // it; the same check is made here.
  connect(saveShortcut, &QAction::triggered, this, [this] {
    if (!issue()) attemptSave();
  });
  connect(save_, &QPushButton::clicked, this, &TemplateEditorSheet::attemptSave);
  connect(cancel_, &QPushButton::clicked, this, &TemplateEditorSheet::reject);
  // textEdited comes from the user's typing and not from setText(), so only real edits reach the
  // draft.
  connect(titleField_, &QLineEdit::textEdited, this, [this](const QString& text) {
    draft_.title = text.toStdString();
    edited();
  });
  connect(purposeField_, &QLineEdit::textEdited, this, [this](const QString& text) {
    draft_.purpose = text.toStdString();
    edited();
  });
  // textChanged can also arrive when only the formatting changed. Comparing with the draft keeps
  // such a signal from running edited(), which would wipe a refusal the user has not answered yet.
  connect(body_, &QPlainTextEdit::textChanged, this, [this] {
    std::string text = rawDocumentText(*body_).toStdString();
    if (text == draft_.body) return;
    draft_.body = std::move(text);
    edited();
  });
  // A refusal set by the model during a save reaches the sheet through this signal.
  connect(&model_, &AppModel::templateErrorChanged, this, &TemplateEditorSheet::showIssue);
  retranslate();
  titleField_->setFocus();
}

// Builds a record from the draft for the core's check; the result is the core's own message, not
// yet translated. showIssue() passes it through L10n.
std::optional<QString> TemplateEditorSheet::issue() const {
  const std::optional<std::string> problem =
      TemplateStore::validationIssue(TemplateRecord{draft_.id, draft_.title, draft_.body, draft_.purpose, true});
  if (!problem) return std::nullopt;
  return QString::fromStdString(*problem);
}

// The refusal belonged to the text before this edit, so it goes first. The direct call to
// showIssue() then updates the hint and the save button without depending on a signal from the
// model.
void TemplateEditorSheet::edited() {
  model_.setTemplateError(std::nullopt);
  showIssue();
}

// A refusal outranks the local objection: it is red and can be selected for copying. Only the
// local objection disables saving, so a draft that passes the check but was refused can be tried
// again unchanged.
void TemplateEditorSheet::showIssue() {
  const std::optional<QString> local = issue();
  const std::optional<QString>& refused = model_.templateError();
  issue_->setVisible(refused || local);
  issue_->setColor(refused ? SystemColor::red : SystemColor::secondary);
  issue_->setTextInteractionFlags(refused ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
  if (refused) issue_->setText(L10n::text(*refused));
  else if (local) issue_->setText(L10n::text(*local));
  save_->setEnabled(!local);
}

void TemplateEditorSheet::attemptSave() {
  if (model_.saveTemplate(draft_)) dismiss();
}

// Without this, the page would show the message in its own error line once the sheet is gone.
void TemplateEditorSheet::abandoned() {
  model_.setTemplateError(std::nullopt);
}

void TemplateEditorSheet::changeEvent(QEvent* event) {
  GuardedSheet::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

// Sets the fixed texts and leaves the three input fields' contents alone. It ends in showIssue()
// because the message under the body is translated too.
void TemplateEditorSheet::retranslate() {
  const QString heading = L10n::text(draft_.isEditing ? u"编辑片段"_s : u"新增片段"_s);
  setWindowTitle(heading);
  title_->setText(heading);
  subtitle_->setText(L10n::text(u"保存到本机片段库，随后可在项目或预设中选择。"_s));
  titleLabel_->setText(L10n::text(u"片段名称"_s));
  titleField_->setPlaceholderText(L10n::text(u"例如：代码审查约定"_s));
  purposeLabel_->setText(L10n::text(u"说明（可选）"_s));
  purposeField_->setPlaceholderText(L10n::text(u"什么时候使用这个片段"_s));
  bodyHeading_->setText(L10n::text(u"规则正文"_s));
  body_->setAccessibleName(L10n::text(u"规则正文"_s));
  note_->setText(L10n::text(u"只填写规则，起止标记由鸾匣自动添加。"_s));
  cancel_->setText(buttonText(L10n::text(u"取消"_s)));
  save_->setText(buttonText(L10n::text(u"保存片段"_s)));
  showIssue();
}

}  // namespace lumarc
