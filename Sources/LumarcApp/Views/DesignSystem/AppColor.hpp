#pragma once

// The window's colours. AppColor holds the nine named colours of the design system; SystemColor the few
// standard colours the pages use besides them (secondary text, orange, red, the window background). Each is
// a pair of opaque sRGB values, one per appearance, resolved when it is drawn, so the window follows a change
// of appearance without being rebuilt.
//
//   AppColor::surface.resolved(ColorScheme::dark)   the dark value as a QColor
//   AppColor::surface.in(widget.palette())          the value for the appearance the widget is drawn in
//
// AppColor::accent is the accent of the window (tint, focused field, selected and emphasised borders); it is
// the same pair as AppColor::selection. AppColor::selection and AppColor::accentText share their light value
// but not their dark one: they are two colours.
//
// All values are constants: nothing here is made at run time or changes.

#include <QColor>
#include <QPalette>
#include <QRgb>

#include "LumarcApp/Model/Text/BadgeTone.hpp"
#include "LumarcApp/Views/DesignSystem/ColorScheme.hpp"

namespace lumarc {

struct AdaptiveColor {
  QRgb light;  // 0xRRGGBB
  QRgb dark;

  QColor resolved(ColorScheme scheme) const;
  QColor in(const QPalette& palette) const { return resolved(colorSchemeOf(palette)); }

  bool operator==(const AdaptiveColor&) const = default;
};

namespace AppColor {

inline constexpr AdaptiveColor accent{0xA6472D, 0xDC896B};
inline constexpr AdaptiveColor accentText{0xA6472D, 0xE6A48B};
inline constexpr AdaptiveColor accentSoft{0xF7EAE3, 0x3C2C26};
inline constexpr AdaptiveColor ink{0x302B26, 0xF1E9DF};
inline constexpr AdaptiveColor surface{0xFFFDFA, 0x2B2927};
inline constexpr AdaptiveColor border{0xE3DDD5, 0x47413C};
inline constexpr AdaptiveColor positive{0x2D7050, 0x88C5A0};
inline constexpr AdaptiveColor selection{0xA6472D, 0xDC896B};
inline constexpr AdaptiveColor onSelection{0xFFFFFF, 0x302B26};

}  // namespace AppColor

namespace SystemColor {

// The standard colours are drawn as text (details, warnings, errors, badge words) on the window, on cards
// and on selected rows: each is dark or light enough to keep 4.5:1 there in its appearance.
// Texts of the second rank: details, subtitles, keys of labelled values.
inline constexpr AdaptiveColor secondary{0x675F57, 0xB3AAA0};
inline constexpr AdaptiveColor orange{0x8F4F00, 0xFF9F0A};
inline constexpr AdaptiveColor red{0xB8231A, 0xFF8078};
inline constexpr AdaptiveColor windowBackground{0xF4F0EA, 0x1F1D1B};
// The edge of a field the user types into and of a plain button: 3:1 at least against the field's own fill
// and against what the control stands on (a card, the window, a selected row, a button's face, a question's
// orange-tinted panel), in both appearances. A plain button's face is too close to the card's colour to
// stand out by itself, so its edge has to.
inline constexpr AdaptiveColor fieldEdge{0x7E766D, 0x948B82};

}  // namespace SystemColor

// The colour of a status badge's text; its background is the same colour at 10 % opacity.
AdaptiveColor toneColor(BadgeTone tone);

}  // namespace lumarc
