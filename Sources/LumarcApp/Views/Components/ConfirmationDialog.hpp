#pragma once

// The window's one way to ask before something is lost: a small window-modal dialog over `parent` with the
// question as its title (and a message under it when one is given), a destructive button, drawn in red, and
// a cancel button. Escape and the window manager's close button both answer cancel. Neither button is the
// default, so Return answers nothing. It never blocks: ask() opens it and calls `answer` once with the
// choice, after which the dialog deletes itself.
//
//   ConfirmationDialog::ask(*this, {title, message, L10n::text(u"移除"_s), L10n::text(u"取消"_s)},
//                           [this](bool confirmed) { if (confirmed) ... });
//
// Texts are shown as passed (callers translate them). Tests answer in advance with a
// ConfirmationDialog::StandIn, which receives each request instead of the user (ask() then answers at once
// and opens nothing), or find the open dialog by its objectName ("confirmation") and press a button by name
// ("confirmation.destructive", "confirmation.cancel"). Main thread only.

#include <QDialog>
#include <QString>
#include <functional>

#include "LumarcApp/Views/DesignSystem/StandIn.hpp"

class QPushButton;

namespace lumarc {

struct ConfirmationRequest {
  QString title;
  QString message;  // may be empty
  QString confirm;  // the destructive button
  QString cancel;
};

class ConfirmationDialog : public QDialog {
  Q_OBJECT

 public:
  // Called once: true when the destructive button was chosen, false for every other way out.
  using Answer = std::function<void(bool confirmed)>;

  ConfirmationDialog(const ConfirmationRequest& request, QWidget& parent);

  // Asks over `parent`. Returns the open dialog, or none when a stand-in answered.
  static ConfirmationDialog* ask(QWidget& parent, const ConfirmationRequest& request, Answer answer);

  QPushButton* destructiveButton() const noexcept { return destructive_; }
  QPushButton* cancelButton() const noexcept { return cancel_; }

  // Receives each request instead of the user: true confirms.
  using StandIn = lumarc::StandIn<std::function<bool(const ConfirmationRequest&)>>;

 signals:
  void answered(bool confirmed);

 protected:
  // The path every question takes, also a caller's own kind of confirmation dialog (built from the request
  // and the parent): the stand-in answers when a test set one; otherwise the dialog opens over `parent`.
  template <class Dialog>
  static Dialog* present(QWidget& parent, const ConfirmationRequest& request, Answer answer) {
    if (answerInAdvance(request, answer)) return nullptr;
    auto* dialog = new Dialog(request, parent);
    dialog->openWith(std::move(answer));
    return dialog;
  }

 private:
  static bool answerInAdvance(const ConfirmationRequest& request, const Answer& answer);
  void openWith(Answer answer);

  QPushButton* destructive_;
  QPushButton* cancel_;
};

}  // namespace lumarc
