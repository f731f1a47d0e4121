/*
 * Builds the window-modal form that collects a skill source's address and optional version and
 * hands them to the model for a preview. Edits are copied into draft_ as they are typed, and the
 * later steps read the draft, not the line edits. What is enabled and visible is derived in one
 * place, showState, from the model's working flag, the draft and failure_, so code that changes
 * one of these calls it afterwards. The one asynchronous step starts in synchronize; its
 * continuation either closes the dialog or stores the model's message for showState to display.
 */
#include "LumarcApp/Views/Sources/SourceEditorSheet.hpp"

#include <QFuture>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcCore/SkillSources/SourcePreview.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kPadding = 26;


}  // namespace

SourceEditorDraft::SourceEditorDraft(const SourcePreviewRecord& preview)
    : replacingID(preview.id), url(QString::fromStdString(preview.canonicalURL)) {
  // A canonical address that begins with a slash is a local folder's path, and ref stays empty for
  // it. For a repository, a requested "main" fills the field with "main"; if none was requested,
  // the field holds the resolved commit, so saving it unchanged asks for that same commit and not
  // for the default branch.
  if (!preview.canonicalURL.starts_with('/')) {
    ref = QString::fromStdString(preview.requestedRef.value_or(preview.resolvedCommit));
  }
}

SourceEditorSheet::SourceEditorSheet(AppModel& model, SourceEditorDraft draft, QWidget* parent)
    : QDialog(parent), model_(model), draft_(std::move(draft)) {
  setObjectName(u"sources.editor"_s);
  setWindowModality(Qt::WindowModal);
  const bool replacing = draft_.replacingID.has_value();
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  stack->setSpacing(20);
  // The layout keeps the dialog at its size hint, so the sheet grows and shrinks by itself when
  // the failure or progress line appears or goes, and the user cannot resize it.
  stack->setSizeConstraint(QLayout::SetFixedSize);
  auto* title = wrappedLabel(L10n::text(replacing ? u"编辑技能来源"_s : u"添加技能来源"_s), AppFont::title(), AppColor::ink, this);
  setWindowTitle(title->text());
  // This width carries the sheet's: with the padding on both sides it is at least 560 + 2 * 26 =
  // 612 pixels wide.
  title->setFixedWidth(560);
  stack->addWidget(title);
  stack->addWidget(wrappedLabel(L10n::text(replacing ? u"修改链接或版本后重新预览，成功后替换原记录；失败时保留原预览。"_s
                                                : u"填写 Git 仓库链接或本地目录，同步后即可在技能库搜索。"_s),
                           AppFont::body(), SystemColor::secondary, this));

  // Both inputs and their captions share this parent, so that showState can lock them with one
  // call.
  fields_ = new QWidget(this);
  auto* fields = new QVBoxLayout(fields_);
  fields->setContentsMargins(0, 0, 0, 0);
  fields->setSpacing(8);
  const QString urlCaption = L10n::text(u"Git 仓库链接或本地目录"_s);
  fields->addWidget(new TokenLabel(urlCaption, AppFont::semibold(AppFont::secondary()), AppColor::ink, fields_));
  url_ = new QLineEdit(draft_.url, fields_);
  url_->setObjectName(u"sources.editor.url"_s);
  url_->setAccessibleName(urlCaption);
  // An example of each accepted shape; the host is an example only.
  url_->setPlaceholderText(L10n::text(u"https://git.example.com/group/repo 或 owner/repo"_s));
  fields->addWidget(url_);
  fields->addSpacing(8);
  const QString refCaption = L10n::text(u"分支、标签或提交（可选）"_s);
  fields->addWidget(new TokenLabel(refCaption, AppFont::semibold(AppFont::secondary()), AppColor::ink, fields_));
  ref_ = new QLineEdit(draft_.ref, fields_);
  ref_->setObjectName(u"sources.editor.ref"_s);
  ref_->setAccessibleName(refCaption);
  ref_->setPlaceholderText(L10n::text(u"留空使用默认分支"_s));
  fields->addWidget(ref_);
  stack->addWidget(fields_);

  stack->addWidget(new SymbolLabel(u"lock.shield"_s,
                                   L10n::text(u"预览不会运行脚本或把技能加入项目。私有仓库需先通过系统 Git 登录。"_s),
                                   AppFont::secondary(), SystemColor::secondary, this));
  failureLine_ = new SymbolLabel(u"exclamationmark.circle"_s, {}, AppFont::secondary(), SystemColor::red, this);
  failureLine_->setObjectName(u"sources.editor.failure"_s);
  stack->addWidget(failureLine_);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  // The indicator and its text sit in one widget so that they show and hide together; the stretch
  // after it keeps the buttons at the right edge in both cases.
  progress_ = new QWidget(this);
  auto* progress = new QHBoxLayout(progress_);
  progress->setContentsMargins(0, 0, 0, 0);
  progress->addWidget(busyIndicator(progress_));
  progressText_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, progress_);
  progressText_->setObjectName(u"sources.editor.progress"_s);
  progress->addWidget(progressText_);
  buttons->addWidget(progress_);
  buttons->addStretch(1);
  cancel_ = new ActionButton(L10n::text(u"取消"_s), ActionButton::Style::plain, {}, this);
  cancel_->setObjectName(u"sources.editor.cancel"_s);
  sync_ = new ActionButton(L10n::text(replacing ? u"保存并同步"_s : u"同步来源"_s), ActionButton::Style::prominent, {},
                           this);
  sync_->setObjectName(u"sources.editor.sync"_s);
  // The sheet's last step is the preview: Return starts it.
  sync_->setDefault(true);
  buttons->addWidget(cancel_);
  buttons->addWidget(sync_);
  stack->addLayout(buttons);

  // Connected after the line edits took their text from the draft, so filling them triggers
  // nothing. The address decides whether the sync button is enabled and how the progress line is
  // worded, hence the refresh on each change.
  connect(url_, &QLineEdit::textChanged, this, [this](const QString& text) {
    draft_.url = text;
    showState();
  });
  // Nothing in showState depends on the version, so storing it is enough.
  connect(ref_, &QLineEdit::textChanged, this, [this](const QString& text) { draft_.ref = text; });
  connect(cancel_, &QPushButton::clicked, this, &SourceEditorSheet::reject);
  connect(sync_, &QPushButton::clicked, this, &SourceEditorSheet::synchronize);
  // The flag is the model's own, so work begun elsewhere locks this sheet as well.
  connect(&model_, &AppModel::isWorkingChanged, this, &SourceEditorSheet::showState);
  url_->setFocus();
  showState();
}

