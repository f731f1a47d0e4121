/*
 * Draws a badge whose text is shortened around the path it names. shownText works the text out
 * from the current width at each paint, so no shortened copy has to be kept up to date on a
 * resize.
 */
#include "LumarcApp/Views/Components/PathBadge.hpp"

#include <QFontMetrics>
#include <QPainter>

#include "LumarcApp/Views/Components/PathCut.hpp"

namespace lumarc {

namespace {

// StatusBadge's padding on either side of its text.
constexpr int kSidePadding = 8;

}  // namespace

PathBadge::PathBadge(const QString& text, const QString& path, BadgeTone tone, QWidget* parent)
    : StatusBadge(text, tone, parent), path_(path) {
  setElideMode(Qt::ElideMiddle);
}

QString PathBadge::shownText() const {
  if (width() >= statusBadgeSize(text()).width()) return text();
  // A badge 200 wide leaves 200 - 2 * 8 = 184 for the text.
  return fittedNamingPath(QFontMetrics(font()), text(), path_, width() - 2 * kSidePadding, Qt::ElideMiddle);
}

void PathBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintStatusBadge(painter, rect(), shownText(), tone(), colorSchemeOf(palette()), Qt::ElideMiddle);
}

}  // namespace lumarc
