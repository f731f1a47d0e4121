#pragma once

// Pieces the cards of the user-level page share.
//
// makePathLine: a path as the page shows it: the text as it stands (data, never translated) in AppFont::code
// and the secondary colour, selectable, wrapped over as many lines as it needs and never cut.
//
// makeNote: an empty secondary note that wraps (AppFont::secondary, the secondary colour).
// makeColumn: a vertical layout on `widget` without margins, `spacing` apart.
// clearChildren: deletes the widgets directly inside `holder` (the rows a card rebuilds).

#include <QString>

class QVBoxLayout;
class QWidget;

namespace lumarc {

class TokenLabel;

TokenLabel* makePathLine(const QString& path, QWidget* parent);
TokenLabel* makeNote(QWidget* parent);
QVBoxLayout* makeColumn(QWidget* widget, int spacing);
void clearChildren(QWidget* holder);

}  // namespace lumarc
