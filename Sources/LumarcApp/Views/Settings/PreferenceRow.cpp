/*
 * Pairs a translated label with a combo box whose entries are renamed in place. The constructor
 * adds one blank entry for each option, and retranslate writes the texts then and at each
 * LanguageChange. An entry's index therefore stays that of its option, and the current choice
 * survives a change of language.
 */
#include "LumarcApp/Views/Settings/PreferenceRow.hpp"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"

namespace lumarc {

namespace {

constexpr int kPickerWidth = 180;

}  // namespace

PreferenceRow::PreferenceRow(const QString& identifier, const QString& symbolName, const QString& labelKey,
                             std::vector<PickerOption> options, QWidget* parent)
    : QWidget(parent),
      labelKey_(labelKey),
      options_(std::move(options)),
      label_(new SymbolLabel(symbolName, {}, AppFont::heading(), AppColor::ink, this)),
      picker_(new QComboBox(this)) {
  picker_->setObjectName(identifier);
  picker_->setFixedWidth(kPickerWidth);
  for (std::size_t index = 0; index < options_.size(); ++index) picker_->addItem({});
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(label_, 0, Qt::AlignVCenter);
  line->addStretch(1);
  line->addWidget(picker_, 0, Qt::AlignVCenter);
  // Only a choice of the user is reported: `activated` is not sent for setCurrentIndex.
  connect(picker_, &QComboBox::activated, this, &PreferenceRow::optionChosen);
  retranslate();
}

// Gives -1 when there are no options, or after setCurrentIndex was given an index outside the
// list.
int PreferenceRow::currentIndex() const {
  return picker_->currentIndex();
}

void PreferenceRow::setCurrentIndex(int index) {
  // Also silences currentIndexChanged, for code that listens to the combo box through picker().
  const QSignalBlocker quiet(picker_);
  picker_->setCurrentIndex(index);
}

void PreferenceRow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

// Must run after the constructor has added the entries, since setItemText changes only an entry
// that exists.
void PreferenceRow::retranslate() {
  const QString label = L10n::text(labelKey_);
  label_->setText(label);
  picker_->setAccessibleName(label);
  for (std::size_t index = 0; index < options_.size(); ++index) {
    const PickerOption& option = options_[index];
    picker_->setItemText(static_cast<int>(index), option.translated ? L10n::text(option.text) : option.text);
  }
}

}  // namespace lumarc
