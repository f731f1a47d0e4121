#include "LumarcApp/Views/Plans/WholeItemScrollArea.hpp"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <QWheelEvent>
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

// Every line of text of the labels in `content`: a label of many lines (the whole text a plan writes) is as
// many spans as it has lines, so that a view may end between two of them.
std::vector<Span> lineSpans(QWidget& content) {
  std::vector<Span> spans;
  for (const QLabel* label : content.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&content) || label->text().isEmpty()) continue;
    const QRect text = label->contentsRect();
    const int top = label->mapTo(&content, text.topLeft()).y();
    const int line = std::max(1, label->fontMetrics().height());
    const int lines = std::max(1, text.height() / line);
    for (int index = 0; index < lines; ++index) {
      spans.push_back({top + index * line, index + 1 < lines ? top + (index + 1) * line : top + text.height()});
    }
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

bool WholeItemScrollArea::event(QEvent* event) {
  // The strip drawn in under the last whole item is the area's own, not its view's, and QAbstractScrollArea
  // hands a turn of the wheel over it on to the sheet, which does not scroll: over the list, it scrolls the list.
  if (event->type() == QEvent::Wheel) {
    wheelEvent(static_cast<QWheelEvent*>(event));
    return true;
  }
  return QScrollArea::event(event);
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
