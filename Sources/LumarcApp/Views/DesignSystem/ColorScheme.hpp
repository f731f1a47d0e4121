#pragma once

// The two appearances the window is drawn in. The user's choice "system" is resolved to one of them before
// it reaches the views; the views never see it.
//
// A widget tells which one it is drawn in from its palette: the application's two palettes (WindowAppearance)
// differ in the lightness of their window colour, so a palette whose window colour is dark means dark and
// anything else, a foreign palette included, means light.

#include <QPalette>

// The enumeration itself belongs to the preferences, which resolve the user's choice to it.
#include "LumarcApp/Model/Preferences/AppAppearance.hpp"

namespace lumarc {

ColorScheme colorSchemeOf(const QPalette& palette);

}  // namespace lumarc
