/*
 * Builds the form for one skill document and hands the edited text to the model. The draft given
 * to the constructor stays unchanged in initial_, the two input fields hold the live text, and
 * draft() joins both whenever the button state, the unsaved-changes test or a save needs it. Edits
 * re-evaluate the save button, and the error text follows the model's library error. A successful
 * save accepts the sheet; a refused one leaves it open.
 */
#include "LumarcApp/Views/Skills/SkillEditorSheet.hpp"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kPadding = 24;


}  // namespace

// The parameter is moved into initial_, so the body must read initial_ and not draft. isEditing()
// can already be called here because it depends on nothing else.
SkillEditorSheet::SkillEditorSheet(AppModel& model, SkillEditorDraft draft, QWidget* parent)
    : GuardedSheet(parent), model_(model), initial_(std::move(draft)) {
  setObjectName(u"skills.editor"_s);
  setWindowModality(Qt::WindowModal);
  setMinimumSize(640, 520);
  resize(720, 620);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  stack->setSpacing(16);

  // isEditing() is asked first because a copy has an original too: an original from the library's
  // own source gives the edit title, one from another source the copy title, and no original the
  // title for a new skill.
  const QString title = isEditing() ? u"编辑技能"_s : initial_.original ? u"复制并编辑"_s : u"新增技能"_s;
  auto* header = new QHBoxLayout;
  auto* titleLabel = new TokenLabel(L10n::text(title), AppFont::semibold(AppFont::title()), AppColor::ink, this);
  titleLabel->setObjectName(u"skills.editor.title"_s);
  header->addWidget(titleLabel);
  header->addStretch(1);
  header->addWidget(new StatusBadge(L10n::text(u"本机技能库"_s), BadgeTone::accent, this));
  stack->addLayout(header);
  stack->addWidget(wrappedLabel(L10n::text(u"编辑完整 SKILL.md，包含 name、description 和正文。保存后可在项目草稿中选择。"_s),
                           AppFont::secondary(), SystemColor::secondary, this));

  auto* slugRow = new QHBoxLayout;
  slugRow->addWidget(new TokenLabel(L10n::text(u"技能标识"_s), AppFont::body(), AppColor::ink, this));
  slug_ = new QLineEdit(QString::fromStdString(initial_.slug), this);
  slug_->setObjectName(u"skills.editor.slug"_s);
  slug_->setPlaceholderText(u"my-skill"_s);
  slug_->setEnabled(!isEditing());
  slugRow->addWidget(slug_, 1);
  stack->addLayout(slugRow);
  if (initial_.original && !isEditing()) {
    auto* notice = wrappedLabel(L10n::text(u"将复制到 personal 来源，附带文件一并保留。相同标识的不同来源可共存。"_s),
                           AppFont::secondary(), SystemColor::secondary, this);
    notice->setObjectName(u"skills.editor.copyNotice"_s);
    stack->addWidget(notice);
  }

  document_ = new QPlainTextEdit(this);
  document_->setObjectName(u"skills.editor.document"_s);
  document_->setAccessibleName(u"SKILL.md"_s);
  document_->setFont(AppFont::code());
  document_->setPlainText(QString::fromStdString(initial_.document));
  // Tab types a tab character into the document instead of moving the focus.
  document_->setTabChangesFocus(false);
  stack->addWidget(document_, 1);

  auto* library = new TokenLabel(
      QString::fromStdString((model_.runtimePaths().applicationSupportRoot() / "skills").string()),
      AppFont::code(), SystemColor::secondary, this);
  library->setObjectName(u"skills.editor.library"_s);
  library->setTextInteractionFlags(Qt::TextSelectableByMouse);
  stack->addWidget(library);
  error_ = wrappedLabel({}, AppFont::secondary(), SystemColor::red, this);
  error_->setObjectName(u"skills.editor.error"_s);
  error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  stack->addWidget(error_);

  auto* buttons = new QHBoxLayout;
  auto* cancel = new ActionButton(L10n::text(u"取消"_s), ActionButton::Style::plain, {}, this);
  cancel->setObjectName(u"skills.editor.cancel"_s);
  save_ = new ActionButton(L10n::text(u"保存技能"_s), ActionButton::Style::prominent, {}, this);
  save_->setObjectName(u"skills.editor.save"_s);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  buttons->addWidget(save_);
  stack->addLayout(buttons);

  auto* saveAction = new QAction(this);
  saveAction->setObjectName(u"skills.editor.saveShortcut"_s);
  saveAction->setShortcut(QKeySequence::Save);
  saveAction->setShortcutContext(Qt::WindowShortcut);
  addAction(saveAction);
  connect(saveAction, &QAction::triggered, this, [this] {
    if (canSave()) save();
  });
  connect(save_, &QPushButton::clicked, this, &SkillEditorSheet::save);
  connect(cancel, &QPushButton::clicked, this, &SkillEditorSheet::reject);
  connect(slug_, &QLineEdit::textChanged, this, &SkillEditorSheet::showState);
  connect(document_, &QPlainTextEdit::textChanged, this, &SkillEditorSheet::showState);
  connect(&model_, &AppModel::libraryErrorChanged, this, &SkillEditorSheet::showError);
  // The fields were filled before their signals were connected, so the first button state, and an
  // error the model may already hold, have to be shown explicitly.
  showState();
  showError();
}

// Starts from a copy of initial_, so what the form does not edit, such as original, reaches the
// model unchanged.
SkillEditorDraft SkillEditorSheet::draft() const {
  SkillEditorDraft edited = initial_;
  edited.slug = slug_->text().toStdString();
  edited.document = document_->toPlainText().toStdString();
  return edited;
}

// Having an original is not enough: a copy has one as well, but from another source, and its slug
// must stay editable.
bool SkillEditorSheet::isEditing() const {
  return initial_.original && initial_.original->sourceId == SkillLibraryStore::sourceID;
}

bool SkillEditorSheet::hasUnsavedChanges() const {
  const SkillEditorDraft current = draft();
  return current.slug != initial_.slug || current.document != initial_.document;
}

// A document of nothing but whitespace and line breaks counts as empty. The trimming serves this
// test alone; the text is saved untrimmed.
bool SkillEditorSheet::canSave() const {
  const SkillEditorDraft current = draft();
  return !current.slug.empty() && !text::trimWhitespaceAndNewlines(current.document).empty();
}

bool SkillEditorSheet::save() {
  if (!canSave()) return false;
  if (!model_.saveSkill(draft())) return false;
  accept();
  return true;
}

// The error lives in the model and a new sheet shows whatever is there when it opens, so an error
// left by an abandoned draft would appear again.
void SkillEditorSheet::abandoned() {
  model_.setLibraryError(std::nullopt);
}

void SkillEditorSheet::showState() { save_->setEnabled(canSave()); }

void SkillEditorSheet::showError() {
  const std::optional<QString>& error = model_.libraryError();
  // Without an error the label is hidden and keeps its old text until the next error replaces it.
  error_->setVisible(error.has_value());
  if (error) error_->setText(L10n::text(*error));
}

}  // namespace lumarc
