/*
 * Edits one preset in a window-modal sheet that works on its own copy of the draft until the user
 * saves. The constructor builds the rail, the content and the footer with empty labels, then
 * retranslate fills in the texts and shows the first section. Edits made in the sheet, in a
 * section or in the connection form meet in edit, which changes the draft, refreshes the counts
 * and, if asked, queues a new section. Model signals rebuild the section or refresh the error
 * line. A successful save closes the sheet.
 */
#include "LumarcApp/Views/Presets/PresetEditorSheet.hpp"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Presets/PresetEditorSections.hpp"
#include "LumarcApp/Views/Presets/PresetMCPForm.hpp"
#include "LumarcApp/Views/Components/PresetWidgets.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr QSize kSize(900, 670);
constexpr int kRailWidth = 230;

// The switch has no default, so compilers can warn when a component is added without a count; the
// return after it covers a value outside the enumeration.
std::size_t countOf(const PresetEditorDraft& draft, PresetComponent component) {
  switch (component) {
    case PresetComponent::skills:
      return draft.skills.size();
    case PresetComponent::plugins:
      return draft.plugins.size();
    case PresetComponent::mcp:
      return draft.mcpServers.size();
    case PresetComponent::instructions:
      return draft.instructions.size();
  }
  return 0;
}

}  // namespace

// The parameter is moved into draft_ and initial_ is copied from draft_, so draft_ has to be
// declared before initial_ in the class. initial_ then keeps the state at opening.
PresetEditorSheet::PresetEditorSheet(AppModel& model, PresetEditorDraft draft, QWidget* parent)
    : GuardedSheet(parent), model_(model), draft_(std::move(draft)), initial_(draft_) {
  setObjectName(u"presets.editor"_s);
  setWindowModality(Qt::WindowModal);
  setFixedSize(kSize);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QVBoxLayout;
  header->setContentsMargins(24, 24, 24, 24);
  header->setSpacing(5);
  title_ = new TokenLabel({}, AppFont::title(), AppColor::ink, this);
  title_->setObjectName(u"presets.editor.title"_s);
  subtitle_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  header->addWidget(title_);
  header->addWidget(subtitle_);
  column->addLayout(header);
  column->addWidget(new Divider(this));
  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  // The rail, content and footer must all exist before retranslate runs at the end, since it
  // writes to widgets from each of them.
  buildRail(*body);
  body->addWidget(buildContent(), 1);
  column->addLayout(body, 1);
  column->addWidget(new Divider(this));
  column->addWidget(buildFooter());

  auto* saveShortcut = new QAction(this);
  saveShortcut->setShortcut(QKeySequence::Save);
  addAction(saveShortcut);
  // The shortcut is not tied to the save button, so a disabled button does not stop it; the same
  // condition is tested here.
  connect(saveShortcut, &QAction::triggered, this, [this] {
    if (saveAllowed()) attemptSave();
  });
  connect(&model_, &AppModel::presetErrorChanged, this, &PresetEditorSheet::showError);
  // The plugin list matters to one section, so the others are left alone and keep their scroll
  // position.
  connect(&model_, &AppModel::pluginsChanged, this, [this] {
    if (category_ == PresetComponent::plugins) showSection();
  });
  // Skills and rule fragments are read from the snapshot, so whichever section is open is built
  // again when it changes.
  connect(&model_, &AppModel::snapshotChanged, this, &PresetEditorSheet::showSection);
  retranslate();
  name_->setFocus();
}

