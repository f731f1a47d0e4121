#pragma once

// One choice of the settings page: its label led by a symbol in AppFont::heading, and at the trailing edge a
// pop-up picker 180 wide. The picker's own label is not shown, but it names the picker for assistive
// technologies. Options are listed in the order given; an option marked `translated` is a key shown through
// the text layer, any other is shown as it stands ("中文", "English"). Every text follows the language.
//
// The row keeps the preference's value, not its own: the page sets the option the preference holds
// (setCurrentIndex, which reports nothing), and a choice of the user is reported through optionChosen.
//
// The picker's objectName is the row's identifier ("settings.appearance").

#include <QString>
#include <QWidget>
#include <vector>

class QComboBox;

namespace lumarc {

class SymbolLabel;

struct PickerOption {
  QString text;
  bool translated = true;
};

class PreferenceRow : public QWidget {
  Q_OBJECT

 public:
  PreferenceRow(const QString& identifier, const QString& symbolName, const QString& labelKey,
                std::vector<PickerOption> options, QWidget* parent = nullptr);

  int currentIndex() const;
  void setCurrentIndex(int index);
  QComboBox* picker() const noexcept { return picker_; }

 signals:
  void optionChosen(int index);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();

  QString labelKey_;
  std::vector<PickerOption> options_;
  SymbolLabel* label_;
  QComboBox* picker_;
};

}  // namespace lumarc
