/*
 * Shows the selected skill's document, its file list or one file's preview, rebuilt from the model
 * whenever one of them changes. The pane's own state is only which tab is chosen; clicks write to
 * the model or ask it to load, and the model's signals lead back to rebuild. rebuild replaces the
 * whole body below the tabs and picks one of three fillings: the preview if a file is selected,
 * else the list, or the document when the files tab is not chosen or has nothing to offer.
 */
#include "LumarcApp/Views/Skills/SkillContentView.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/FileRevealer.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kDocumentHeight = 360;
// The preview's colour for tertiary marks (the row chevron).
constexpr AdaptiveColor kTertiary{0xB3ABA2, 0x6F6861};

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

TokenLabel* label(const QString& text, const QFont& font, AdaptiveColor color, QWidget& parent) {
  return wrappedLabel(text, font, color, &parent);
}

}  // namespace

SkillContentView::SkillContentView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(u"skills.content"_s);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(16);
  tabs_ = new QTabBar(this);
  tabs_->setObjectName(u"skills.content.tabs"_s);
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);
  // Both tabs start without text, which rebuild fills in. Their order matters: index 0 is the
  // document and index 1 the files, both here and in rebuild.
  tabs_->addTab({});
  tabs_->addTab({});
  layout_->addWidget(tabs_, 0, Qt::AlignLeft);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { setShowsFiles(index == 1); });

  // One loop can connect them all because the six signals share one type. Each signal that fires
  // builds the body anew, so rebuild must give a sound result at every step between two changes of
  // the model.
  for (auto signal : {&AppModel::selectedSkillDocumentChanged, &AppModel::selectedSkillFilesChanged,
                      &AppModel::skillFilesErrorChanged, &AppModel::selectedSkillFileChanged,
                      &AppModel::selectedSkillFilePreviewChanged, &AppModel::skillFilePreviewErrorChanged}) {
    connect(&model_, signal, this, &SkillContentView::rebuild);
  }
  rebuild();
}

// A failed listing counts as browsable although there are no files, so the user can reach the
// error and its reload button.
bool SkillContentView::canBrowseFiles() const {
  return !model_.selectedSkillFiles().empty() || model_.skillFilesError().has_value();
}

void SkillContentView::setShowsFiles(bool files) {
  // Ends the call when the tab bar merely reports the tab already shown.
  if (files == showsFiles_) return;
  // Set before the model is cleared, so a rebuild set off by the setters below already draws the
  // new tab.
  showsFiles_ = files;
  // Either way the previewed file goes: the files tab opens on the list, the document never keeps a preview.
  model_.setSelectedSkillFile(std::nullopt);
  model_.setSelectedSkillFilePreview(std::nullopt);
  model_.setSkillFilePreviewError(std::nullopt);
  // The chosen tab belongs to the pane and no model signal announces it, so the rebuild is asked
  // for here.
  rebuild();
}

void SkillContentView::rebuild() {
  // Silences the tab bar while its texts and index are set from the pane's state, so that
  // setCurrentIndex is not taken for a user's switch.
  const QSignalBlocker quiet(tabs_);
  tabs_->setVisible(canBrowseFiles());
  tabs_->setAccessibleName(L10n::text(u"阅读内容"_s));
  tabs_->setTabText(0, L10n::text(u"正文"_s));
  // A failed listing has no count to give, so the number is left out. With three files read the
  // tab says "附属文件 · 3".
  tabs_->setTabText(1, model_.skillFilesError()
                           ? L10n::text(u"附属文件"_s)
                           : L10n::tr(LocalizedText(u"附属文件 · %@"_s,
                                                    {QString::number(model_.selectedSkillFiles().size())})));
  tabs_->setCurrentIndex(showsFiles_ ? 1 : 0);

  // body_ is null only on the first call, from the constructor. Later the old body goes with all
  // its children, so no pointer to a widget inside it may be kept across a rebuild.
  if (body_) discardWidget(*body_);
  body_ = new QWidget(this);
  auto* stack = new QVBoxLayout(body_);
  stack->setContentsMargins(0, 0, 0, 0);
  // Without files or an error the document is shown even if the files tab was chosen. showsFiles_
  // keeps its value, so the files return once there is something to browse.
  if (showsFiles_ && canBrowseFiles()) {
    if (const std::optional<SkillPackageFile>& file = model_.selectedSkillFile()) {
      stack->setSpacing(14);
      addFilePreview(*stack, *body_, *file);
    } else {
      stack->setSpacing(0);
      addFileList(*stack, *body_);
    }
  } else {
    stack->setSpacing(16);
    addDocumentArea(*stack, *body_);
  }
  layout_->addWidget(body_);
}

