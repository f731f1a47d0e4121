/*
 * Shows a window-modal sheet that compares one preset with one project's draft and asks the model
 * to load it. The choice is held as two ids, projectID_ and presetID_, and the records are looked
 * up again at each use, so no record pointer has to survive a model change. Redrawing runs one
 * way: showPresets rebuilds the list and calls showReview, which rebuilds the right column and
 * ends in updateLoad. A load or folder registration that fails leaves its message in error_, which
 * showReview draws. The plugin list must be read before the first drawing, because the comparison
 * uses it.
 */
#include "LumarcApp/Views/PresetSelection/PresetSelectionSheet.hpp"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/EmptyState.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/RebuiltContent.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/FolderChooser.hpp"
#include "LumarcApp/Views/DesignSystem/MainThread.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// These paddings also set the wrap width of a preset's name. Both sides of each are taken from the
// list's width: 226 - 2 * 12 - 2 * 2 - 2 * 12 leaves 174 pixels. A margin changed in the layouts
// without its constant would make names wrap too late or too early.
constexpr int kListPadding = 12;
constexpr int kRowsPadding = 2;
constexpr int kRowPadding = 12;

QString utf8(const std::string& text) {
  return QString::fromStdString(text);
}

// Text of a preset whose status is "local" is shown exactly as stored. For any other status the
// stored text serves as the key of a translation, so it follows the interface language.
QString shownText(const PresetRecord& preset, const std::string& text) {
  return preset.status == "local" ? utf8(text) : L10n::text(utf8(text));
}

// A preset row: Up and Down move the choice (and the focus) and never go further.
class PresetOptionRow : public SelectionRow {
 public:
  PresetOptionRow(std::function<void(int)> move, QWidget* parent)
      : SelectionRow(parent), move_(std::move(move)) {
    // Strong focus lets a row take the focus by Tab as well as by a click, and the arrow keys
    // reach keyPressEvent only while a row has it.
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // The event is accepted even on the first and last row, where the move changes nothing.
    // Otherwise the key would travel on to the parent widgets. Other keys keep the behaviour of
    // SelectionRow.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
      move_(event->key() == Qt::Key_Up ? -1 : 1);
      event->accept();
      return;
    }
    SelectionRow::keyPressEvent(event);
  }

 private:
  // Receives -1 for Up and 1 for Down. The row knows nothing of its neighbours; the sheet works
  // out the new choice.
  std::function<void(int)> move_;
};

}  // namespace

