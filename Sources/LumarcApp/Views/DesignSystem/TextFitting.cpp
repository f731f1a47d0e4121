#include "LumarcApp/Views/DesignSystem/TextFitting.hpp"

#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <vector>

namespace lumarc {

namespace {

struct LineSpan {
  int start;
  int length;
};

// Where the lines of a text begin and end when wrapped into `width`; the text's line feeds must already be
// line separators (asLaidOut), so that they end a line as they do in a label.
std::vector<LineSpan> wrappedLines(const QString& laidOut, const QFont& font, int width) {
  QTextLayout layout(laidOut, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  std::vector<LineSpan> lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines.push_back({line.textStart(), line.textLength()});
  }
  layout.endLayout();
  return lines;
}

QString withoutTrailingSpace(QString line) {
  while (!line.isEmpty() && (line.back().isSpace() || line.back() == QChar::LineSeparator)) line.chop(1);
  return line;
}

QString asLaidOut(const QString& text) {
  QString laidOut = text;
  laidOut.replace(u'\n', QChar::LineSeparator);
  return laidOut;
}

}  // namespace

QString limitToLines(const QString& text, const QFont& font, int width, int maxLines) {
  if (maxLines <= 0 || text.isEmpty()) return text;
  const QString laidOut = asLaidOut(text);
  const std::vector<LineSpan> lines = wrappedLines(laidOut, font, width);
  if (static_cast<int>(lines.size()) <= maxLines) return text;

  QStringList shown;
  for (int index = 0; index + 1 < maxLines; ++index) {
    shown << withoutTrailingSpace(laidOut.mid(lines[index].start, lines[index].length));
  }
  QString rest = laidOut.mid(lines[maxLines - 1].start);
  rest.replace(QChar::LineSeparator, u' ');
  shown << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
  return shown.join(u'\n');
}

int wrappedHeight(const QString& text, const QFont& font, int width) {
  if (text.isEmpty()) return 0;
  constexpr int kUnbounded = 1 << 20;
  return QFontMetrics(font)
      .boundingRect(QRect(0, 0, std::max(width, 1), kUnbounded), Qt::TextWordWrap | Qt::TextExpandTabs, text)
      .height();
}

QString cutToWidth(const QString& text, const QFont& font, int width, Qt::TextElideMode cut) {
  const QFontMetrics metrics(font);
  // The cut counts advances, the ellipsis in the primary family; drawn, the text (an ellipsis from a fallback
  // family, rounded advances) may reach a pixel or two further: cut narrower until it is drawn inside.
  const auto drawnWidth = [&](const QString& shown) { return lumarc::drawnWidth(shown, font); };
  if (cut == Qt::ElideLeft && drawnWidth(text) > width) {
    // "/srv/shared/" names its folder in the component before the final slash.
    QString path = text;
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    for (qsizetype slash = path.indexOf(u'/', 1); slash > 0; slash = path.indexOf(u'/', slash + 1)) {
      const QString kept = QChar(0x2026) + path.mid(slash);
      if (drawnWidth(kept) <= width) return kept;
    }
    // Not even the last folder fits: it is what names the place, so it is cut in its own middle (its first
    // and last letters kept) rather than losing its start with the folders before it.
    const qsizetype last = path.lastIndexOf(u'/');
    if (last >= 0 && last + 1 < path.size()) return cutToWidth(path.mid(last + 1), font, width, Qt::ElideMiddle);
  }
  QString shown = metrics.elidedText(text, cut, width);
  for (int narrower = width - 1; narrower > 0 && drawnWidth(shown) > width; --narrower) {
    shown = metrics.elidedText(text, cut, narrower);
  }
  return shown;
}

int drawnWidth(const QString& text, const QFont& font) {
  return QFontMetrics(font).boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, text).width();
}

}  // namespace lumarc
