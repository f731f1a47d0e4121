#pragma once

// The five tones of the design system's small status badge; the badge gives each its colour and the pages
// pick a tone for each state they show.

#include <array>

namespace lumarc {

enum class BadgeTone { neutral, positive, warning, danger, accent };

inline constexpr std::array<BadgeTone, 5> kAllBadgeTones = {
    BadgeTone::neutral, BadgeTone::positive, BadgeTone::warning, BadgeTone::danger, BadgeTone::accent};

}  // namespace lumarc
