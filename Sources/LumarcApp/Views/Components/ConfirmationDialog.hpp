#pragma once

// The window's one way to ask before something is lost: a small window-modal dialog over `parent` with its
// title shown (and a message under it when one is given), a destructive button and a cancel button (Escape and the window manager's close button both
// answer cancel). It never blocks: open() shows it and `answered` reports the choice once, after which the
// dialog deletes itself. Return presses neither button. Tests find it by its objectName
// ("confirmation") and press a button by name ("confirmation.destructive", "confirmation.cancel").
// Texts are shown as passed (callers translate them).

#include <QDialog>
#include <QString>
#include <functional>

class QPushButton;

namespace lumarc {

class ConfirmationDialog : public QDialog {
  Q_OBJECT

 public:
  ConfirmationDialog(const QString& title, const QString& destructive, const QString& cancel, QWidget* parent,
                     const QString& message = {});

  // Opens a dialog over `parent` and calls `onDestructive` only when the destructive button is chosen.
  static ConfirmationDialog* ask(QWidget& parent, const QString& title, const QString& destructive,
                                 const QString& cancel, std::function<void()> onDestructive,
                                 const QString& message = {});

  QPushButton* destructiveButton() const noexcept { return destructive_; }
  QPushButton* cancelButton() const noexcept { return cancel_; }

 signals:
  void answered(bool destructive);

 private:
  QPushButton* destructive_;
  QPushButton* cancel_;
};

}  // namespace lumarc
