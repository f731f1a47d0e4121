#pragma once

// The check that keeps every text whole: what a user reads must not be cut, squeezed or hidden under
// another text, in either language, appearance or window size.
//
// textFaults walks the visible widgets of a tree as they are laid out now and describes each fault:
//   - a label, button, tab or status badge narrower or shorter than its text needs (a word-wrapping label
//     wrapped into its width; a button's text and symbol inside the style's contents rectangle). A text cut
//     on purpose is whole only when it shows an ellipsis and its tooltip holds the whole text (OneLineLabel,
//     StatusBadge).
//   - a text widget cut off by an ancestor it cannot be scrolled into (the part of a page outside its
//     scroll area's scrollable direction, a card narrower than its row).
//   - two visible texts whose drawn text rectangles overlap.
//
// expectTextWhole fails the running test with every fault of the tree in its current state.
// expectTextWholeEverywhere shows `widget` at each size of `sizes` (the window sizes by default), in Chinese
// and in English (announced as the window does), light and dark, and fails with every fault of every state;
// it puts light back and leaves the language to the caller's choice.
// expectTextWholeInBothAppearances does the same in the language now chosen only: for a sheet, which is built
// in one language and cannot see a switch while it is open (it is modal), build it in each language and call it.

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace lumarc::testing {

inline const QList<QSize> kWindowSizes{{1080, 700}, {1280, 820}};
// A page's part of those windows: the sidebar keeps 320 of the width and its split handle 1.
inline const QList<QSize> kPageSizes{{759, 700}, {959, 820}};

QStringList textFaults(const QWidget& root);

void expectTextWhole(const QWidget& root, const QString& state);

void expectTextWholeInBothAppearances(QWidget& widget, const QString& name, const QList<QSize>& sizes);

void expectTextWholeEverywhere(QWidget& widget, const QString& name, const QList<QSize>& sizes = kWindowSizes);

}  // namespace lumarc::testing
