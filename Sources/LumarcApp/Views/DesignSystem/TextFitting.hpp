#pragma once

// Fitting plain text into a width the way a word-wrapping label lays it out (breaks at word boundaries).
//
//   limitToLines   the text as it may be shown in at most `maxLines` lines: unchanged when it fits; else its
//                  first lines, each ending where the label would break it, the last one cut at the end with
//                  an ellipsis (the lines joined by line feeds)
//   wrappedHeight  the height the text takes when wrapped into `width` (0 for the empty text)
//   cutToWidth     the text on one line in `width` as drawn, cut by `cut` with an ellipsis where it does not
//                  fit; Qt::ElideLeft cuts a path before whole folders first ("…/anthropics-skills"), so that
//                  the last folders, which tell paths apart, stay whole
//   drawnWidth     the width the text takes on one line as drawn, which may pass its advance by a pixel or two
//                  (a fallback family's glyphs, rounded advances, a last glyph reaching past its advance)
// Heights are measured as a label draws its text (the leading between lines included, the fractional line
// heights rounded once for the whole text), so a label given that height never loses its last line's foot.

#include <QFont>
#include <QString>

namespace lumarc {

QString limitToLines(const QString& text, const QFont& font, int width, int maxLines);
int wrappedHeight(const QString& text, const QFont& font, int width);
QString cutToWidth(const QString& text, const QFont& font, int width, Qt::TextElideMode cut);
int drawnWidth(const QString& text, const QFont& font);

}  // namespace lumarc
