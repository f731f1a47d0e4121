/*
 * Wraps layout items into lines, with one routine, arrange, for both measuring and placing.
 * heightForWidth runs it without applying and setGeometry runs it to move the items, so the height
 * promised for a width and the lines placed at it come from the same breaks. Empty items take
 * neither room nor gap.
 */
#include "LumarcApp/Views/Components/FlowLayout.hpp"

#include <QWidget>
#include <algorithm>

namespace lumarc {

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() = default;

void FlowLayout::addItem(QLayoutItem* item) {
  items_.emplace_back(item);
}

int FlowLayout::count() const {
  return static_cast<int>(items_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)].get() : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  // Ownership goes to the caller: released first, the item survives the erasing of its slot.
  QLayoutItem* taken = items_[static_cast<std::size_t>(index)].release();
  items_.erase(items_.begin() + index);
  invalidate();
  return taken;
}

int FlowLayout::heightForWidth(int width) const {
  return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const {
  // Everything on one line.
  int width = 0;
  int height = 0;
  for (const auto& item : items_) {
    if (item->isEmpty()) continue;
    width += (width > 0 ? gap_ : 0) + item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
  }
  return {width, height};
}

QSize FlowLayout::minimumSize() const {
  // The widest item's least width: any narrower and it could not be shown at all.
  int width = 0;
  for (const auto& item : items_) {
    if (!item->isEmpty()) width = std::max(width, item->minimumSize().width());
  }
  return {width, heightForWidth(std::max(width, 1))};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

// With width 100, gap 8 and items 40, 50 and 30 wide, each 20 high, the first two take 40 + 8 + 50
// = 98; the third would need 136, so it starts a second line. From a top of 0 the lines move it to
// 28 and then 56, and the height returned is 56 - 8 = 48.
int FlowLayout::arrange(const QRect& rect, bool apply) const {
  struct Placed {
    QLayoutItem* item;
    QSize size;
  };
  std::vector<Placed> line;
  int top = rect.top();
  int lineWidth = 0;
  int lineHeight = 0;
  const auto closeLine = [&] {
    if (line.empty()) return;
    int left = rect.left();
    for (const Placed& placed : line) {
      if (apply) {
        placed.item->setGeometry(
            QRect(QPoint(left, top + (lineHeight - placed.size.height()) / 2), placed.size));
      }
      left += placed.size.width() + gap_;
    }
    top += lineHeight + gap_;
    line.clear();
    lineWidth = 0;
    lineHeight = 0;
  };
  for (const auto& item : items_) {
    if (item->isEmpty()) continue;
    QSize size = item->sizeHint();
    size.setWidth(std::min(size.width(), rect.width()));
    if (!line.empty() && lineWidth + gap_ + size.width() > rect.width()) closeLine();
    lineWidth += (line.empty() ? 0 : gap_) + size.width();
    lineHeight = std::max(lineHeight, size.height());
    line.push_back({item.get(), size});
  }
  closeLine();
  // closeLine adds a gap after the last line too, taken off here; without items that would give a
  // negative height, hence the floor of 0.
  return std::max(0, top - gap_ - rect.top());
}

}  // namespace lumarc
