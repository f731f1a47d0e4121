#pragma once

// How a name (a project's, a server's) is laid out in a given width, wherever it is shown, as a label or
// drawn in a list's row: whole wherever it fits, broken only at spaces, never at a hyphen or inside a word,
// so "customer-portal-web" is never read as "customer-" over "portal-web". A word wider than the width is cut
// in the middle, keeping its start and its end; whoever shows the lines then offers the whole name as a
// tooltip.

#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace lumarc {

// The lines `name` takes in `width` pixels of `metrics`' font.
QStringList nameLines(const QFontMetrics& metrics, const QString& name, int width);

// Whether `lines` (from nameLines) show `name` whole, that is, no word of it cut.
bool showsNameWhole(const QStringList& lines, const QString& name);

// The width of the name's widest word: offered that, nothing of it is cut.
int widestNameWord(const QFontMetrics& metrics, const QString& name);

}  // namespace lumarc
