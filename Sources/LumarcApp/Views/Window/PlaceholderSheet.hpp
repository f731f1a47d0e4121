#pragma once

// The stand-in for a sheet this build does not have yet: the sheet's title over an empty state that says
// plainly that it is not built yet, and a "完成" button (the default button; Escape closes it too). Window-
// modal over its parent. The texts follow the language.

#include <QDialog>
#include <QString>

class QPushButton;

namespace lumarc {

class EmptyState;
class TokenLabel;

class PlaceholderSheet : public QDialog {
  Q_OBJECT

 public:
  PlaceholderSheet(const QString& titleKey, QWidget* parent);

  QPushButton* doneButton() const noexcept { return done_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();

  QString titleKey_;
  TokenLabel* title_;
  EmptyState* emptyState_;
  QPushButton* done_;
};

}  // namespace lumarc
