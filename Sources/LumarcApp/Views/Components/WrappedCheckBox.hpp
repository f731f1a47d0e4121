#pragma once

// A check box whose sentence wraps: a QCheckBox never wraps its own text, so a long consent sentence (and its
// longer English form) would force its card wider than the column. The box is unlabelled, carries the
// sentence as its accessible name and stands at the top of a wrapping label beside it.

#include <QString>

class QCheckBox;
class QFont;
class QVBoxLayout;
class QWidget;

namespace lumarc {

class TokenLabel;

struct WrappedCheckBox {
  QCheckBox* box;
  TokenLabel* sentence;
};

// Adds the box and its sentence as one row at the end of `stack`, both children of `parent`.
WrappedCheckBox addWrappedCheckBox(QVBoxLayout& stack, const QString& sentence, const QFont& font,
                                   QWidget* parent);

}  // namespace lumarc
