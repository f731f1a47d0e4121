#include "LumarcApp/Views/UserLevel/GlobalPageParts.hpp"

#include <QSizePolicy>
#include <QVBoxLayout>

#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

TokenLabel* makePathLine(const QString& path, QWidget* parent) {
  auto* line = new TokenLabel(path, AppFont::code(), SystemColor::secondary, parent);
  line->setWordWrap(true);
  line->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // As tall as its lines at the width it gets: a wrapping label's hint is nearly square, and a card that
  // took the hint would leave gaps above and below a path on one line.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  line->setSizePolicy(policy);
  return line;
}

TokenLabel* makeNote(QWidget* parent) {
  auto* label = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, parent);
  label->setWordWrap(true);
  return label;
}

QVBoxLayout* makeColumn(QWidget* widget, int spacing) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

void clearChildren(QWidget* holder) {
  for (QWidget* child : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
}

}  // namespace lumarc
