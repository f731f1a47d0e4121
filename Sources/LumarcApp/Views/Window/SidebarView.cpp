/*
 * Builds the sidebar column and connects it to the window's state. A click does not mark its own
 * row: it writes the section, and the state's signal then updates the list and the settings row,
 * so both follow a change made elsewhere too. The signals tell only of changes, so the starting
 * values are handed over during construction.
 */
#include "LumarcApp/Views/Window/SidebarView.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/OneLineLabel.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AccessibleName.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/Sidebar/SidebarList.hpp"
#include "LumarcApp/Views/Window/BrandHeader.hpp"
#include "LumarcApp/Views/Window/MainWindowState.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kBlockSpacing = 7;
constexpr int kBlockHorizontalPadding = 14;
constexpr int kBlockVerticalPadding = 10;
constexpr int kRowPadding = 8;
constexpr int kRowSpacing = 10;
constexpr int kTextSpacing = 3;
constexpr int kSymbolSize = 18;

}  // namespace

SidebarView::SidebarView(MainWindowState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      brand_(new BrandHeader(this)),
      list_(new SidebarList(state.section(), state.skillCount(), this)) {
  // The order below matters: settingsBlock() creates the row and its labels, which the
  // connections, showSection() and retranslate() then use without a null check.
  setObjectName(u"sidebar"_s);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(brand_);
  // Only the list stretches, so spare height goes to it and the settings block stays at the
  // bottom.
  column->addWidget(list_, 1);
  column->addWidget(settingsBlock());

  connect(list_, &SidebarList::sectionChosen, &state_, &MainWindowState::setSection);
  connect(&state_, &MainWindowState::sectionChanged, list_, &SidebarList::setSection);
  connect(&state_, &MainWindowState::skillCountChanged, list_, &SidebarList::setSkillCount);
  connect(settingsRow_, &SelectionRow::clicked, this,
          [this] { state_.setSection(NavigationItem::settings); });
  connect(&state_, &MainWindowState::sectionChanged, this, &SidebarView::showSection);
  // No signal is sent for the section already held, so the row's first look is set by hand; the
  // list got its own through its constructor.
  showSection();
  retranslate();
}

// Fills the settings members as a side effect and returns the block for the caller to place. It is
// meant to run once, as a second call would point the members at new widgets.
QWidget* SidebarView::settingsBlock() {
  auto* block = new QWidget(this);
  auto* stack = new QVBoxLayout(block);
  stack->setContentsMargins(kBlockHorizontalPadding, kBlockVerticalPadding, kBlockHorizontalPadding,
                            kBlockVerticalPadding);
  stack->setSpacing(kBlockSpacing);
  stack->addWidget(new Divider(block));

  settingsRow_ = new SelectionRow(block);
  settingsRow_->setObjectName(u"sidebar.settings"_s);
  auto* line = new QHBoxLayout(settingsRow_);
  line->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
  line->setSpacing(kRowSpacing);
  line->addWidget(new SymbolView(u"gearshape"_s, kSymbolSize, AppColor::accentText, settingsRow_), 0,
                  Qt::AlignVCenter);
  // Made without a parent; addLayout below hands it to the row's layout.
  auto* texts = new QVBoxLayout;
  texts->setSpacing(kTextSpacing);
  settingsTitle_ = new OneLineLabel({}, AppFont::semibold(AppFont::secondary()), AppColor::ink, settingsRow_);
  settingsSubtitle_ = new OneLineLabel({}, AppFont::metadata(), SystemColor::secondary, settingsRow_);
  texts->addWidget(settingsTitle_);
  texts->addWidget(settingsSubtitle_);
  line->addLayout(texts, 1);
  stack->addWidget(settingsRow_);
  return block;
}

// Reads the section from the state instead of taking the signal's argument, which Qt lets a slot
// leave out, so the constructor can call it as well.
void SidebarView::showSection() {
  settingsRow_->setSelected(state_.section() == NavigationItem::settings);
}

void SidebarView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void SidebarView::retranslate() {
  settingsTitle_->setFullText(L10n::text(u"设置"_s));
  settingsSubtitle_->setFullText(L10n::text(u"外观与语言"_s));
  // Comes after both labels are set, since the name is put together from their full texts; set
  // earlier, it would still speak the previous language.
  settingsRow_->setAccessibleName(
      titleAndSubtitle(settingsTitle_->fullText(), settingsSubtitle_->fullText()));
}

}  // namespace lumarc
