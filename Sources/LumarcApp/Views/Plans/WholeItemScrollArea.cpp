#include "LumarcApp/Views/Plans/WholeItemScrollArea.hpp"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <algorithm>
#include <vector>

namespace lumarc {

namespace {

struct Span {
  int top;
  int bottom;  // one past the last row
};

// The widgets of `layout` and of the layouts nested in it, as spans of `content`.
void itemSpans(const QLayout& layout, std::vector<Span>& spans) {
  for (int index = 0; index < layout.count(); ++index) {
    QLayoutItem* item = layout.itemAt(index);
    if (QWidget* widget = item->widget()) {
      if (!widget->isVisibleTo(widget->parentWidget())) continue;
      spans.push_back({widget->geometry().top(), widget->geometry().bottom() + 1});
    } else if (const QLayout* nested = item->layout()) {
      itemSpans(*nested, spans);
    }
  }
}

std::vector<Span> lineSpans(QWidget& content) {
  std::vector<Span> spans;
  for (const QLabel* label : content.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&content) || label->text().isEmpty()) continue;
    const QPoint top = label->mapTo(&content, QPoint(0, 0));
    spans.push_back({top.y(), top.y() + label->height()});
  }
  return spans;
}

// The lowest end of a span in (`top`, `bottom`] that no span runs across; -1 when there is none.
int lowestWholeEnd(const std::vector<Span>& spans, int top, int bottom) {
  int best = -1;
  for (const Span& span : spans) {
    if (span.bottom <= top || span.bottom > bottom || span.bottom <= best) continue;
    const bool crossed = std::any_of(spans.begin(), spans.end(), [&](const Span& other) {
      return other.top < span.bottom && other.bottom > span.bottom;
    });
    if (!crossed) best = span.bottom;
  }
  return best;
}

}  // namespace

WholeItemScrollArea::WholeItemScrollArea(QWidget* parent) : QScrollArea(parent) {}

void WholeItemScrollArea::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  updateCut();
}

void WholeItemScrollArea::scrollContentsBy(int dx, int dy) {
  QScrollArea::scrollContentsBy(dx, dy);
  updateCut();
}

bool WholeItemScrollArea::eventFilter(QObject* watched, QEvent* event) {
  const bool handled = QScrollArea::eventFilter(watched, event);
  if (watched == widget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
    updateCut();
  }
  return handled;
}

void WholeItemScrollArea::updateCut() {
  QWidget* content = widget();
  if (content == nullptr || content->layout() == nullptr || cutting_) return;
  if (watched_ != content) {
    content->installEventFilter(this);
    watched_ = content;
  }
  cutting_ = true;
  // The view's whole height, as if nothing were drawn in.
  const int full = viewport()->height() + cut_;
  const int top = verticalScrollBar()->value();
  const int bottom = top + full;
  std::vector<Span> items;
  itemSpans(*content->layout(), items);
  int end = -1;
  const bool endsInView = std::all_of(items.begin(), items.end(), [&](const Span& span) { return span.bottom <= bottom; });
  if (!endsInView && full > 0) {
    end = lowestWholeEnd(items, top, bottom);
    // A card taller than half the view, left out whole, would leave the view half empty: the view ends on the
    // last whole line of it instead.
    const bool tallItemCut = std::any_of(items.begin(), items.end(), [&](const Span& span) {
      return span.top < bottom && span.bottom > bottom && span.bottom - span.top > full / 2;
    });
    if (tallItemCut) end = std::max(end, lowestWholeEnd(lineSpans(*content), top, bottom));
  }
  const int cut = end > top ? bottom - end : 0;
  if (cut != cut_) {
    cut_ = cut;
    setViewportMargins(0, 0, 0, cut_);
  }
  cutting_ = false;
}

}  // namespace lumarc