// Makes one row per component, in the order of kAllPresetComponents. The three rail vectors are
// filled in that same order, and showSection, showCounts and retranslate rely on it to find a row
// by index.
void PresetEditorSheet::buildRail(QHBoxLayout& body) {
  auto* rail = new QWidget(this);
  rail->setObjectName(u"presets.editor.rail"_s);
  rail->setFixedWidth(kRailWidth);
  auto* column = new QVBoxLayout(rail);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(6);
  for (const PresetComponent component : kAllPresetComponents) {
    auto* row = new SelectionRow(rail);
    row->setObjectName(u"presets.editor.category."_s + QString::fromUtf8(rawValue(component)));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(10);
    line->addWidget(new SymbolView(symbolName(component), 18, AppColor::ink, row));
    QFont medium = AppFont::secondary();
    medium.setWeight(QFont::Medium);
    auto* title = new TokenLabel({}, medium, AppColor::ink, row);
    // The rail keeps its width: a longer (English) name wraps instead of being cut.
    title->setWordWrap(true);
    line->addWidget(title, 1);
    auto* count = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, row);
    line->addWidget(count);
    connect(row, &SelectionRow::clicked, this, [this, component] { selectCategory(component); });
    column->addWidget(row);
    railRows_.push_back(row);
    railTitles_.push_back(title);
    railCounts_.push_back(count);
  }
  column->addStretch(1);
  railNote_ = new TokenLabel({}, AppFont::metadata(), SystemColor::secondary, rail);
  railNote_->setWordWrap(true);
  railNote_->setContentsMargins(10, 10, 10, 10);
  column->addWidget(railNote_);
  body.addWidget(rail);
  auto* line = new Divider(this, Qt::Vertical);
  line->setObjectName(u"presets.editor.railDivider"_s);
  body.addWidget(line);
}

// Sets the fields from the draft before connecting their signals, so filling them is not taken for
// an edit. The section area stays empty until showSection puts a widget in it.
QWidget* PresetEditorSheet::buildContent() {
  auto* content = new QWidget(this);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(16);
  name_ = new QLineEdit(QString::fromStdString(draft_.name), content);
  name_->setObjectName(u"presets.editor.name"_s);
  name_->setFont(AppFont::heading());
  description_ = new QPlainTextEdit(QString::fromStdString(draft_.description), content);
  description_->setObjectName(u"presets.editor.description"_s);
  // Tab moves on to the next field instead of typing a tab character into the description.
  description_->setTabChangesFocus(true);
  // Room for three lines plus 14 pixels for the frame and margins: a line spacing of 17 gives 65.
  description_->setFixedHeight(QFontMetrics(description_->font()).lineSpacing() * 3 + 14);
  column->addWidget(name_);
  column->addWidget(description_);
  column->addWidget(new Divider(content));

  sectionHeader_ = new QHBoxLayout;
  sectionCount_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, content);
  addMCP_ = symbolTextButton(u"plus"_s, content);
  addMCP_->setObjectName(u"presets.editor.addMCP"_s);
  // The stretch comes first here because showSection later inserts the title at position 0, which
  // pushes the count and the button to the right.
  sectionHeader_->addStretch(1);
  sectionHeader_->addWidget(sectionCount_);
  sectionHeader_->addWidget(addMCP_);
  column->addLayout(sectionHeader_);
  searchField_ = new QLineEdit(content);
  searchField_->setObjectName(u"presets.editor.search"_s);
  searchField_->setClearButtonEnabled(true);
  column->addWidget(searchField_);
  sectionScroll_ = new QScrollArea(content);
  sectionScroll_->setObjectName(u"presets.editor.sections"_s);
  plainScrolling(*sectionScroll_);
  column->addWidget(sectionScroll_, 1);

  // textEdited reports typing but not setText, so code that fills the field does not count as an
  // edit.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
    edit([&](PresetEditorDraft& edited) { edited.name = text.toStdString(); }, false);
  });
  // QPlainTextEdit has no signal for typing alone, so the text is compared with the draft and a
  // notice without a real change is ignored.
  connect(description_, &QPlainTextEdit::textChanged, this, [this] {
    const std::string text = description_->toPlainText().toStdString();
    if (text != draft_.description) edit([&](PresetEditorDraft& edited) { edited.description = text; }, false);
  });
  // The text is kept in search_, so the filter is still there when the user goes to another
  // category and returns.
  connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
    search_ = text;
    if (category_ == PresetComponent::skills) showSection();
  });
  // No index means a new connection; a row's edit button passes its position instead.
  connect(addMCP_, &QPushButton::clicked, this, [this] { openMCPForm(std::nullopt); });
  return content;
}