void SkillContentView::addDocumentArea(QVBoxLayout& stack, QWidget& parent) {
  // The file's own name, never translated.
  stack.addWidget(label(u"SKILL.md"_s, AppFont::heading(), AppColor::ink, parent));
  if (model_.selectedSkillDocument().isEmpty()) {
    stack.addWidget(label(L10n::text(u"暂无可读取的正文，请核对来源文件。"_s), AppFont::secondary(),
                          SystemColor::secondary, parent));
  } else {
    stack.addWidget(document(model_.selectedSkillDocument(), parent));
  }
}

// Serves both SKILL.md and previewed text files. The content is set as plain text, so markup in it
// appears as written and is not rendered.
QWidget* SkillContentView::document(const QString& text, QWidget& parent) const {
  auto* view = new QPlainTextEdit(&parent);
  view->setObjectName(u"skills.content.document"_s);
  view->setReadOnly(true);
  // Comes after setReadOnly, which sets interaction flags of its own and would drop selection by
  // keyboard.
  view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  view->setFont(AppFont::code());
  view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  view->setPlainText(text);
  // A lower limit, not a fixed height: longer text scrolls inside the editor, and the layout may
  // still make it taller.
  view->setMinimumHeight(kDocumentHeight);
  return view;
}

void SkillContentView::addFileList(QVBoxLayout& stack, QWidget& parent) {
  // The error is looked at first and replaces the whole list, so a failed listing is never shown
  // as a skill without files.
  if (const std::optional<QString>& error = model_.skillFilesError()) {
    stack.addWidget(label(L10n::text(*error), AppFont::secondary(), SystemColor::red, parent));
    stack.addSpacing(12);
    auto* reload = new ActionButton(L10n::text(u"重新读取"_s), ActionButton::Style::plain, {}, &parent);
    reload->setObjectName(u"skills.content.reload"_s);
    // Goes straight to the model; the outcome comes back through the signals connected in the
    // constructor.
    connect(reload, &QPushButton::clicked, &model_, &AppModel::loadSelectedSkillDocument);
    stack.addWidget(reload, 0, Qt::AlignLeft);
    return;
  }
  if (model_.selectedSkillFiles().empty()) {
    stack.addWidget(
        label(L10n::text(u"此技能没有附属文件。"_s), AppFont::secondary(), SystemColor::secondary, parent));
    return;
  }
  stack.addWidget(
      label(L10n::text(u"参考文档、脚本与资源，仅供查看。"_s), AppFont::secondary(), SystemColor::secondary, parent));
  stack.addSpacing(12);
  for (const SkillPackageFile& file : model_.selectedSkillFiles()) {
    stack.addWidget(fileRow(file, parent));
    stack.addWidget(new Divider(&parent));
  }
}

QWidget* SkillContentView::fileRow(const SkillPackageFile& file, QWidget& parent) {
  auto* row = new SelectionRow(&parent);
  const QString path = fromStd(file.path);
  row->setObjectName(u"skills.file."_s + path);
  row->setToolTip(path);
  row->setAccessibleName(path);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 12, 0, 12);
  layout->setSpacing(12);
  layout->addWidget(new SymbolView(u"doc.text"_s, 19, AppColor::accentText, row));
  auto* names = new QVBoxLayout;
  names->setSpacing(3);
  auto* name = label(fromStd(file.name()), AppFont::system(15, QFont::Medium), AppColor::ink, *row);
  // Caps a long wrapped name at two lines: with a line height of 18 the label gets at most 36.
  name->setMaximumHeight(2 * name->fontMetrics().height());
  names->addWidget(name);
  // A file with no directory part gets no second line rather than an empty one.
  if (const std::string directory = file.directory(); !directory.empty()) {
    names->addWidget(label(fromStd(directory), AppFont::code(), SystemColor::secondary, *row));
  }
  layout->addLayout(names, 1);
  layout->addWidget(new TokenLabel(L10n::byteCount(file.bytes), AppFont::metadata(), SystemColor::secondary, row));
  layout->addWidget(new SymbolView(u"chevron.right"_s, 13, kTertiary, row));
  // The file is captured by value, because the reference points into the model's list, which may
  // be replaced while the row exists. Opening it changes the model, and the signals then swap this
  // list for the preview.
  connect(row, &QAbstractButton::clicked, this, [this, file] { model_.openSkillFile(file); });
  return row;
}