// The guard repeats the sync button's condition because this method is public and can be called
// without the button. An address of spaces or line breaks alone counts as empty.
void SourceEditorSheet::synchronize() {
  if (model_.isWorking() || text::trimWhitespaceAndNewlines(draft_.url.toStdString()).empty()) return;
  // A message from an earlier attempt must not stay on screen beside the new one's progress.
  failure_.reset();
  showState();
  // Passing this as the context runs the continuation in the sheet's thread, where touching
  // widgets is allowed, and drops it if the sheet is destroyed first.
  lastTask_ = model_.previewSource(draft_.url, draft_.ref, draft_.replacingID).then(this, [this](bool synchronized) {
    if (synchronized) {
      accept();
      return;
    }
    // The model refused because another task runs: its status message is that task's, not this failure.
    if (!model_.isWorking()) failure_ = model_.actionMessage();
    showState();
  });
}

// Cancel, Escape and the window's close button all end in this override, since QDialog's close
// handling calls reject(); returning early therefore keeps the sheet open for as long as the model
// works.
void SourceEditorSheet::reject() {
  if (model_.isWorking()) return;
  QDialog::reject();
}

// Safe to repeat: it only sets properties from the current state. The constructor ends with it
// because the failure and progress widgets would otherwise be visible from the start.
void SourceEditorSheet::showState() {
  const bool working = model_.isWorking();
  fields_->setEnabled(!working);
  cancel_->setEnabled(!working);
  sync_->setEnabled(!working && !text::trimWhitespaceAndNewlines(draft_.url.toStdString()).empty());
  progress_->setVisible(working);
  // A local folder is copied, not downloaded.
  progressText_->setText(L10n::text(SourcePreviewService::namesLocalFolder(draft_.url.toStdString())
                                        ? u"正在复制并扫描本机文件夹中的技能，不会修改项目。"_s
                                        : u"正在下载并扫描技能，不会修改项目。"_s));
  failureLine_->setVisible(failure_.has_value());
  if (failure_) failureLine_->setText(L10n::tr(*failure_));
}

}  // namespace lumarc