QWidget* PresetEditorSheet::buildFooter() {
  auto* footer = new QWidget(this);
  auto* column = new QVBoxLayout(footer);
  column->setContentsMargins(24, 16, 24, 16);
  column->setSpacing(10);
  error_ = new ErrorLine(footer);
  error_->setObjectName(u"presets.editor.error"_s);
  column->addWidget(error_);
  auto* row = new QHBoxLayout;
  total_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, footer);
  total_->setObjectName(u"presets.editor.total"_s);
  row->addWidget(total_);
  row->addStretch(1);
  cancel_ = new QPushButton(footer);
  cancel_->setObjectName(u"presets.editor.cancel"_s);
  cancel_->setAutoDefault(false);
  save_ = new ActionButton({}, ActionButton::Style::prominent, {}, footer);
  save_->setObjectName(u"presets.editor.save"_s);
  row->addWidget(cancel_);
  row->addWidget(save_);
  column->addLayout(row);
  connect(cancel_, &QPushButton::clicked, this, &PresetEditorSheet::reject);
  connect(save_, &QPushButton::clicked, this, &PresetEditorSheet::attemptSave);
  return footer;
}

// Needs a name that is more than white space and at least one component: a name of two spaces
// fails even with three skills chosen. The description may stay empty.
bool PresetEditorSheet::saveAllowed() const {
  return !text::trimWhitespaceAndNewlines(draft_.name).empty() && draft_.record().componentCount() > 0;
}

void PresetEditorSheet::selectCategory(PresetComponent category) {
  category_ = category;
  showSection();
}

// The change runs at once on draft_, so the callbacks may borrow local values by reference. The
// counts and the save button follow on every edit, even when no rebuild is asked for.
void PresetEditorSheet::edit(const std::function<void(PresetEditorDraft&)>& change, bool rebuild) {
  change(draft_);
  showCounts();
  // A check box's own click must finish before its section goes: the new section replaces it afterwards.
  if (rebuild) QMetaObject::invokeMethod(this, &PresetEditorSheet::showSection, Qt::QueuedConnection);
}

// Brings the whole content area in line with category_: rail selection, title, the search field or
// add button, and a new section from the current draft. Callable at any time after construction,
// as it keeps nothing of the old section.
void PresetEditorSheet::showSection() {
  for (std::size_t index = 0; index < kAllPresetComponents.size(); ++index) {
    railRows_[index]->setSelected(kAllPresetComponents[index] == category_);
  }
  // Deleting the title also takes it out of the header layout, so the new one can go in at
  // position 0, before the stretch.
  delete sectionTitle_;
  sectionTitle_ = new SymbolLabel(symbolName(category_), L10n::text(titleKey(category_)), AppFont::heading(),
                                  AppColor::ink, sectionScroll_->parentWidget());
  sectionHeader_->insertWidget(0, sectionTitle_);
  addMCP_->setVisible(category_ == PresetComponent::mcp);
  searchField_->setVisible(category_ == PresetComponent::skills);

  // The sections keep copies of these callbacks in their connections. They capture the sheet
  // itself, not the draft, so a click reaches draft_ as it is then.
  const PresetEditorSectionActions actions{
      [this](const PresetEditorSectionActions::Edit& change, bool rebuild) { edit(change, rebuild); },
      [this](std::size_t index) { openMCPForm(index); }};
  QWidget* section = nullptr;
  switch (category_) {
    case PresetComponent::skills:
      section = presetSkillsSection(model_, draft_, search_, actions);
      break;
    case PresetComponent::plugins:
      section = presetPluginsSection(model_, draft_, actions);
      break;
    case PresetComponent::mcp:
      section = presetMCPSection(model_, draft_, actions);
      break;
    case PresetComponent::instructions:
      section = presetRulesSection(model_, draft_, actions);
      break;
  }
  // The old section is taken out first because setWidget would delete it on the spot. deleteLater
  // keeps it alive until control is back in the event loop, in case one of its own widgets is
  // still handling a signal.
  if (QWidget* old = sectionScroll_->takeWidget()) old->deleteLater();
  sectionScroll_->setWidget(section);
  sectionScroll_->viewport()->setAutoFillBackground(false);
  // Has to come after setWidget, which turns the background fill on for the widget it is given.
  section->setAutoFillBackground(false);
  showCounts();
}

// Updates the numbers in place without touching the section, which is what lets a tick in a check
// box stay cheap. The save button is set here too, so typing a name also enables or disables it.
void PresetEditorSheet::showCounts() {
  for (std::size_t index = 0; index < kAllPresetComponents.size(); ++index) {
    railCounts_[index]->setText(QString::number(countOf(draft_, kAllPresetComponents[index])));
  }
  sectionCount_->setText(
      L10n::tr(LocalizedText(u"已选 %@ 项"_s, {static_cast<qint64>(countOf(draft_, category_))})));
  total_->setText(L10n::tr(LocalizedText(u"共 %@ 项内容"_s, {draft_.record().componentCount()})));
  save_->setEnabled(saveAllowed());
}