// The text widgets start empty, because retranslate at the end of the constructor fills them and
// draws both columns. The layouts, the chosen ids and the plugin list must therefore all be in
// place before that call.
PresetSelectionSheet::PresetSelectionSheet(AppModel& model, PresetSelectionRequest request, QWidget* parent)
    : QDialog(parent),
      model_(model),
      request_(std::move(request)),
      title_(new TokenLabel({}, AppFont::title(), AppColor::ink, this)),
      subtitle_(new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, this)),
      caption_(new TokenLabel({}, AppFont::semibold(AppFont::metadata()), SystemColor::secondary, this)),
      newPreset_(new ActionButton({}, ActionButton::Style::flat, u"plus"_s, this)),
      presetRows_(new QVBoxLayout),
      reviewColumn_(new QVBoxLayout),
      note_(new TokenLabel({}, AppFont::metadata(), SystemColor::secondary, this)),
      cancel_(new QPushButton(this)),
      load_(new ActionButton({}, ActionButton::Style::prominent, {}, this)) {
  setObjectName(u"sheet.presetSelection"_s);
  setWindowModality(Qt::WindowModal);
  setFixedSize(kSize);
  // Which project and preset the sheet starts with.
  projectID_ = request_.projectID ? utf8(*request_.projectID) : model_.selectedProjectID();
  const std::vector<PresetRecord>& presets = model_.snapshot().presets;
  const auto known = [&](const QString& id) {
    return std::any_of(presets.begin(), presets.end(),
                       [&](const PresetRecord& preset) { return utf8(preset.id) == id; });
  };
  // A preset named by the request wins and is taken without a look at the list; if the snapshot
  // lacks it, preset() returns null and nothing can be loaded. Next comes the model's own
  // selection, but only if it is still listed, then the first preset. With no presets at all the
  // id stays empty.
  if (request_.presetID) {
    presetID_ = utf8(*request_.presetID);
  } else if (known(model_.selectedPresetID())) {
    presetID_ = model_.selectedPresetID();
  } else if (!presets.empty()) {
    presetID_ = utf8(presets.front().id);
  }
  // Depends on projectID_, so it comes after the target is settled. The result is kept and reused
  // by preview, showReview and load, which makes them compare against the same plugins.
  availablePlugins_ = model_.presetPlugins(projectID_);

  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(24, 20, 24, 20);
  header->setSpacing(12);
  header->addWidget(new SymbolView(u"rectangle.3.group"_s, 20, AppColor::accentText, this));
  auto* titles = new QVBoxLayout;
  titles->setSpacing(4);
  titles->addWidget(title_);
  titles->addWidget(subtitle_);
  header->addLayout(titles, 1);
  frame->addLayout(header);
  frame->addWidget(new Divider(this));

  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  auto* list = new QWidget(this);
  list->setFixedWidth(kListWidth);
  auto* listStack = new QVBoxLayout(list);
  listStack->setContentsMargins(kListPadding, 20, kListPadding, 20);
  listStack->setSpacing(12);
  auto* caption = new QHBoxLayout;
  caption->setContentsMargins(10, 0, 10, 0);
  caption->addWidget(caption_);
  caption->addStretch(1);
  newPreset_->setObjectName(u"presets.selection.new"_s);
  caption->addWidget(newPreset_);
  listStack->addLayout(caption);
  auto* rows = new QWidget;
  rows->setLayout(presetRows_);
  presetRows_->setContentsMargins(kRowsPadding, kRowsPadding, kRowsPadding, kRowsPadding);
  presetRows_->setSpacing(6);
  auto* scroll = new QScrollArea(list);
  plainScrolling(*scroll);
  // The scroll area takes ownership of the rows' widget here. The layout has to be set on that
  // widget first, since QScrollArea does not show a widget whose layout is added later.
  scroll->setWidget(rows);
  listStack->addWidget(scroll, 1);
  body->addWidget(list);
  body->addWidget(new Divider(this));  // drawn as a thin rule; the column edge
  auto* reviewHolder = new QWidget(this);
  reviewColumn_->setContentsMargins(20, 20, 20, 20);
  reviewColumn_->setSpacing(16);
  reviewHolder->setLayout(reviewColumn_);
  body->addWidget(reviewHolder, 1);
  frame->addLayout(body, 1);
  frame->addWidget(new Divider(this));

  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(24, 16, 24, 16);
  footer->setSpacing(16);
  note_->setWordWrap(true);
  footer->addWidget(note_, 1);
  cancel_->setObjectName(u"presets.selection.cancel"_s);
  // Push buttons in a dialog are auto-default, so with the focus on this one Return would press
  // it. Turning that off leaves Return to the load button.
  cancel_->setAutoDefault(false);
  load_->setObjectName(u"presets.selection.load"_s);
  // Return loads, as the sheet's default action; it is refused while the button is disabled.
  load_->setDefault(true);
  footer->addWidget(cancel_);
  footer->addWidget(load_);
  frame->addLayout(footer);

  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(load_, &QPushButton::clicked, this, &PresetSelectionSheet::load);
  connect(newPreset_, &QPushButton::clicked, this, &PresetSelectionSheet::newPreset);
  // A new snapshot can change the presets themselves, so it redraws the list and, through it, the
  // review. A change of projects touches only the right column, and a change of the busy state
  // only the load button, so neither of these moves the focus to a preset row.
  connect(&model_, &AppModel::snapshotChanged, this, &PresetSelectionSheet::showPresets);
  connect(&model_, &AppModel::projectsChanged, this, &PresetSelectionSheet::showReview);
  connect(&model_, &AppModel::isWorkingChanged, this, &PresetSelectionSheet::updateLoad);
  connect(&model_, &AppModel::presetEditorChanged, this, &PresetSelectionSheet::editorChanged);
  // Comes last because it also does the first drawing, by way of showPresets, showReview and
  // updateLoad.
  retranslate();
}

