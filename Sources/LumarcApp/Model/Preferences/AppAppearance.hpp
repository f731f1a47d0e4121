#pragma once

// The look the user chose for the window: follow the system, light or dark. The stored and identifying form
// is the raw value ("system", "light", "dark"); raw values match exactly (case-sensitive).
//
// The model is QtCore only and cannot ask the platform theme which scheme it shows, so the window reads that
// itself and asks resolvedColorScheme for the scheme to draw in.

#include <array>
#include <optional>
#include <string_view>

namespace lumarc {

enum class AppAppearance { system, light, dark };

inline constexpr std::array<AppAppearance, 3> kAllAppAppearances = {
    AppAppearance::system, AppAppearance::light, AppAppearance::dark};

std::string_view toString(AppAppearance appearance) noexcept;
std::optional<AppAppearance> parseAppAppearance(std::string_view rawValue);

enum class ColorScheme { light, dark };

// `light` and `dark` as chosen. `system` follows the platform's scheme when the window could read one, and is
// light when it could not.
ColorScheme resolvedColorScheme(AppAppearance choice, std::optional<ColorScheme> platformScheme);

}  // namespace lumarc
