/*
 * Builds the card that lists the saved presets and passes clicks on as signals. The constructor
 * lays out the fixed parts with empty texts and lets retranslate fill them, so the wording lives
 * in one place. setPresets then throws away the old rows and builds new ones from the records it
 * is given. A click leaves the card as a preset id or as a request for a new preset, and the
 * highlight changes when setPresets runs again with another selected id.
 */
#include "LumarcApp/Views/Presets/PresetListCard.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Editors/PresetEditorDraft.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Components/PresetWidgets.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// Builds one row whose children all belong to it, so deleting the row removes the symbol and both
// labels too. The selected state is fixed here, as it also picks the symbol colour.
SelectionRow* presetRow(const PresetRecord& preset, bool selected, QWidget* parent) {
  auto* row = new SelectionRow(parent);
  row->setObjectName(u"presets.saved."_s + QString::fromStdString(preset.id));
  row->setSelected(selected);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(10, 10, 10, 10);
  line->setSpacing(10);
  auto* symbol = new SymbolView(u"rectangle.3.group"_s, 18, selected ? AppColor::accentText : SystemColor::secondary, row);
  line->addWidget(symbol, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(5);
  auto* name = new TokenLabel(displayedPresetName(preset), AppFont::semibold(AppFont::body()), AppColor::ink, row);
  name->setWordWrap(true);
  texts->addWidget(name);
  // The two placeholders are filled in order: 4 components at revision 2 put 4 in the first and 2
  // in the second.
  texts->addWidget(new TokenLabel(
      L10n::tr(LocalizedText(u"%@ 项内容 · 版本 %@"_s, {preset.componentCount(), preset.revision})),
      AppFont::metadata(), SystemColor::secondary, row));
  line->addLayout(texts, 1);
  // Takes the name as the label shows it, so that a screen reader and the screen agree.
  row->setAccessibleName(name->text());
  return row;
}

}  // namespace

PresetListCard::PresetListCard(QWidget* parent) : QWidget(parent) {
  setFixedWidth(width);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  auto* card = new SurfaceCard(false, this);
  frame->addWidget(card);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(12);

  auto* header = new QHBoxLayout;
  heading_ = new TokenLabel({}, AppFont::heading(), AppColor::ink, card);
  header->addWidget(heading_);
  header->addStretch(1);
  newButton_ = symbolTextButton(u"plus"_s, card);
  newButton_->setObjectName(u"presets.new"_s);
  header->addWidget(newButton_);
  stack->addLayout(header);

  auto* scroll = new QScrollArea(card);
  scroll->setObjectName(u"presets.list"_s);
  plainScrolling(*scroll);
  auto* rowsHolder = new QWidget;
  rowsHolder->setAutoFillBackground(false);
  rows_ = new QVBoxLayout(rowsHolder);
  rows_->setContentsMargins(2, 2, 2, 2);
  rows_->setSpacing(6);
  // This stretch keeps a short list at the top. It must stay the last item, as setPresets counts
  // on it.
  rows_->addStretch(1);
  scroll->setWidget(rowsHolder);
  scroll->viewport()->setAutoFillBackground(false);
  rowsHolder->setAutoFillBackground(false);
  stack->addWidget(scroll, 1);

  stack->addWidget(new Divider(card));
  note_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, card);
  note_->setWordWrap(true);
  stack->addWidget(note_);

  connect(newButton_, &QPushButton::clicked, this, &PresetListCard::newPresetRequested);
  retranslate();
}

void PresetListCard::setPresets(const std::vector<PresetRecord>& presets, const QString& selectedID) {
  // Stops at one item to spare the trailing stretch: with three rows the count falls from 4 to 1.
  // takeAt hands over only the layout item, so the widget and the item are deleted separately.
  while (rows_->count() > 1) {
    QLayoutItem* item = rows_->takeAt(0);
    delete item->widget();
    delete item;
  }
  int position = 0;
  for (const PresetRecord& preset : presets) {
    const QString id = QString::fromStdString(preset.id);
    SelectionRow* row = presetRow(preset, id == selectedID, rows_->parentWidget());
    // The id is captured by value because the handler outlives this loop and the records passed
    // in.
    connect(row, &SelectionRow::clicked, this, [this, id] { emit presetClicked(id); });
    // Inserting at a rising position keeps the given order and leaves the stretch behind the last
    // row.
    rows_->insertWidget(position++, row);
  }
}

// Row texts are not touched here; presetRow fetches them when a row is built.
void PresetListCard::retranslate() {
  heading_->setText(L10n::text(u"已保存预设"_s));
  setSymbolTextButtonText(*newButton_, L10n::text(u"新建预设"_s));
  note_->setText(L10n::text(u"使用预设后，可在项目中继续调整。预览并批准变更后，才会写入文件或安装组件。"_s));
}

}  // namespace lumarc