// Empty when the project or the preset is not found. Otherwise the comparison is computed anew
// from the model's current data at each call, so callers should keep the result while they use it.
std::optional<PresetDraftPreview> PresetSelectionSheet::preview() const {
  const ProjectRecord* target = project();
  const PresetRecord* chosen = preset();
  if (!target || !chosen) return std::nullopt;
  return PresetDraftPreview(*chosen, *target, model_.snapshot(), availablePlugins_);
}

QString PresetSelectionSheet::errorText() const {
  return error_ ? L10n::tr(*error_) : QString();
}

// The pointer refers to a record in the model's list and is good only until that list changes.
// Callers fetch it, use it and drop it, and must handle null for an empty or unknown id.
const ProjectRecord* PresetSelectionSheet::project() const {
  for (const ProjectRecord& record : model_.projects()) {
    if (utf8(record.id) == projectID_) return &record;
  }
  return nullptr;
}

// Same rule as project(): null when the id is not in the current snapshot, and the pointer must
// not be stored.
const PresetRecord* PresetSelectionSheet::preset() const {
  for (const PresetRecord& record : model_.snapshot().presets) {
    if (utf8(record.id) == presetID_) return &record;
  }
  return nullptr;
}

// Counts from the row that got the key rather than from presetID_. An empty list or an unknown
// `from` changes nothing.
void PresetSelectionSheet::moveSelection(const QString& from, int offset) {
  const std::vector<PresetRecord>& presets = model_.snapshot().presets;
  if (presets.empty()) return;
  const auto found = std::find_if(presets.begin(), presets.end(),
                                  [&](const PresetRecord& preset) { return utf8(preset.id) == from; });
  if (found == presets.end()) return;
  // The sum is clamped as a signed number, since an unsigned index would wrap below zero. With
  // three presets, Up on index 0 gives -1 and becomes 0, and Down on index 2 gives 3 and becomes
  // 2.
  const auto index = std::clamp<std::ptrdiff_t>(found - presets.begin() + offset, 0,
                                                static_cast<std::ptrdiff_t>(presets.size()) - 1);
  choosePreset(utf8(presets[static_cast<std::size_t>(index)].id));
}

void PresetSelectionSheet::choosePreset(const QString& id) {
  assertMainThread();
  // Choosing the current preset again keeps the error on screen, as it still belongs to this pair
  // of preset and project.
  if (id != presetID_) error_.reset();
  // The id is stored even if no preset has it; the lookups then return null and the load button is
  // disabled. The redraw also moves the check mark and the focus.
  presetID_ = id;
  showPresets();
}

void PresetSelectionSheet::chooseTarget(const QString& projectID) {
  assertMainThread();
  // Picking the same project again leaves the error, the plugin list and the drawn review
  // untouched.
  if (projectID == projectID_) return;
  projectID_ = projectID;
  error_.reset();
  // The plugins are asked for per project, so they must be replaced before showReview compares the
  // preset with the new target.
  availablePlugins_ = model_.presetPlugins(projectID_);
  showReview();
}

void PresetSelectionSheet::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

