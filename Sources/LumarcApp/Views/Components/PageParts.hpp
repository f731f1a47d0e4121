#pragma once

// Small parts the pages and sheets build from again and again:
//   wrappedLabel     a TokenLabel that wraps its (plain) text over as many lines as it needs
//   busyIndicator    a small bar that moves while the model works
//   stackedColumn    a top-to-bottom layout of `widget` without margins, its items `spacing` apart
//   plainScrolling   makes a scroll area frameless, its content as wide as the area, never scrolled sideways,
//                    its vertical bar shown only while the content is taller than the area
//   discardWidget    takes a widget that is being replaced out at once (a search for a named part no longer
//                    finds it) and deletes it later (the rebuild may have been started by a button inside it)
//   discardWidgets   the same for every widget of a layout, which is left empty

#include <QString>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"

class QFont;
class QLayout;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace lumarc {

class TokenLabel;

TokenLabel* wrappedLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent);
QProgressBar* busyIndicator(QWidget* parent);
QVBoxLayout* stackedColumn(QWidget* widget, int spacing);
void plainScrolling(QScrollArea& area);
void discardWidget(QWidget& widget);
void discardWidgets(QLayout& layout);

}  // namespace lumarc
