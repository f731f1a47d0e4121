/*
 * Folds the text and the needle in the same way, then does a plain substring search; "É"
 * decomposes to "E" and a mark, loses the mark and becomes "e".
 */
#include "LumarcApp/Model/Text/SearchFolding.hpp"

namespace lumarc {

QString searchFolded(const QString& text) {
  const QString decomposed = text.normalized(QString::NormalizationForm_D);
  QString stripped;
  stripped.reserve(decomposed.size());
  for (qsizetype index = 0; index < decomposed.size();) {
    // The category belongs to the whole code point, so a surrogate pair is combined before the
    // test and then kept or dropped as two units.
    const char32_t scalar = decomposed.at(index).isHighSurrogate() && index + 1 < decomposed.size()
                                ? QChar::surrogateToUcs4(decomposed.at(index), decomposed.at(index + 1))
                                : decomposed.at(index).unicode();
    const qsizetype width = scalar > 0xFFFF ? 2 : 1;
    if (QChar::category(scalar) != QChar::Mark_NonSpacing) stripped.append(decomposed.mid(index, width));
    index += width;
  }
  return stripped.toCaseFolded();
}

bool searchContains(const QString& text, const QString& needle) {
  if (needle.isEmpty()) return true;
  // A needle made only of non-spacing marks folds to nothing and so matches every text.
  return searchFolded(text).contains(searchFolded(needle));
}

}  // namespace lumarc