// Sets the fixed texts only. The rows and the review hold translated text too, but they are
// created with it, so they are redrawn at the end instead of being updated in place.
void PresetSelectionSheet::retranslate() {
  setWindowTitle(L10n::text(u"使用预设"_s));
  title_->setText(L10n::text(u"使用预设"_s));
  subtitle_->setText(L10n::text(u"选择组合，核对后载入项目草稿。"_s));
  caption_->setText(L10n::text(u"预设"_s));
  newPreset_->setText(buttonText(L10n::text(u"新建预设"_s)));
  newPreset_->setToolTip(L10n::text(u"新建预设"_s));
  note_->setText(
      L10n::text(u"只更新项目草稿，保留 AI 工具选择。安装插件或写入配置前，还需预览并批准变更。"_s));
  cancel_->setText(buttonText(L10n::text(u"取消"_s)));
  load_->setText(buttonText(L10n::text(u"载入项目草稿"_s)));
  showPresets();
}

// Rebuilds every row instead of updating them, so a new choice, a new snapshot and a new language
// share one path. Existing rows do not survive a call, which is why other methods refer to presets
// by id and not by widget.
void PresetSelectionSheet::showPresets() {
  assertMainThread();
  discardItems(*presetRows_);
  // The rows keep their own heights at the top of the list; the room below them stays empty.
  presetRows_->addStretch(1);
  QWidget* focusRow = nullptr;
  for (const PresetRecord& preset : model_.snapshot().presets) {
    // Both handlers of the row capture this copy of the id, so they do not depend on the
    // snapshot's record, which may be gone when they run.
    const QString id = utf8(preset.id);
    auto* row = new PresetOptionRow([this, id](int offset) { moveSelection(id, offset); }, this);
    row->setObjectName(u"presets.option."_s + id);
    row->setSelected(id == presetID_);
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
    lines->setSpacing(6);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    auto* name = new TokenLabel(shownText(preset, preset.name), AppFont::semibold(AppFont::body()),
                                AppColor::ink, row);
    // The list keeps its width: the name wraps into the row's width (less beside the check mark or a scroll
    // bar), and the row is as tall as those lines, not as a wrapping label's nearly square hint.
    name->setWrapWidth(kListWidth - 2 * kListPadding - 2 * kRowsPadding - 2 * kRowPadding);
    first->addWidget(name, 1);
    if (id == presetID_)
      first->addWidget(
          new SymbolView(u"checkmark"_s, AppFont::metadata().pixelSize(), AppColor::accentText, row));
    lines->addLayout(first);
    lines->addWidget(new TokenLabel(
        L10n::tr(LocalizedText(u"%@ 项内容 · 版本 %@"_s, {preset.componentCount(), preset.revision})),
        AppFont::metadata(), SystemColor::secondary, row));
    // Lets clicks on the labels and the check mark fall through to the row, so its whole area can
    // be clicked. It must run after the last child is added, because it covers only the children
    // that exist by then.
    for (QWidget* child : row->findChildren<QWidget*>())
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(row, &SelectionRow::clicked, this, [this, id] { choosePreset(id); });
    // Goes in just before the stretch, which stays the last item. The first row finds a count of 1
    // and lands at index 0, the second finds 2 and lands at index 1, so the snapshot's order is
    // kept.
    presetRows_->insertWidget(presetRows_->count() - 1, row);
    row->show();
    if (id == presetID_) focusRow = row;
  }
  // The row that had the focus has been replaced, so the new chosen row takes it. Without this a
  // second Up or Down would not reach a row. It happens after any redraw of the list, whatever
  // caused it.
  if (focusRow) focusRow->setFocus();
  showReview();
}

