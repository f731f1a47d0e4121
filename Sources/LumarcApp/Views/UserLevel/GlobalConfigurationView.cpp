/*
 * Lays out the page: a header above the host card and a column of three cards, all scrolling
 * together. placeCards() switches one box layout between side by side and stacked, first in the
 * constructor and then on every resize. Showing the page queues a refresh of the model's global
 * configuration; the cards are given the application model and not the results. Apart from the
 * column flag the page holds no state.
 */
#include "LumarcApp/Views/UserLevel/GlobalConfigurationView.hpp"

#include <QBoxLayout>
#include <QEvent>
#include <QTimer>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/PageHeader.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/UserLevel/GlobalDraftCard.hpp"
#include "LumarcApp/Views/UserLevel/GlobalHistoryCards.hpp"
#include "LumarcApp/Views/UserLevel/GlobalHostCard.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSpacing = 18;

}  // namespace

GlobalConfigurationView::GlobalConfigurationView(AppModel& model, QWidget* parent)
    : SteadyScrollArea(parent), model_(model) {
  setObjectName(u"page.globalConfiguration"_s);
  plainScrolling(*this);
  viewport()->setAutoFillBackground(false);

  auto* content = new QWidget;
  content->setObjectName(u"global.configuration"_s);
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(kSpacing);
  header_ = new PageHeader(u"USER CONFIGURATION"_s, {}, {}, content);
  stack->addWidget(header_);

  // The host card stands alone and the other three share one widget, so that the switching layout
  // has just two items to place.
  hostCard_ = new GlobalHostCard(model_, content);
  auto* configuration = new QWidget(content);
  auto* column = new QVBoxLayout(configuration);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kSpacing);
  draftCard_ = new GlobalDraftCard(model_, configuration);
  observationsCard_ = new GlobalObservationsCard(model_, configuration);
  historyCard_ = new GlobalHistoryCard(model_, configuration);
  column->addWidget(draftCard_);
  column->addWidget(observationsCard_);
  column->addWidget(historyCard_);
  // One layout that changes direction keeps the cards where they are in the widget tree; nothing
  // is rebuilt when the page crosses the limit.
  cards_ = new QBoxLayout(QBoxLayout::TopToBottom);
  cards_->setSpacing(kSpacing);
  cards_->addWidget(hostCard_, 0, Qt::AlignTop);
  cards_->addWidget(configuration, 1, Qt::AlignTop);
  stack->addLayout(cards_);
  stack->addStretch(1);
  setWidget(content);
  // Must follow setWidget(), which turns the content's background filling on.
  content->setAutoFillBackground(false);

  // Settles direction and host card width before the first resize event arrives.
  placeCards(width());
  retranslate();
}

// At 850 the host card takes 320 and the gap 18, which leaves at most 512 for the other column; at
// 849 the cards are stacked.
void GlobalConfigurationView::placeCards(int width) {
  twoColumns_ = width >= kTwoColumnWidth;
  cards_->setDirection(twoColumns_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  if (twoColumns_) {
    hostCard_->setFixedWidth(kHostCardWidth);
  } else {
    // setFixedWidth() sets the minimum and the maximum, so both have to be released before the
    // card can take the full width again.
    hostCard_->setMinimumWidth(0);
    hostCard_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
}

// A scroll area hears of its viewport's resizes; the width offered to the page is its own, scroll bar
// included, so that a scroll bar appearing never flips the layout.
void GlobalConfigurationView::resizeEvent(QResizeEvent* event) {
  // Direction and card width are settled before the base class handles the new size.
  placeCards(width());
  SteadyScrollArea::resizeEvent(event);
}

// The timer is bound to this view, so a refresh still waiting is dropped if the view is destroyed
// first.
void GlobalConfigurationView::showEvent(QShowEvent* event) {
  SteadyScrollArea::showEvent(event);
  // Read after the page has painted once; a host switch reads by itself.
  QTimer::singleShot(0, this, [this] { model_.globalConfiguration().refresh(); });
}

void GlobalConfigurationView::changeEvent(QEvent* event) {
  SteadyScrollArea::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

// Covers the header only. A language change reaches child widgets as an event of their own, and
// the draft card, for one, translates itself there.
void GlobalConfigurationView::retranslate() {
  header_->setTexts(u"USER CONFIGURATION"_s, L10n::text(u"全局配置"_s),
                    L10n::text(u"为当前用户配置技能与规则，影响所选 AI 工具中的全部项目。"_s));
}

}  // namespace lumarc
