#include "LumarcApp/Views/Components/RebuiltContent.hpp"

#include <memory>

namespace lumarc {

void discardRebuilt(QWidget& widget) {
  widget.hide();
  widget.setParent(nullptr);
  widget.deleteLater();
}

void discardItems(QLayout& layout) {
  while (QLayoutItem* item = layout.takeAt(0)) {
    const std::unique_ptr<QLayoutItem> owned(item);
    if (QWidget* widget = item->widget()) discardRebuilt(*widget);
  }
}

}  // namespace lumarc
