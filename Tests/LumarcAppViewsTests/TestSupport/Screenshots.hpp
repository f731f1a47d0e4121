#pragma once

// Saves what a widget draws, in the light and the dark appearance, as <name>-light.png and <name>-dark.png in
// build/screenshots, so that a person can look at the window without running it. The widget is shown at
// `size` on the offscreen platform: the window's starting size for a window or a page, a component's natural
// size for a component. Returns the paths of the files written. What it pictures must also pass the text check
// (TextWhole.hpp) at that size in both appearances: the running test fails on any text cut or overlapping.

#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace lumarc::testing {

inline constexpr QSize kWindowSize{1280, 820};

QStringList saveScreenshots(QWidget& widget, const QString& name, QSize size = kWindowSize);

}  // namespace lumarc::testing
