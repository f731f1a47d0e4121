#pragma once

// The two appearances the window is drawn in. The user's choice "system" is resolved to one of them before
// it reaches the views; the views never see it.
//
// A widget tells which one it is drawn in from its palette: the application's two palettes (WindowAppearance)
// differ in the lightness of their window colour, so a palette whose window colour is dark means dark and
// anything else, a foreign palette included, means light.

#include <QPalette>

namespace lumarc {

enum class ColorScheme { light, dark };

ColorScheme colorSchemeOf(const QPalette& palette);

}  // namespace lumarc
