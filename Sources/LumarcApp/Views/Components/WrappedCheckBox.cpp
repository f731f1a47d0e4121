/*
 * Builds a row from a bare check box and a separate wrapping label, and returns both so the caller
 * can reach either.
 */
#include "LumarcApp/Views/Components/WrappedCheckBox.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

WrappedCheckBox addWrappedCheckBox(QVBoxLayout& stack, const QString& sentence, const QFont& font,
                                   QWidget* parent) {
  auto* box = new QCheckBox(parent);
  box->setAccessibleName(sentence);
  auto* label = new TokenLabel(sentence, font, AppColor::ink, parent);
  label->setWordWrap(true);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addWidget(box, 0, Qt::AlignTop);
  row->addWidget(label, 1);
  // The row is created without a parent; the stack takes ownership of it here.
  stack.addLayout(row);
  return {box, label};
}

}  // namespace lumarc
