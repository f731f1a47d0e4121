/*
 * Picks the light or dark half of a colour pair, and maps badge tones to such pairs.
 */
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"

namespace lumarc {

QColor AdaptiveColor::resolved(ColorScheme scheme) const {
  // fromRgb ignores the alpha bits, so values written as 0xRRGGBB come out opaque.
  return QColor::fromRgb(scheme == ColorScheme::dark ? dark : light);
}

AdaptiveColor toneColor(BadgeTone tone) {
  switch (tone) {
    case BadgeTone::neutral:
      return SystemColor::secondary;
    case BadgeTone::positive:
      return AppColor::positive;
    case BadgeTone::warning:
      return SystemColor::orange;
    case BadgeTone::danger:
      return SystemColor::red;
    case BadgeTone::accent:
      return AppColor::accentText;
  }
  // Reached only by a value that is none of the enumerators above.
  return SystemColor::secondary;
}

}  // namespace lumarc
