/*
 * Fills each line with as many whole words as fit by measured width, and tells from the finished
 * lines whether a word was cut.
 */
#include "LumarcApp/Views/Components/NameLines.hpp"

#include <algorithm>

namespace lumarc {

QStringList nameLines(const QFontMetrics& metrics, const QString& name, int width) {
  // A zero or negative width is measured as 1.
  const int room = std::max(1, width);
  QStringList lines;
  QString line;
  for (const QString& word : name.split(u' ', Qt::SkipEmptyParts)) {
    const QString joined = line.isEmpty() ? word : line + u' ' + word;
    if (metrics.horizontalAdvance(joined) <= room) {
      line = joined;
      continue;
    }
    if (!line.isEmpty()) lines << line;
    line = metrics.horizontalAdvance(word) <= room ? word : metrics.elidedText(word, Qt::ElideMiddle, room);
  }
  // An empty name still gives one empty line, so its label keeps a line's height.
  if (!line.isEmpty() || lines.isEmpty()) lines << line;
  return lines;
}

bool showsNameWhole(const QStringList& lines, const QString& name) {
  // Joining undoes the breaks, so an elided word leaves a difference.
  return lines.join(u' ') == name.simplified();
}

int widestNameWord(const QFontMetrics& metrics, const QString& name) {
  int widest = 0;
  for (const QString& word : name.split(u' ', Qt::SkipEmptyParts)) {
    widest = std::max(widest, metrics.horizontalAdvance(word));
  }
  return widest;
}

}  // namespace lumarc
