/*
 * Converts the appearance choice to and from its stored text and settles it into the light or dark
 * scheme to draw in.
 */
#include "LumarcApp/Model/Preferences/AppAppearance.hpp"

#include "LumarcCore/Records/RawValueEnum.hpp"

namespace lumarc {

std::string_view toString(AppAppearance appearance) noexcept {
  switch (appearance) {
    case AppAppearance::system:
      return "system";
    case AppAppearance::light:
      return "light";
    case AppAppearance::dark:
      return "dark";
  }
  // Reached only by a value outside the enumerators, which gives empty text.
  return {};
}

std::optional<AppAppearance> parseAppAppearance(std::string_view rawValue) {
  return rawvalue::find<AppAppearance>(kAllAppAppearances, rawValue);
}

ColorScheme resolvedColorScheme(AppAppearance choice, std::optional<ColorScheme> platformScheme) {
  switch (choice) {
    case AppAppearance::light:
      return ColorScheme::light;
    case AppAppearance::dark:
      return ColorScheme::dark;
    case AppAppearance::system:
      break;
  }
  // Only `system` gets here, so an explicit choice never depends on platformScheme.
  return platformScheme.value_or(ColorScheme::light);
}

}  // namespace lumarc
