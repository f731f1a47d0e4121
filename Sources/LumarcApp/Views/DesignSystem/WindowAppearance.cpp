#include "LumarcApp/Views/DesignSystem/WindowAppearance.hpp"

#include <QEvent>
#include <QStyle>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/AppStyle.hpp"
#include "LumarcApp/Views/DesignSystem/MainThread.hpp"

namespace lumarc {

namespace {

struct RoleColor {
  QPalette::ColorRole role;
  AdaptiveColor color;
};

// Qt's own widgets (fields, buttons, menus, scroll bars) draw from these roles; the design system's widgets
// draw from the tokens directly and only read the window colour to learn the appearance.
constexpr RoleColor kActiveRoles[] = {
    {QPalette::Window, SystemColor::windowBackground},
    {QPalette::WindowText, AppColor::ink},
    {QPalette::Base, AppColor::surface},
    {QPalette::AlternateBase, {0xF7F3EE, 0x302D2A}},
    {QPalette::Text, AppColor::ink},
    {QPalette::PlaceholderText, SystemColor::secondary},
    {QPalette::Button, {0xF1ECE5, 0x34312D}},
    {QPalette::ButtonText, AppColor::ink},
    {QPalette::BrightText, {0xFFFFFF, 0xFFFFFF}},
    {QPalette::Highlight, AppColor::selection},
    {QPalette::HighlightedText, AppColor::onSelection},
    {QPalette::Link, AppColor::accentText},
    {QPalette::LinkVisited, AppColor::accentText},
    {QPalette::ToolTipBase, AppColor::surface},
    {QPalette::ToolTipText, AppColor::ink},
    {QPalette::Light, {0xFFFFFF, 0x4A4540}},
    {QPalette::Midlight, {0xF7F3EE, 0x3C3834}},
    {QPalette::Mid, AppColor::border},
    {QPalette::Dark, {0xBFB7AD, 0x151412}},
    {QPalette::Shadow, {0x8C847B, 0x0B0A09}},
};

// 3:1 at least against the button colour (and every lighter ground): a disabled control still says what it
// would do, while it reads apart from the ink of an enabled one.
constexpr AdaptiveColor kDisabledText{0x82796F, 0x8A8178};

}  // namespace

QPalette appPalette(ColorScheme scheme) {
  QPalette palette;
  for (const RoleColor& entry : kActiveRoles) palette.setColor(entry.role, entry.color.resolved(scheme));
  const QColor disabled = kDisabledText.resolved(scheme);
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, disabled);
  }
  return palette;
}

void applyAppearance(QApplication& application, ColorScheme scheme) {
  assertMainThread();
  // The application owns the style it is given.
  if (dynamic_cast<AppStyle*>(application.style()) == nullptr) application.setStyle(new AppStyle);
  if (QApplication::font() != AppFont::applicationFont()) QApplication::setFont(AppFont::applicationFont());
  const QPalette palette = appPalette(scheme);
  if (QApplication::palette() != palette) QApplication::setPalette(palette);
  // Qt posts the changes to the widgets; deliver them now, so that every widget has its new font and palette
  // (and has asked to be repainted) when this returns.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationFontChange);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
}

}  // namespace lumarc
