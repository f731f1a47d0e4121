#include "LumarcApp/Views/Components/ButtonSideRoom.hpp"

#include <QPushButton>
#include <QStyle>
#include <algorithm>

namespace lumarc {

void giveSideRoom(QPushButton& button) {
  // Unset first: the style's width is measured from the text alone.
  button.setMinimumWidth(0);
  const QString shown = QString(button.text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
  int content = button.fontMetrics().horizontalAdvance(shown);
  // A symbol stands before the text, as far from it as the style puts it.
  constexpr int kSymbolGap = 4;
  if (!button.icon().isNull()) content += button.iconSize().width() + kSymbolGap;
  const int edge = button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
  button.setMinimumWidth(std::max(button.sizeHint().width(), content + 2 * (kButtonSideRoom + edge)));
}

}  // namespace lumarc
