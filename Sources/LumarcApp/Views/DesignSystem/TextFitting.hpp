#pragma once

// Fitting plain text into a width the way a word-wrapping label lays it out (breaks at word boundaries).
//
//   limitToLines   the text as it may be shown in at most `maxLines` lines: unchanged when it fits; else its
//                  first lines, each ending where the label would break it, the last one cut at the end with
//                  an ellipsis (the lines joined by line feeds)
//   wrappedHeight  the height the text takes when wrapped into `width` (0 for the empty text)

#include <QFont>
#include <QString>

namespace lumarc {

QString limitToLines(const QString& text, const QFont& font, int width, int maxLines);
int wrappedHeight(const QString& text, const QFont& font, int width);

}  // namespace lumarc