// Puts everything into one fresh widget, which then replaces the old content of the column. The
// scroll position and the picker are new each time; which retained groups are open survives,
// because expansion_ belongs to the sheet.
void PresetSelectionSheet::showReview() {
  assertMainThread();
  discardItems(*reviewColumn_);
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(16);
  const ProjectRecord* target = project();
  const PresetRecord* chosen = preset();

  // The target project: fixed by the projects page, chosen here when the presets page opened the sheet.
  if (request_.projectID) {
    QFont font = AppFont::secondary();
    font.setWeight(QFont::Medium);
    const LocalizedText name = target ? LocalizedText(u"目标项目：%@"_s, {utf8(target->name)})
                                      : LocalizedText(u"目标项目：%@"_s, {LocalizedText(u"未选择项目"_s)});
    auto* label = new SymbolLabel(u"folder"_s, L10n::tr(name), font, AppColor::ink, content);
    label->setObjectName(u"presets.selection.target"_s);
    stack->addWidget(label);
  } else {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* picker = new QComboBox(content);
    picker->setObjectName(u"presets.selection.project"_s);
    picker->setAccessibleName(L10n::text(u"目标项目"_s));
    // The first entry carries an empty id. Picking it clears the target, so project() returns null
    // and loading is disabled.
    picker->addItem(L10n::text(u"选择目标项目"_s), QString());
    for (const ProjectRecord& record : model_.projects()) picker->addItem(utf8(record.name), utf8(record.id));
    // findData returns -1 for an id that is not in the list, and max turns that into 0, the entry
    // without a project.
    picker->setCurrentIndex(std::max(0, picker->findData(projectID_)));
    // The activated signal comes only from the user's own choice, not from setCurrentIndex, so
    // filling the picker never starts another redraw.
    connect(picker, &QComboBox::activated, this,
            [this, picker](int index) { chooseTarget(picker->itemData(index).toString()); });
    row->addWidget(picker, 1);
    auto* add = new QPushButton(buttonText(L10n::text(u"添加本机目录…"_s)), content);
    add->setObjectName(u"presets.selection.addProject"_s);
    add->setFlat(true);
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &PresetSelectionSheet::addProjectFolder);
    row->addWidget(add);
    stack->addLayout(row);
  }
  if (target) {
    QFont code = AppFont::code();
    code.setPixelSize(AppFont::metadata().pixelSize());
    // Created empty so that the path can be measured with the label's own font metrics. The path
    // is cut in the middle to fit 860 - 226 - 60 = 574 pixels, which keeps its start and its last
    // folder names in sight; the tooltip has all of it.
    auto* path = new TokenLabel({}, code, SystemColor::secondary, content);
    path->setText(
        path->fontMetrics().elidedText(utf8(target->path), Qt::ElideMiddle, kSize.width() - kListWidth - 60));
    path->setToolTip(utf8(target->path));
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(path);
  }
  stack->addWidget(new Divider(content));
  // Depends only on the preset, so its name and description can be read before a project is
  // picked.
  if (chosen) {
    auto* heading = new QHBoxLayout;
    heading->addWidget(
        new TokenLabel(shownText(*chosen, chosen->name), AppFont::heading(), AppColor::ink, content), 1);
    heading->addWidget(new TokenLabel(L10n::tr(LocalizedText(u"版本 %@"_s, {chosen->revision})),
                                      AppFont::metadata(), SystemColor::secondary, content));
    stack->addLayout(heading);
    auto* description = new TokenLabel(shownText(*chosen, chosen->description), AppFont::secondary(),
                                       SystemColor::secondary, content);
    description->setWordWrap(true);
    stack->addWidget(description);
  }
  if (target && chosen) {
    const PresetDraftPreview comparison(*chosen, *target, model_.snapshot(), availablePlugins_);
    // Gets expansion_ by reference, so a group opened by the user is still open after the next
    // redraw.
    stack->addWidget(makePresetChangeReview(model_, *chosen, *target, comparison, expansion_, content), 1);
  } else {
    stack->addWidget(new EmptyState(u"folder"_s, L10n::text(u"选择目标项目"_s),
                                    L10n::text(u"选择已有项目或添加本机目录，即可查看草稿变化。"_s), content),
                     1);
  }
  if (error_) {
    auto* line = new SymbolLabel(u"exclamationmark.circle"_s, errorText(), AppFont::secondary(),
                                 SystemColor::red, content);
    line->setObjectName(u"presets.selection.error"_s);
    stack->addWidget(line);
  }
  reviewColumn_->addWidget(content);
  content->show();
  reviewContent_ = content;
  updateLoad();
}

