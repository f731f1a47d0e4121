/*
 * Sorts a palette into dark or light by its active window colour: a lightness of 127 is dark, 128
 * is light.
 */
#include "LumarcApp/Views/DesignSystem/ColorScheme.hpp"

namespace lumarc {

ColorScheme colorSchemeOf(const QPalette& palette) {
  constexpr int kMiddleLightness = 128;
  return palette.color(QPalette::Active, QPalette::Window).lightness() < kMiddleLightness ? ColorScheme::dark
                                                                                           : ColorScheme::light;
}

}  // namespace lumarc