// The header with the way back is built before the outcome is looked at, so the user can leave the
// preview whether it failed, is missing or is shown.
void SkillContentView::addFilePreview(QVBoxLayout& stack, QWidget& parent, const SkillPackageFile& file) {
  auto* header = new QHBoxLayout;
  auto* back = new ActionButton(L10n::text(u"附属文件"_s), ActionButton::Style::plain, u"chevron.left"_s, &parent);
  back->setObjectName(u"skills.file.back"_s);
  back->setToolTip(L10n::text(u"附属文件"_s));
  back->setMinimumHeight(32);
  auto* reveal = new ActionButton(L10n::text(u"在文件管理器中显示"_s), ActionButton::Style::plain, u"folder"_s, &parent);
  reveal->setObjectName(u"skills.file.reveal"_s);
  reveal->setToolTip(L10n::text(u"在文件管理器中显示"_s));
  reveal->setMinimumHeight(32);
  header->addWidget(back);
  header->addStretch(1);
  header->addSpacing(8);
  header->addWidget(reveal);
  stack.addLayout(header);
  // Clears the file together with its preview and error, so nothing of it shows up under the next
  // file. showsFiles_ stays true, and the rebuild set off by the model therefore lands on the
  // list.
  connect(back, &QPushButton::clicked, this, [this] {
    model_.setSelectedSkillFile(std::nullopt);
    model_.setSelectedSkillFilePreview(std::nullopt);
    model_.setSkillFilePreviewError(std::nullopt);
  });
  connect(reveal, &QPushButton::clicked, this, [this] {
    // The location is asked for at the click and not when the button is built; without one the
    // click does nothing.
    if (const std::optional<Path> location = model_.selectedSkillFileURL()) {
      FileRevealer::reveal(QString::fromStdString(location->string()));
    }
  });

  auto* path = label(fromStd(file.path), AppFont::code(), SystemColor::secondary, parent);
  path->setTextInteractionFlags(Qt::TextSelectableByMouse);
  stack.addWidget(path);
  stack.addWidget(new Divider(&parent));

  // An error takes precedence over a preview. The retry opens the same file again from a copy,
  // since file refers to the model's own selection.
  if (const std::optional<QString>& error = model_.skillFilePreviewError()) {
    stack.addWidget(label(L10n::text(*error), AppFont::secondary(), SystemColor::red, parent));
    auto* reload = new ActionButton(L10n::text(u"重新读取"_s), ActionButton::Style::plain, {}, &parent);
    reload->setObjectName(u"skills.content.reload"_s);
    connect(reload, &QPushButton::clicked, this, [this, file] { model_.openSkillFile(file); });
    stack.addWidget(reload, 0, Qt::AlignLeft);
    return;
  }
  const std::optional<SkillFilePreview>& preview = model_.selectedSkillFilePreview();
  // With neither an error nor a preview the header and path stand alone until a signal from the
  // model rebuilds the body.
  if (!preview) return;
  switch (preview->kind) {
    case SkillFilePreview::Kind::unsupported:
      stack.addWidget(previewNotice(u"此格式暂不支持预览，请在文件管理器中查看。"_s, parent));
      break;
    case SkillFilePreview::Kind::tooLarge:
      stack.addWidget(previewNotice(u"文件超过 2 MiB，请在文件管理器中查看。"_s, parent));
      break;
    case SkillFilePreview::Kind::text:
      // An empty file gets a sentence of its own, because an empty editor would look like a failed
      // read.
      if (preview->text.empty()) {
        stack.addWidget(label(L10n::text(u"此文件为空。"_s), AppFont::secondary(), SystemColor::secondary, parent));
      } else {
        stack.addWidget(document(QString::fromStdString(preview->text), parent));
      }
      break;
  }
}

// Expects an untranslated key and translates it itself, so callers must not pass text that is
// already translated. The size comes from the model's selected file and is left out if none is
// selected.
QWidget* SkillContentView::previewNotice(const QString& key, QWidget& parent) const {
  auto* notice = new QWidget(&parent);
  notice->setObjectName(u"skills.file.notice"_s);
  auto* stack = new QVBoxLayout(notice);
  stack->setContentsMargins(0, 20, 0, 20);
  stack->setSpacing(8);
  stack->addWidget(new SymbolView(u"doc"_s, 28, SystemColor::secondary, notice), 0, Qt::AlignLeft);
  stack->addWidget(label(L10n::text(key), AppFont::body(), SystemColor::secondary, *notice));
  if (const std::optional<SkillPackageFile>& file = model_.selectedSkillFile()) {
    auto* size = label(L10n::byteCount(file->bytes), AppFont::metadata(), SystemColor::secondary, *notice);
    size->setObjectName(u"skills.file.size"_s);
    stack->addWidget(size);
  }
  return notice;
}

void SkillContentView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Texts are translated only while the widgets are built, so a new language needs a full rebuild.
  if (event->type() == QEvent::LanguageChange) rebuild();
}

}  // namespace lumarc
