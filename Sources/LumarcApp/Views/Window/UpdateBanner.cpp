#include "LumarcApp/Views/Window/UpdateBanner.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QResizeEvent>

#include "LumarcApp/Model/Updates/AppUpdates.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/FileRevealer.hpp"
#include "LumarcApp/Views/DesignSystem/MainThread.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Settings/UpdateControls.hpp"
#include "LumarcApp/Views/Settings/UpdatePresentation.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kOuterMargin = 12;
constexpr int kSpacing = 12;
constexpr int kSymbolSize = 20;

}  // namespace

bool UpdateBanner::tellsOf(const UpdateStatus& status) {
  switch (status.stage) {
    case UpdateStage::available:
    case UpdateStage::downloading:
    case UpdateStage::installing:
    case UpdateStage::installed:
    case UpdateStage::kept:
      return true;
    case UpdateStage::failed:
      return status.userInitiated || status.offer.has_value();
    case UpdateStage::checking:
    case UpdateStage::upToDate:
      return status.userInitiated;
    case UpdateStage::idle:
      return false;
  }
  return false;
}

UpdateBanner::UpdateBanner(AppUpdates& updates, QWidget* parent) : QWidget(parent), updates_(updates) {
  setObjectName(u"updateBanner"_s);
  // As tall as its content: the window's columns take the rest.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(kOuterMargin, kOuterMargin, kOuterMargin, 0);
  auto* card = new SurfaceCard(true, this);
  frame->addWidget(card);
  auto* row = new QHBoxLayout;
  row->setSpacing(kSpacing);
  news_ = new SymbolView(u"arrow.down.circle"_s, kSymbolSize, AppColor::accentText, card);
  failure_ = new SymbolView(u"exclamationmark.triangle"_s, kSymbolSize, SystemColor::red, card);
  failure_->setObjectName(u"updateBanner.failure"_s);
  row->addWidget(news_, 0, Qt::AlignVCenter);
  row->addWidget(failure_, 0, Qt::AlignVCenter);
  text_ = wrappedLabel({}, AppFont::body(), AppColor::ink, card);
  text_->setObjectName(u"updateBanner.text"_s);
  row->addWidget(text_, 1, Qt::AlignVCenter);
  row->addWidget(new UpdateControls(updates_, u"updateBanner"_s, card), 0, Qt::AlignVCenter);
  reveal_ = new ActionButton({}, ActionButton::Style::plain, {}, card);
  reveal_->setObjectName(u"updateBanner.reveal"_s);
  row->addWidget(reveal_, 0, Qt::AlignVCenter);
  check_ = new ActionButton({}, ActionButton::Style::plain, {}, card);
  check_->setObjectName(u"updateBanner.check"_s);
  row->addWidget(check_, 0, Qt::AlignVCenter);
  dismiss_ = new ActionButton({}, ActionButton::Style::plain, {}, card);
  dismiss_->setObjectName(u"updateBanner.dismiss"_s);
  row->addWidget(dismiss_, 0, Qt::AlignVCenter);
  card->contentLayout()->addLayout(row);

  connect(dismiss_, &ActionButton::clicked, this, [this] {
    dismissedStage_ = updates_.updateStatus().stage;
    render();
  });
  connect(check_, &ActionButton::clicked, &updates_, &AppUpdates::checkForUpdates);
  // The sentence names the kept folder by where it stands; the folder itself, with its full name, is a click
  // away. Read at the click, so that a later status cannot leave an old path behind the button.
  connect(reveal_, &ActionButton::clicked, this, [this] {
    const UpdateStatus& status = updates_.updateStatus();
    if (status.stage == UpdateStage::kept && !status.keptFolder.isEmpty()) FileRevealer::reveal(status.keptFolder);
  });
  connect(&updates_, &AppUpdates::canCheckForUpdatesChanged, check_, &QWidget::setEnabled);
  check_->setEnabled(updates_.canCheckForUpdates());
  connect(&updates_, &AppUpdates::updateStatusChanged, this, &UpdateBanner::render);
  render();
}

void UpdateBanner::render() {
  assertMainThread();
  const UpdateStatus& status = updates_.updateStatus();
  if (dismissedStage_ && *dismissedStage_ != status.stage) dismissedStage_.reset();
  const UpdatePresentation shown = UpdatePresentation::of(updates_);
  news_->setVisible(!shown.failure);
  failure_->setVisible(shown.failure);
  text_->setColor(shown.failure ? SystemColor::red : AppColor::ink);
  text_->setText(shown.text);
  check_->setLabel(L10n::text(u"检查更新…"_s));
  check_->setVisible(shown.failure);
  reveal_->setLabel(L10n::text(u"在文件管理器中显示"_s));
  reveal_->setToolTip(status.keptFolder);
  reveal_->setVisible(status.stage == UpdateStage::kept && !status.keptFolder.isEmpty());
  // Only an update on offer, or the reopening an installed one waits for, is put off until later; anything
  // else (a failure, news of what an update kept, a check that found nothing) is read and closed.
  const bool putOff =
      !shown.failure && (status.stage == UpdateStage::available || status.stage == UpdateStage::installed);
  dismiss_->setLabel(L10n::text(putOff ? u"稍后"_s : u"关闭"_s));
  // What runs cannot be put off: it is cancelled or it ends.
  dismiss_->setVisible(status.stage != UpdateStage::downloading && status.stage != UpdateStage::installing);
  setVisible(tellsOf(status) && !dismissedStage_);
}

QSize UpdateBanner::sizeHint() const {
  QSize hint = QWidget::sizeHint();
  if (width() > 0 && hasHeightForWidth()) hint.setHeight(heightForWidth(width()));
  return hint;
}

void UpdateBanner::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new width may take the text onto another number of lines.
  if (event->size().width() != event->oldSize().width()) updateGeometry();
}

void UpdateBanner::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) render();
}

}  // namespace lumarc
