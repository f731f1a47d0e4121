#pragma once

// The status line under the page, in two parts.
//
// The question ("window.status.question"), while the model holds operations the start-up recovery could
// neither finish nor roll back (AppModel::conflictedOperations): the model's conflictQuestion about the
// user's own file, drawn as a warning that waits for an answer, on an orange-tinted panel with an orange
// edge, led by a warning symbol, with its two choices under it as buttons of the window's usual size. Its
// first sentence, what happened to which file, is the warning line ("window.status.questionText"); the
// sentences after it, what each choice does to the whole operation (which files stay, which go back, which
// were never written, where the current content is kept), stand under it in view
// ("window.status.questionChoices"): a choice is made on them, so none of them folds.
// The choices: "保留现状" (window.status.keepFiles) keeps the files of the operation the question names as
// they are, "放回原内容" (window.status.putOriginalBack) puts the original back. Where the file system refused
// the recovery, "重试" (window.status.retryRecovery) runs it again in place of putting the original back; where
// a choice begun on the write could not be finished at start-up, "重试" alone is offered. It
// stays on every page until the user has chosen; no later message replaces it.
//
// The message under it: what the last operation of the application model did, as its `actionMessage` says it,
// in the window's language, less the question when the model repeats it there (at start-up, after a choice,
// on moving to another section). A failure (an error's sentence, a refused plan) is shown in red with a
// warning symbol, anything else in the secondary colour with an information symbol. The next message
// replaces it; an empty message hides it (the model empties a failure once the user moves to another section
// or a later operation succeeds). The texts can be selected and copied (they may name a file to open). Where
// the message says that start-up undid a write whose plan waits again, "审阅计划" beside it
// (window.status.reviewPlan) opens that plan.
//
// The question's sentences take the height they need while the window has it; where it has not (the detail
// column keeps for a page what it needs in view, DetailView), they scroll above the buttons, in the one scroll
// bar of the question (window.status.questionScroll), so that every line can be reached and none lies under
// them; at least four lines of them stay in view.
//
// Main thread only.

#include <QWidget>

class QHBoxLayout;

namespace lumarc {

class ActionButton;
class AppModel;
class SymbolLabel;
class TokenLabel;

class StatusLine : public QWidget {
 public:
  explicit StatusLine(AppModel& model, QWidget* parent = nullptr);

  // The message shown, empty while hidden.
  QString text() const;
  bool showsFailure() const noexcept { return failure_; }
  // The question shown, whole; empty while none waits.
  QString question() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void redraw();
  QWidget* makeQuestion();

  AppModel& model_;
  QWidget* question_ = nullptr;
  TokenLabel* questionText_ = nullptr;
  TokenLabel* questionChoices_ = nullptr;
  ActionButton* keepFiles_ = nullptr;
  ActionButton* putOriginalBack_ = nullptr;
  ActionButton* retryRecovery_ = nullptr;
  QHBoxLayout* messageRow_ = nullptr;
  ActionButton* reviewPlan_ = nullptr;
  SymbolLabel* line_ = nullptr;
  bool failure_ = false;
};

}  // namespace lumarc
