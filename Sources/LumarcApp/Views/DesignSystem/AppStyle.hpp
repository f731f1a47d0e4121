#pragma once

// The window's style: Fusion, with the few controls whose Fusion look fades into the dark palette drawn from
// the design tokens instead, so that every control edge keeps 3:1 against its background in both appearances.
//
//   check box        unticked: a surface square with a SystemColor::secondary edge; ticked or partly
//                    ticked: an AppColor::accent square with an AppColor::onSelection mark
//   chosen tab       Fusion's tab with an AppColor::accent bar along its edge towards the page
//   checked button   a pressed segment (a checkable push button that is on) drawn flat, outlined in
//                    AppColor::accent, filled with AppColor::accentSoft (or with the fill the segment was given)
//   scroll bar       a rounded thumb in SystemColor::secondary on no groove of its own
//   push button      flat in the colour its palette gives it (Fusion's gradient lightens a dark button until
//                    red or ink text on it falls below 4.5:1), edged in SystemColor::fieldEdge, AppColor::accent
//                    while it has the focus
//   framed field     a line edit with a frame keeps fieldPadding around its text; a framed line edit's and a
//                    text editor's edge is SystemColor::fieldEdge, AppColor::accent while it has the focus
//                    (Fusion darkens the window colour for it, which all but vanishes in the dark appearance)
//
// Colours are resolved from the palette a control is drawn with, so a change of appearance needs no rebuild.

#include <QProxyStyle>

namespace lumarc {

class AppStyle : public QProxyStyle {
 public:
  // Room between a field's edge and its text, across and down (the search field's padding too).
  static constexpr int fieldHorizontalPadding = 6;
  static constexpr int fieldVerticalPadding = 4;

  AppStyle();

  using QProxyStyle::polish;
  void polish(QWidget* widget) override;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
};

}  // namespace lumarc
