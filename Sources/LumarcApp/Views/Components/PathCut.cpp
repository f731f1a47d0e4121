/*
 * Shortens text by measured widths. fittedNamingPath first sets aside room for the words around
 * the path, then has cutPath shorten the path into what is left.
 */
#include "LumarcApp/Views/Components/PathCut.hpp"

#include <algorithm>

namespace lumarc {

QString cutPath(const QFontMetrics& metrics, const QString& path, int room) {
  const int ellipsis = metrics.horizontalAdvance(QChar(0x2026));
  qsizetype tailStart = path.lastIndexOf(u'/');
  if (tailStart < 0) return metrics.elidedText(path, Qt::ElideMiddle, room);
  if (metrics.horizontalAdvance(path.mid(tailStart)) > room - ellipsis) {
    return metrics.elidedText(path.mid(tailStart + 1), Qt::ElideMiddle, room);
  }
  for (qsizetype earlier = path.lastIndexOf(u'/', tailStart - 1); earlier > 0;
       earlier = path.lastIndexOf(u'/', earlier - 1)) {
    // In a room of 300 with an ellipsis of 10, the end may grow to min(200, 290) = 200; in a room
    // of 24 the limit is min(16, 14) = 14, which keeps the ellipsis its place.
    if (metrics.horizontalAdvance(path.mid(earlier)) > std::min(room * 2 / 3, room - ellipsis)) break;
    tailStart = earlier;
  }
  const QString tail = path.mid(tailStart);
  return metrics.elidedText(path.first(tailStart), Qt::ElideRight, room - metrics.horizontalAdvance(tail)) + tail;
}

QString fittedNamingPath(const QFontMetrics& metrics, const QString& text, const QString& path, int room,
                         Qt::TextElideMode elide) {
  if (metrics.horizontalAdvance(text) <= room) return text;
  // An empty path would be found at 0 in any text, so it counts as not found.
  const qsizetype at = path.isEmpty() ? -1 : text.indexOf(path);
  if (at < 0) return metrics.elidedText(text, elide, room);
  const QString before = text.first(at);
  const QString after = text.mid(at + path.size());
  // This can be negative when the other words alone are too wide; the test against the name's
  // width then cuts the whole text.
  const int pathRoom = room - metrics.horizontalAdvance(before + after);
  const qsizetype slash = path.lastIndexOf(u'/');
  const QString name = slash < 0 ? path : path.mid(slash + 1);
  if (pathRoom < metrics.horizontalAdvance(name)) return metrics.elidedText(text, elide, room);
  const QString fitted = before + cutPath(metrics, path, pathRoom) + after;
  // Measured whole, a cut a pixel too wide is cut once more rather than drawn past the edge.
  return metrics.horizontalAdvance(fitted) <= room ? fitted : metrics.elidedText(fitted, elide, room);
}

}  // namespace lumarc
