#pragma once

// The containment test of the window's text searches: letter case and accents play no part ("É" finds "e",
// "straße" finds "STRASSE"), the same for every language. Pure; never fails.

#include <QString>

namespace lumarc {

// The text with accents (non-spacing marks after canonical decomposition) removed and full case folding applied.
QString searchFolded(const QString& text);
// True when the folded `text` contains the folded `needle`; an empty needle is contained everywhere.
bool searchContains(const QString& text, const QString& needle);

}  // namespace lumarc
