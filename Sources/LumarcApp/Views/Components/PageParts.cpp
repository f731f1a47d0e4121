/*
 * Sets up ordinary Qt widgets and layouts for pages to share, and clears away the ones a page
 * replaces.
 */
#include "LumarcApp/Views/Components/PageParts.hpp"

#include <QLayout>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

constexpr int kBusyIndicatorWidth = 48;

}  // namespace

TokenLabel* wrappedLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent) {
  auto* label = new TokenLabel(text, font, color, parent);
  label->setWordWrap(true);
  return label;
}

QProgressBar* busyIndicator(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  // An empty range of 0 to 0 puts QProgressBar in its busy state, with no progress value to
  // report.
  bar->setRange(0, 0);
  bar->setFixedWidth(kBusyIndicatorWidth);
  bar->setTextVisible(false);
  return bar;
}

QVBoxLayout* stackedColumn(QWidget* widget, int spacing) {
  // Passing the widget installs the layout on it, so the widget must not have a layout yet.
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

void plainScrolling(QScrollArea& area) {
  area.setWidgetResizable(true);
  area.setFrameShape(QFrame::NoFrame);
  area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A bar that cannot move only takes room and suggests there is more to see.
  area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void discardWidget(QWidget& widget) {
  widget.hide();
  // Without a parent the widget is no longer deleted along with the page, so the deleteLater that
  // follows is needed.
  widget.setParent(nullptr);
  widget.deleteLater();
}

void discardWidgets(QLayout& layout) {
  while (QLayoutItem* item = layout.takeAt(0)) {
    if (QWidget* widget = item->widget()) discardWidget(*widget);
    // takeAt gives up ownership of the item, and deleting the item does not delete its widget.
    delete item;
  }
}

}  // namespace lumarc