// Without an error the line is hidden and its old text left as it is; the text is set again before
// it can next be seen with a new message.
void PresetEditorSheet::showError() {
  const std::optional<QString>& error = model_.presetError();
  error_->setVisible(error.has_value());
  if (error) error_->setText(L10n::text(*error));
}

// If the model does not accept the draft, the sheet stays open with the user's edits, and an error
// the model reports arrives through presetErrorChanged.
void PresetEditorSheet::attemptSave() {
  if (model_.savePreset(draft_)) dismiss();
}

void PresetEditorSheet::openMCPForm(std::optional<std::size_t> index) {
  // The starting point for a new connection, also used when the index is past the end of the list.
  MCPConfigurationDraft start{"", MCPHost::codex, MCPConfigurationScope::user, "stdio", "", {}, {}};
  if (index && *index < draft_.mcpServers.size()) start = draft_.mcpServers[*index];
  // The index is captured by value, since open returns at once and the form answers later.
  auto* form = new PresetMCPForm(
      start, [this, index](const MCPConfigurationDraft& server) { return acceptMCP(index, server); }, this);
  // The form deletes itself when closed, so repeated openings do not pile up as children of the
  // sheet.
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->open();
}

// Refuses a connection whose presetID another entry already has and returns the message for it;
// otherwise stores it and returns nullopt. The whole list is checked before anything is written,
// so a refusal leaves the draft as it was.
std::optional<QString> PresetEditorSheet::acceptMCP(std::optional<std::size_t> index,
                                                    const MCPConfigurationDraft& server) {
  for (std::size_t position = 0; position < draft_.mcpServers.size(); ++position) {
    // An entry being edited is not compared with itself: saving entry 1 of three unchanged checks
    // it against 0 and 2 alone.
    if (index && position == *index) continue;
    if (draft_.mcpServers[position].presetID() == server.presetID()) {
      return u"这个连接已添加，请核对 AI 工具、使用范围和名称。"_s;
    }
  }
  edit([&](PresetEditorDraft& edited) {
    // A valid index replaces the entry in its place, keeping the order; no index, or one past the
    // end, appends.
    if (index && *index < edited.mcpServers.size()) {
      edited.mcpServers[*index] = server;
    } else {
      edited.mcpServers.push_back(server);
    }
  }, true);
  return std::nullopt;
}

void PresetEditorSheet::changeEvent(QEvent* event) {
  GuardedSheet::changeEvent(event);
  // Runs after the base class has handled the event, and again for each language change while the
  // sheet is open.
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void PresetEditorSheet::retranslate() {
  // Judged by the name at opening, not the current one, so the title does not switch while the
  // user types a first name.
  const QString title = L10n::text(initial_.name.empty() ? u"新建预设"_s : u"编辑预设"_s);
  setWindowTitle(title);
  title_->setText(title);
  subtitle_->setText(L10n::text(u"把常用组件整理成组合，随时载入项目草稿。"_s));
  for (std::size_t index = 0; index < kAllPresetComponents.size(); ++index) {
    railTitles_[index]->setText(L10n::text(titleKey(kAllPresetComponents[index])));
  }
  railNote_->setText(L10n::text(u"保存预设只保存组合，不会安装插件或修改项目文件。"_s));
  name_->setPlaceholderText(L10n::text(u"预设名称"_s));
  description_->setPlaceholderText(L10n::text(u"说明（可选）"_s));
  setSymbolTextButtonText(*addMCP_, L10n::text(u"添加 MCP 服务"_s));
  searchField_->setPlaceholderText(L10n::text(u"搜索技能、来源或路径"_s));
  cancel_->setText(buttonText(L10n::text(u"取消"_s)));
  save_->setText(buttonText(L10n::text(u"保存预设"_s)));
  // The section's texts are translated while it is built, so it has to be made again for a new
  // language; this call also gives the sheet its first section.
  showSection();
  showError();
}

}  // namespace lumarc
