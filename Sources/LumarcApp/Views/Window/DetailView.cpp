/*
 * Shows one page at a time above a status line and replaces the page when the state's section
 * changes. showPage retires the old page, has makePage build the next and then bounds the status
 * line's height by what the new page needs. The same bound is worked out again ahead of a layout
 * request or a resize, as either can change the height that is left.
 */
#include "LumarcApp/Views/Window/DetailView.hpp"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "LumarcApp/Views/AIAccess/AIAccessView.hpp"
#include "LumarcApp/Views/Components/PageRoom.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/MainThread.hpp"
#include "LumarcApp/Views/MCP/MCPServersView.hpp"
#include "LumarcApp/Views/Plugins/PluginsView.hpp"
#include "LumarcApp/Views/Presets/PresetsView.hpp"
#include "LumarcApp/Views/Projects/ProjectsView.hpp"
#include "LumarcApp/Views/Settings/SettingsView.hpp"
#include "LumarcApp/Views/Skills/SkillsView.hpp"
#include "LumarcApp/Views/Sources/SourcesView.hpp"
#include "LumarcApp/Views/Templates/TemplatesView.hpp"
#include "LumarcApp/Views/UserLevel/GlobalConfigurationView.hpp"
#include "LumarcApp/Views/Window/MainWindowState.hpp"
#include "LumarcApp/Views/Window/StatusLine.hpp"

namespace lumarc {

namespace {

constexpr int kHorizontalPadding = 28;
constexpr int kVerticalPadding = 24;
constexpr qreal kWashOpacity = 0.045;
constexpr int kWashHeight = 240;

}  // namespace

DetailView::DetailView(MainWindowState& state, AppPreferences& preferences, AppUpdates& updates,
                       AppModel& model, QWidget* parent)
    : QWidget(parent),
      preferences_(preferences),
      updates_(updates),
      model_(model),
      column_(new QVBoxLayout(this)),
      status_(new StatusLine(model, this)) {
  setObjectName(QStringLiteral("detail"));
  column_->setContentsMargins(kHorizontalPadding, kVerticalPadding, kHorizontalPadding, kVerticalPadding);
  column_->setSpacing(0);
  // What the last operation did stays under whichever page is shown.
  column_->addWidget(status_);
  connect(&state, &MainWindowState::sectionChanged, this, &DetailView::showPage);
  // Makes the first page, since the signal tells of later changes only. The status line is already
  // in the column, so inserting at 0 puts the page above it.
  showPage(state.section());
}

DetailView::~DetailView() {
  // Removed pages have no parent, so the column's own destruction would not reach them. A page
  // whose deferred deletion has already run reads as null here, and deleting null does nothing.
  for (const QPointer<QWidget>& removed : removedPages_) delete removed.data();
}

void DetailView::showPage(NavigationItem section) {
  assertMainThread();
  if (page_ != nullptr) {
    // The section may change from inside the old page (one of its buttons): it goes once that event is done,
    // and leaves the window's tree at once so that nothing finds it meanwhile.
    page_->hide();
    // This also takes the page out of the column's layout and ends the column's ownership of it;
    // from here the deferred deletion or the destructor frees it.
    page_->setParent(nullptr);
    page_->deleteLater();
    // Forgets pages deleted since the last change, so the list does not grow with each one.
    std::erase_if(removedPages_, [](const QPointer<QWidget>& removed) { return removed.isNull(); });
    removedPages_.emplace_back(page_);
  }
  page_ = makePage(section);
  // With stretch 1, the page gets the height that the status line does not take.
  column_->insertWidget(0, page_, 1);
  page_->show();
  giveStatusItsRoom();
}

bool DetailView::event(QEvent* event) {
  // Before the column is laid out anew (a longer question, a page whose lead grew): the status line's bound
  // first, so that the layout that follows shares the height by it.
  if (event->type() == QEvent::LayoutRequest) giveStatusItsRoom();
  return QWidget::event(event);
}

void DetailView::resizeEvent(QResizeEvent* event) {
  giveStatusItsRoom();
  QWidget::resizeEvent(event);
}

void DetailView::giveStatusItsRoom() {
  // PageRoom is a separate base that a page may have beside QWidget, hence the dynamic cast. It
  // gives null for a page without it, and also while there is no page yet.
  const auto* needs = dynamic_cast<const PageRoom*>(page_);
  if (needs == nullptr) {
    // Lifts the bound that an earlier page may have left behind.
    status_->setMaximumHeight(QWIDGETSIZE_MAX);
    return;
  }
  // In a column 700 high, a page that needs 500 leaves 700 - 24 - 24 - 500 = 152. One that needs
  // 660 leaves -8, and the status line's minimum hint is used instead.
  const int left = contentsRect().height() - column_->contentsMargins().top() -
                   column_->contentsMargins().bottom() - needs->heightNeeded();
  status_->setMaximumHeight(std::max(left, status_->minimumSizeHint().height()));
}

// The column is the parent of the page it makes. A section without a line of its own here falls
// through to AIAccessView, so a new one needs its line before the last return.
QWidget* DetailView::makePage(NavigationItem section) {
  if (section == NavigationItem::settings) return new SettingsView(preferences_, updates_, this);
  if (section == NavigationItem::projects) return new ProjectsView(model_, this);
  if (section == NavigationItem::presets) return new PresetsView(model_, this);
  if (section == NavigationItem::templates) return new TemplatesView(model_, this);
  if (section == NavigationItem::globalConfiguration) return new GlobalConfigurationView(model_, this);
  if (section == NavigationItem::skills) return new SkillsView(model_, this);
  if (section == NavigationItem::sources) return new SourcesView(model_, this);
  if (section == NavigationItem::mcp) return new MCPServersView(model_, this);
  if (section == NavigationItem::plugins) return new PluginsView(model_, this);
  return new AIAccessView(model_, this);  // the last section, aiAccess
}

void DetailView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colors = palette();
  painter.fillRect(rect(), colors.color(QPalette::Window));
  // Looked up at each paint, so a changed palette shows with the next one.
  QColor top = AppColor::accent.in(colors);
  QColor bottom = top;
  top.setAlphaF(kWashOpacity);
  bottom.setAlphaF(0);
  // Both stops have the same hue and only the opacity falls: 0.045 at the top, about 0.022 at y =
  // 120, and 0 at 240, where the filled strip ends without an edge.
  QLinearGradient wash(0, 0, 0, kWashHeight);
  wash.setColorAt(0, top);
  wash.setColorAt(1, bottom);
  painter.fillRect(QRect(0, 0, width(), kWashHeight), wash);
}

}  // namespace lumarc
