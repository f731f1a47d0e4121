#pragma once

// The one way a page or sheet asks the user to confirm something: a small window-modal dialog with the
// question as its title, an optional message, a confirming button (drawn as destructive when asked) and a
// cancelling button, which Escape and closing the dialog choose. Neither button is the default: Return
// never confirms.
//
//   if (Confirmation::ask(*this, {title, message, u"移除"_s, u"取消"_s, true})) { ... }
//
// Texts are shown as passed (callers translate them). Tests answer in advance with a Confirmation::StandIn,
// which receives each request instead of the user and returns the answer. Main thread only.

#include <QString>
#include <functional>

class QWidget;

namespace lumarc {

struct ConfirmationRequest {
  QString title;
  QString message;  // may be empty
  QString confirm;
  QString cancel;
  bool destructive = false;
};

class Confirmation {
 public:
  using Answer = std::function<bool(const ConfirmationRequest&)>;

  // True when the user chose `confirm`.
  static bool ask(QWidget& parent, const ConfirmationRequest& request);

  class StandIn {
   public:
    explicit StandIn(Answer answer);
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

   private:
    Answer previous_;
  };

 private:
  static Answer& standIn();
};

}  // namespace lumarc
