/*
 * Turns the update controller's status into one row with a bar and two buttons. Status changes
 * lead straight to render, and language changes reach it through retranslate; it reads a fresh
 * UpdatePresentation each time, so the row keeps no stage of its own. Clicks go the other way, to
 * the controller, and show here only once its status changes.
 */
#include "LumarcApp/Views/Settings/UpdateControls.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QProgressBar>

#include "LumarcApp/Model/Updates/AppUpdates.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/DesignSystem/MainThread.hpp"
#include "LumarcApp/Views/Settings/UpdatePresentation.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSpacing = 10;
constexpr int kProgressWidth = 180;
// Matches the 0 to 100 range of UpdatePresentation's percent, which is passed to the bar unscaled.
constexpr int kWhole = 100;

}  // namespace

UpdateControls::UpdateControls(AppUpdates& updates, const QString& namePrefix, QWidget* parent)
    : QWidget(parent),
      updates_(updates),
      progress_(new QProgressBar(this)),
      install_(new ActionButton({}, ActionButton::Style::prominent, u"arrow.down.circle"_s, this)),
      cancel_(new ActionButton({}, ActionButton::Style::plain, {}, this)) {
  setObjectName(namePrefix + u".updateControls"_s);
  progress_->setObjectName(namePrefix + u".progress"_s);
  install_->setObjectName(namePrefix + u".install"_s);
  cancel_->setObjectName(namePrefix + u".cancel"_s);
  progress_->setFixedWidth(kProgressWidth);
  progress_->setTextVisible(false);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kSpacing);
  row->addWidget(progress_, 0, Qt::AlignVCenter);
  row->addWidget(install_, 0, Qt::AlignVCenter);
  row->addWidget(cancel_, 0, Qt::AlignVCenter);
  // Hidden widgets take no room in the layout, so the stretch keeps whichever ones show packed at
  // the row's start.
  row->addStretch(1);

  // The window is looked up at the click, so the question opens over the one that holds the row
  // then.
  connect(install_, &ActionButton::clicked, this, [this] { askToInstallUpdate(*window(), updates_); });
  connect(cancel_, &ActionButton::clicked, &updates_, &AppUpdates::cancelUpdate);
  connect(&updates_, &AppUpdates::updateStatusChanged, this, &UpdateControls::render);
  retranslate();
  render();
}

void UpdateControls::render() {
  assertMainThread();
  const UpdatePresentation shown = UpdatePresentation::of(updates_);
  const bool measured = shown.percent.has_value();
  progress_->setVisible(shown.busy || measured);
  // QProgressBar shows a moving bar for the range 0 to 0; a measured download of 25 percent gets 0
  // to 100 and the value 25.
  progress_->setRange(0, measured ? kWhole : 0);
  if (measured) progress_->setValue(*shown.percent);
  install_->setVisible(shown.offersInstall);
  cancel_->setVisible(shown.offersCancel);
  // The text is empty unless cancelling is offered.
  if (shown.offersCancel) cancel_->setLabel(shown.cancelText);
  setVisible(shown.busy || measured || shown.offersInstall || shown.offersCancel);
}

void UpdateControls::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void UpdateControls::retranslate() {
  install_->setLabel(L10n::text(u"安装并重新打开"_s));
  // The cancel label comes translated from the presentation, so only a new render changes its
  // language.
  render();
}

}  // namespace lumarc
