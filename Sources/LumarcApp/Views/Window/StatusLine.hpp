#pragma once

// The status line under the page: what the last operation of the application model did, as its
// `actionMessage` says it, in the window's language. A failure (an error's sentence, a refused plan) is
// shown in red with a warning symbol, anything else in the secondary colour with an information symbol. The
// next message replaces it; an empty message hides the line (the model empties a failure once the user moves
// to another section or a later operation succeeds). The text can be selected and copied (it may
// name a file to open). While the model holds operations the start-up recovery could neither finish nor roll
// back (AppModel::conflictedOperations), two buttons under the line settle the one the line names: "保留现状"
// (window.status.keepFiles) keeps its files as they are, "放回原内容" (window.status.putOriginalBack) puts the
// original back. Main thread only.

#include <QWidget>

namespace lumarc {

class ActionButton;
class AppModel;
class SymbolLabel;

class StatusLine : public QWidget {
 public:
  explicit StatusLine(AppModel& model, QWidget* parent = nullptr);

  // The text shown, empty while hidden.
  QString text() const;
  bool showsFailure() const noexcept { return failure_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void redraw();

  AppModel& model_;
  SymbolLabel* line_ = nullptr;
  ActionButton* keepFiles_ = nullptr;
  ActionButton* putOriginalBack_ = nullptr;
  bool failure_ = false;
};

}  // namespace lumarc
