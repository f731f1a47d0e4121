#pragma once

// The window's text styles. Sizes are pixels, so a text takes the same room on every machine.
//
//   body 15   secondary 14   metadata 13   heading 17 semibold   title 22 semibold   pageTitle 30 semibold
//   code 13, monospaced
//
// The family follows the language the window draws in. Chinese is drawn in Noto Sans CJK SC. English is
// drawn in a Latin family first (Noto Sans, else DejaVu Sans), the CJK family behind it for any Chinese
// character: the CJK family's own punctuation (“ ” ‘ ’) is full-width and opens wide gaps in an English
// sentence. The styles carry size and weight only and take their family from the application's font
// (applicationFont, set by applyAppearance and again by announceLanguageChange), so every widget changes
// family with a live language switch; code keeps its monospaced family in both languages.
//
// AppFont::system gives a style at another size and weight, for the few fixed sizes a view names itself
// (symbols, the sidebar's rows). A caller that needs a heavier variant derives it from a style
// (AppFont::semibold).

#include <QFont>
#include <QString>
#include <QStringList>

#include "LumarcApp/Model/Text/AppLanguage.hpp"

namespace lumarc::AppFont {

inline const QString family = QStringLiteral("Noto Sans CJK SC");
inline const QString codeFamily = QStringLiteral("Noto Sans Mono CJK SC");

// The families, in order of preference, that texts in `language` are drawn in.
QStringList families(AppLanguage language);
// The body style in the families of the language chosen now: the font the application hands every widget.
QFont applicationFont();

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
