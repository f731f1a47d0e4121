#include "LumarcApp/Views/Window/StatusLine.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Plans/PlanReviewRefusal.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/MainThread.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kTopSpacing = 10;

}  // namespace

StatusLine::StatusLine(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(u"window.status"_s);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, kTopSpacing, 0, 0);
  keepFiles_ = new ActionButton({}, ActionButton::Style::plain, {}, this);
  keepFiles_->setObjectName(u"window.status.keepFiles"_s);
  connect(keepFiles_, &QPushButton::clicked, this, [this] { model_.keepFilesOfConflictedOperation(); });
  putOriginalBack_ = new ActionButton({}, ActionButton::Style::plain, {}, this);
  putOriginalBack_->setObjectName(u"window.status.putOriginalBack"_s);
  connect(putOriginalBack_, &QPushButton::clicked, this, [this] { model_.putOriginalBackOfConflictedOperation(); });
  auto* choices = new QHBoxLayout;
  choices->setContentsMargins(0, 0, 0, 0);
  choices->addWidget(keepFiles_);
  choices->addWidget(putOriginalBack_);
  choices->addStretch();
  frame->addLayout(choices);
  connect(&model_, &AppModel::actionMessageChanged, this, &StatusLine::redraw);
  redraw();
}

QString StatusLine::text() const {
  return line_ && !isHidden() ? line_->textLabel().text() : QString();
}

void StatusLine::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) redraw();
}

void StatusLine::redraw() {
  assertMainThread();
  const LocalizedText& message = model_.actionMessage();
  failure_ = reportsFailure(message);
  // The symbol and colour are fixed when a SymbolLabel is made, so each message gets its own.
  if (line_) discardWidget(*line_);
  line_ = new SymbolLabel(failure_ ? u"exclamationmark.triangle"_s : u"info.circle"_s, L10n::tr(message),
                          AppFont::secondary(), failure_ ? SystemColor::red : SystemColor::secondary, this);
  line_->setObjectName(failure_ ? u"window.status.failure"_s : u"window.status.message"_s);
  line_->setWordWrap(true);
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, line_);
  // A layout shows a widget added to a shown parent only once events run; the message is due now.
  line_->show();
  keepFiles_->setLabel(L10n::text(u"保留现状"_s));
  putOriginalBack_->setLabel(L10n::text(u"放回原内容"_s));
  const bool choosing = !model_.conflictedOperations().empty();
  keepFiles_->setVisible(choosing);
  putOriginalBack_->setVisible(choosing && model_.conflictOffersOriginalBack());
  setVisible(!message.key().isEmpty());
}

}  // namespace lumarc
