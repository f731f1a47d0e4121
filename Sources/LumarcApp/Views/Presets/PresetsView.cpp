/*
 * Builds the presets page once and afterwards redraws it from the model. A new snapshot or
 * selection refreshes both the list and the detail, a changed preset error only the error line,
 * and a language change the fixed texts and all three. Actions of the user go the other way: they
 * write to the model, and the page moves only when the model signals back.
 */
#include "LumarcApp/Views/Presets/PresetsView.hpp"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/DetailPane.hpp"
#include "LumarcApp/Views/Components/PageHeader.hpp"
#include "LumarcApp/Views/DesignSystem/MainThread.hpp"
#include "LumarcApp/Views/Presets/PresetDetail.hpp"
#include "LumarcApp/Views/Presets/PresetListCard.hpp"
#include "LumarcApp/Views/Components/PresetWidgets.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSpacing = 18;

}  // namespace

PresetsView::PresetsView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(u"page.presets"_s);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kSpacing);
  header_ = new PageHeader(u"PRESETS"_s, {}, {}, this);
  column->addWidget(header_);
  error_ = new ErrorLine(this);
  error_->setObjectName(u"presets.error"_s);
  column->addWidget(error_);

  auto* row = new QHBoxLayout;
  row->setSpacing(kSpacing);
  list_ = new PresetListCard(this);
  row->addWidget(list_);
  detail_ = new DetailPane(u"rectangle.3.group"_s, u"presets.empty"_s, this);
  // The stretch gives the detail all the spare width, while the list card keeps the width it asks
  // for.
  row->addWidget(detail_, 1);
  column->addLayout(row, 1);

  newPreset_ = new QAction(this);
  newPreset_->setObjectName(u"presets.newAction"_s);
  newPreset_->setShortcut(QKeySequence::New);
  // Wherever the focus is in the window, while the page is shown (only the shown section has a page).
  newPreset_->setShortcutContext(Qt::WindowShortcut);
  // An action's shortcut works only through a widget the action belongs to; without this line the
  // key would do nothing.
  addAction(newPreset_);

  connect(newPreset_, &QAction::triggered, this, [this] { openEditor(nullptr, false); });
  connect(list_, &PresetListCard::newPresetRequested, this, [this] { openEditor(nullptr, false); });
  // Nothing is marked here: the list and the detail follow once selectedPresetIDChanged comes back
  // from the model.
  connect(list_, &PresetListCard::presetClicked, this, [this](const QString& id) { model_.setSelectedPresetID(id); });
  connect(&model_, &AppModel::snapshotChanged, this, [this] {
    showList();
    showDetail();
  });
  connect(&model_, &AppModel::selectedPresetIDChanged, this, [this] {
    showList();
    showDetail();
  });
  connect(&model_, &AppModel::presetErrorChanged, this, &PresetsView::showError);
  // The connections above report only later changes, so this call does the first fill. It touches
  // the header, list, detail and error line, which must all exist by now.
  retranslate();
}

// Searches the current snapshot for the selected ID. Null when no preset there has it, as after
// the selected one is deleted. The result points into the snapshot's list: use it at once and do
// not keep it across a model change.
const PresetRecord* PresetsView::shownPreset() const {
  const auto& presets = model_.snapshot().presets;
  const std::string selected = model_.selectedPresetID().toStdString();
  const auto found = std::find_if(presets.begin(), presets.end(),
                                  [&](const PresetRecord& preset) { return preset.id == selected; });
  return found == presets.end() ? nullptr : &*found;
}

void PresetsView::showList() {
  assertMainThread();
  list_->setPresets(model_.snapshot().presets, model_.selectedPresetID());
}

void PresetsView::showDetail() {
  const PresetRecord* preset = shownPreset();
  if (preset == nullptr) {
    detail_->showEmpty();
    return;
  }
  auto* detail = new PresetDetail(*preset, model_);
  // The handlers run on a later click, when the snapshot may have been replaced and `preset` may
  // dangle. Each therefore captures its own copy of the record that was drawn.
  const PresetRecord shown = *preset;
  connect(detail, &PresetDetail::chooseProjectRequested, this, [this, shown] { chooseProject(shown); });
  connect(detail, &PresetDetail::editRequested, this, [this, shown] { openEditor(&shown, false); });
  connect(detail, &PresetDetail::duplicateRequested, this, [this, shown] { openEditor(&shown, true); });
  detail_->showDetail(detail);
}

// Without an error the line is hidden and its old text left in place, since showing an error sets
// the text again.
void PresetsView::showError() {
  const std::optional<QString>& error = model_.presetError();
  error_->setVisible(error.has_value());
  if (error) error_->setText(L10n::text(*error));
}

// With a null `preset` the draft starts from no record; with one, `copy` tells duplicating from
// editing. The draft goes in last, so the old error is gone and the plugin refresh has been called
// for before an editor can appear.
void PresetsView::openEditor(const PresetRecord* preset, bool copy) {
  if (model_.presetError()) model_.setPresetError(std::nullopt);
  model_.refreshPlugins();
  model_.setPresetEditor(PresetEditorDraft(preset ? std::optional(*preset) : std::nullopt, copy));
}

void PresetsView::chooseProject(const PresetRecord& preset) {
  // The fresh random ID keeps two requests for the same preset distinct from each other.
  model_.setPresetSelection(PresetSelectionRequest{Uuid::random(), std::nullopt, preset.id});
}

void PresetsView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

// Texts are looked up at the moment they are set, so a widget keeps its old language until it is
// filled again. The detail is rebuilt for the same reason.
void PresetsView::retranslate() {
  header_->setTexts(u"PRESETS"_s, L10n::text(u"用户预设"_s),
                    L10n::text(u"保存常用的技能、插件、MCP 服务和规则组合，再选择项目使用。"_s));
  detail_->setEmptyTexts(L10n::text(u"选择一个预设"_s), L10n::text(u"从左侧选择预设，或点「新建预设」保存常用组合。"_s));
  list_->retranslate();
  showList();
  showDetail();
  showError();
}

}  // namespace lumarc
