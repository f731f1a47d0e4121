#pragma once

// The window half of the appearance preference. The window resolves the user's choice (system, light or
// dark) to a ColorScheme and calls applyAppearance with it, at start and after every change of the choice
// or of the platform's scheme.
//
// applyAppearance puts the window's look on the whole application: the style (AppStyle: Fusion with the
// design system's check boxes, chosen tabs and pressed segments), the font
// (AppFont::applicationFont: the body size in the families of the chosen language) and the palette built
// from the design tokens for that appearance. Qt then sends every widget a palette change, before this
// returns: the design system's widgets resolve their colours against the new palette and repaint, so nothing
// is rebuilt or reopened. Calling it again with the same appearance changes nothing.
//
// Main thread only.

#include <QApplication>
#include <QPalette>

#include "LumarcApp/Views/DesignSystem/ColorScheme.hpp"

namespace lumarc {

QPalette appPalette(ColorScheme scheme);

void applyAppearance(QApplication& application, ColorScheme scheme);

}  // namespace lumarc
