#pragma once

// The window's text styles. Sizes are pixels and the family is fixed (Noto Sans CJK SC, and its monospaced
// companion for code), so a text takes the same room on every machine and Chinese never falls back to
// another font. A caller that needs a heavier variant derives it from a style (AppFont::semibold).
//
//   body 15   secondary 14   metadata 13   heading 17 semibold   title 22 semibold   pageTitle 30 semibold
//   code 13, monospaced
//
// AppFont::system gives the family at another size and weight, for the few fixed sizes a view names itself
// (symbols, the sidebar's rows).

#include <QFont>
#include <QString>

namespace lumarc::AppFont {

inline const QString family = QStringLiteral("Noto Sans CJK SC");
inline const QString codeFamily = QStringLiteral("Noto Sans Mono CJK SC");

QFont system(int pixelSize, QFont::Weight weight = QFont::Normal);

QFont body();
QFont secondary();
QFont metadata();
QFont heading();
QFont title();
QFont pageTitle();
QFont code();

QFont semibold(QFont font);

}  // namespace lumarc::AppFont