// The button is enabled only if a comparison exists, it does not refuse loading and the model is
// idle. The first test must stay first, because the second reads the optional's value.
void PresetSelectionSheet::updateLoad() {
  const std::optional<PresetDraftPreview> comparison = preview();
  load_->setEnabled(comparison && !refusesLoading(*comparison) && !model_.isWorking());
}

void PresetSelectionSheet::load() {
  assertMainThread();
  const PresetRecord* chosen = preset();
  if (!chosen || !load_->isEnabled()) return;
  // Copied because `chosen` points into the snapshot, which may be replaced while the confirmation
  // is open.
  const PresetRecord record = *chosen;
  const ProjectRecord* target = project();
  const QStringList removed =
      target ? removedNames(model_, record, *target,
                            PresetDraftPreview(record, *target, model_.snapshot(), availablePlugins_))
             : QStringList();
  if (removed.isEmpty()) {
    loadInto(record);
    return;
  }
  // One click must not silently drop what the user put into the draft.
  const ConfirmationRequest request{L10n::tr(LocalizedText(u"将从草稿移除 %@ 项"_s, {removed.size()})),
                                    removed.join(L10n::text(u"、"_s)), L10n::text(u"载入项目草稿"_s),
                                    L10n::text(u"取消"_s)};
  // The answer arrives in a callback, so the handler carries its own copy of the preset. Declining
  // does nothing: the sheet stays open with the same choice.
  ConfirmationDialog::ask(*this, request, [this, record](bool confirmed) {
    if (confirmed) loadInto(record);
  });
}

// The sheet closes only on success. On failure the model's message is stored first and then drawn,
// so the user can pick another preset or project in place. The target is whatever projectID_ holds
// at this moment.
void PresetSelectionSheet::loadInto(const PresetRecord& record) {
  if (model_.loadPreset(record, projectID_)) {
    accept();
    return;
  }
  error_ = model_.actionMessage();
  showReview();
}

void PresetSelectionSheet::addProjectFolder() {
  const std::optional<Path> folder =
      FolderChooser::chooseFolder(*this, L10n::text(u"添加本机项目"_s), L10n::text(u"添加"_s));
  // No folder means the chooser was cancelled; the target and any earlier error stay as they were.
  if (!folder) return;
  if (model_.registerProject(*folder)) {
    error_.reset();
    chooseTarget(model_.selectedProjectID());
    // Needed when the registered folder is already the target: chooseTarget then returns early,
    // and the old error line would remain on screen.
    showReview();
  } else {
    error_ = model_.actionMessage();
    showReview();
  }
}

void PresetSelectionSheet::newPreset() {
  // Remembers the ids that exist before the editor opens, so that editorChanged can tell a newly
  // saved preset from an old one.
  std::set<std::string> ids;
  for (const PresetRecord& preset : model_.snapshot().presets) ids.insert(preset.id);
  existingPresetIDs_ = std::move(ids);
  model_.setPresetError(std::nullopt);
  model_.refreshPlugins();
  // Comes last, because the editor's state is what editorChanged reacts to and the remembered ids
  // must be in place by then.
  model_.setPresetEditor(PresetEditorDraft(std::nullopt, false));
}

void PresetSelectionSheet::editorChanged() {
  // The nested editor closed: a preset it saved becomes the choice; after a cancel the choice stays.
  if (model_.presetEditor() || !existingPresetIDs_) return;
  const std::string saved = model_.selectedPresetID().toStdString();
  // With a and b remembered, a selection of c after closing is new and becomes the choice, while a
  // selection of b leaves the sheet's choice alone.
  const bool isNew = !existingPresetIDs_->contains(saved);
  // Cleared so that an editor opened from elsewhere and closed later does not change the choice
  // here.
  existingPresetIDs_.reset();
  if (isNew) choosePreset(model_.selectedPresetID());
}

}  // namespace lumarc
