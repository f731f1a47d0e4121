#pragma once

// The one place where a change plan of any kind is read and approved on this computer. It shows what the
// application model holds in `preparedPlan` (PlanReview for the texts, rows and changes; PlanContent for
// what will really be written or run) and is redrawn whenever that plan, the busy flag or the language
// changes, and each time it is shown (the expiry badge is worked out at drawing time).
//
//   "取消" or Escape    the model's cancelPreparedPlan(): the sheet closes, the stored plan stays pending and
//                       the status line says so
//   approve button      opens the confirmation (PlanConfirmation); Return never approves
//   confirm             approveAndApplyPreparedPlan(); a success closes the sheet through the model, a
//                       refusal or failure leaves it open with the model's message in a red line, which
//                       stays until the plan under review changes
//
// Over a window the sheet opens as large as the window allows, less a margin on each side, and can be
// resized, never beyond the window's size (it shrinks with the window), nor beyond the part of the window's
// screen that windows may use, less the frame the window manager draws: on the smallest screen the buttons
// stay on it and the list of changes gives up its height. Below the plan's rows, the change
// cards scroll in a list of their own: every change of a file the plan writes, then what will be written or
// run (long texts such as a whole rule block closed, each opening in place), then the program's own state
// files of the project under one closed line "鸾匣状态文件"; the list fills its view down to its edge, where a
// card cut through shows that more follow. A plugin plan's command and an MCP plan's server
// entry lead the list instead, so that what runs or is written, every argument included, is in view. The
// plan's identifier and fingerprints give up their rows above the list to it and to the notes, and stand
// under "计划标识" at the list's end. Below the list, never scrolled with it, the notices before approval and the plan's notes
// (PlanNotices), then any problem that blocks approval, so that everything the reviewer must read before
// approving is in view: where the notes that ask for care need the room, the list gives it, down to its
// first item (card, command or entry) shown whole.
//
// The approve button is disabled without a plan, while the model is busy, for a plan already applied
// ("已完成"), while anything the plan would write or run cannot be verified, and for a plan that no longer
// fits the files (a file or folder it recorded changed since it was made, looked at each time the sheet is
// drawn and after a refused approval): a red line names each file where the reviewer knows it (in the project
// or the host's folders), the badge says "无法批准", a last red line says what to do instead, and "放弃计划", the
// sheet's main button (filled, in the place of the approve button, which such a plan does not show), takes the
// plan out of the store (the model's discardPreparedPlan(); a refusal stays in the red line). Such a sheet
// shows no notices and no notes (PlanReview leaves them out with the validity): nothing on it speaks of
// approving.
//
// A plan past its approval time is drawn as expired: the badge "已过期", no approve button and no discard
// (the store lets an expired plan go by itself), and a red line saying to make the plan again. A sheet left
// open turns to that at the time the plan names, by a timer set for that moment from the model's clock; an
// open confirmation closes then. Should an approval still reach the store after that moment, the store's own
// refusal is shown as any other.
//
// Main thread only.

#include <QDialog>
#include <QPointer>
#include <optional>

#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcApp/Model/Plans/PlanContent.hpp"
#include "LumarcApp/Model/Plans/PlanReview.hpp"
#include "LumarcApp/Views/Plans/PlanConfirmation.hpp"

class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace lumarc {

class AppModel;
class PlanNotices;
class StatusBadge;
class TokenLabel;

class PlanSheet : public QDialog {
  Q_OBJECT

 public:
  // The size of a sheet without a window; over a window it opens at openingSize of the window's size.
  static constexpr QSize kSize{700, 680};
  static constexpr QSize kMinimumSize{560, 440};
  static constexpr int kMaximumWidth = 920;

  // As large as a window of `window` size allows (less a margin each side), no wider than kMaximumWidth, no
  // smaller than kMinimumSize unless the window is, and never larger than the window.
  static QSize openingSize(QSize window);
  // The room a sheet has over `window`: the window's size within the available part of its screen, less the
  // window's own frame (a sheet gets one like it).
  static QSize roomOver(const QWidget& window);

  explicit PlanSheet(AppModel& model, QWidget* parent = nullptr);

  const PlanReview& review() const noexcept { return review_; }
  const PlanContent& content() const noexcept { return content_; }
  QPushButton& approveButton() const noexcept { return *approve_; }
  QPushButton& cancelButton() const noexcept { return *cancel_; }
  // "放弃计划", shown only for a plan that cannot be approved, in place of the approve button.
  QPushButton& discardButton() const noexcept { return *discard_; }
  // The open confirmation, none while closed.
  PlanConfirmation* confirmation() const { return confirmation_.data(); }
  // Fires at the moment the plan under review expires; idle for a plan that cannot expire any more.
  QTimer& expiryTimer() const noexcept { return *expiry_; }
  // The red line of a refused or failed approval; empty while there is none.
  QString failureText() const;

  // Escape and the window's close button cancel like "取消".
  void reject() override;
  // Draws the sheet anew from the model (the expiry badge is worked out now).
  void redraw();

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void planChanged();
  QWidget* makePlanSection();
  QWidget* makeStateFiles(QWidget& list) const;
  // The plan's identifier and fingerprints, under the changes.
  QWidget* makeIdentifiers(const std::vector<PlanReviewRow>& rows, int keyWidth, QWidget& list) const;
  // Keeps the sheet inside the window it belongs to, and the notices' share of the sheet.
  void fitToWindow();
  // Moves the sheet, frame included, within the screen the window is on, where QDialog placed it past an edge.
  void keepOnScreen();
  void fitNotices();
  int firstItemHeight() const;
  void updateButtons();
  // Sets the expiry timer for the plan under review.
  void watchExpiry();
  void appendChangeCards(std::size_t count);
  void askToApprove();
  void approve();
  void discard();
  // The model's message of a refused approval or discard, in the red line.
  void showFailure();

  AppModel& model_;
  PlanReview review_;
  PlanContent content_;
  std::optional<LocalizedText> failure_;
  TokenLabel* title_;
  TokenLabel* subtitle_;
  StatusBadge* badge_;
  QVBoxLayout* body_;
  QWidget* section_ = nullptr;
  TokenLabel* failureLine_;
  QPushButton* discard_;
  QPushButton* cancel_;
  QPushButton* approve_;
  QPointer<PlanConfirmation> confirmation_;
  QTimer* expiry_;
  QPointer<QWidget> changeList_;
  QPointer<QScrollArea> changes_;
  QPointer<PlanNotices> notices_;
  // A plugin's command or a server's entry, where it leads the list.
  QPointer<QWidget> firstItem_;
  QVBoxLayout* changeCards_ = nullptr;
  std::size_t shownChanges_ = 0;
  bool closing_ = false;
  bool shownBefore_ = false;
};

}  // namespace lumarc
