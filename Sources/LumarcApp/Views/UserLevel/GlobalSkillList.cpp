#include "LumarcApp/Views/UserLevel/GlobalSkillList.hpp"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "LumarcApp/Views/Components/PageParts.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

GlobalSkillList::GlobalSkillList(MakeRow makeRow, ShowState showState, QWidget* parent)
    : QWidget(parent), makeRow_(std::move(makeRow)), showState_(std::move(showState)) {
  setObjectName(u"global.skills"_s);
  // The rows are placed by hand, at their slots: the list has no layout, only the height of every slot.
  setFixedHeight(0);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int GlobalSkillList::listHeight(std::size_t matches) {
  return static_cast<int>(matches) * kRowHeight;
}

void GlobalSkillList::setSkills(std::vector<SkillEntry> skills) {
  if (skills == skills_) {
    for (const auto& [index, row] : rows_) showState_(*row, skills_[index]);
    return;
  }
  skills_ = std::move(skills);
  dropRows();
  setFixedHeight(listHeight(skills_.size()));
  placeRows();
}

void GlobalSkillList::remake() {
  dropRows();
  placeRows();
}

// The list is placed in its page once it has parents up to one; its width and its place in the page decide
// which rows are in view.
bool GlobalSkillList::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
      followThePage();
      placeRows();
      break;
    case QEvent::Resize:
    case QEvent::Move:
      placeRows();
      break;
    default:
      break;
  }
  return handled;
}

bool GlobalSkillList::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
      placeRows();
      break;
    // A widget between the list and the page went elsewhere: the chain is another one now.
    case QEvent::ParentChange:
      followThePage();
      placeRows();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void GlobalSkillList::followThePage() {
  for (const QPointer<QWidget>& widget : watched_) {
    if (widget) widget->removeEventFilter(this);
  }
  watched_.clear();
  if (page_) disconnect(page_->verticalScrollBar(), nullptr, this, nullptr);
  page_ = nullptr;
  for (QWidget* above = parentWidget(); above != nullptr; above = above->parentWidget()) {
    above->installEventFilter(this);
    watched_.emplace_back(above);
    auto* page = qobject_cast<QScrollArea*>(above->parentWidget());
    if (page != nullptr && page->viewport() == above) {
      page_ = page;
      break;
    }
  }
  // Outside a page nothing scrolls the list; the widgets above it stay unwatched.
  if (!page_) {
    for (const QPointer<QWidget>& widget : watched_) widget->removeEventFilter(this);
    watched_.clear();
    return;
  }
  connect(page_->verticalScrollBar(), &QScrollBar::valueChanged, this, &GlobalSkillList::placeRows);
}

void GlobalSkillList::dropRows() {
  for (const auto& [index, row] : rows_) discardWidget(*row);
  rows_.clear();
}

// Makes the rows from the slot above the page's view to the slot below it, drops the others, and fits every
// made row to the list's width. Outside a page, the view is as high as the window.
void GlobalSkillList::placeRows() {
  if (skills_.empty()) return;
  int top = 0;
  int bottom = window()->height();
  if (page_ && page_->viewport()->isAncestorOf(this)) {
    const int origin = mapTo(page_->viewport(), QPoint(0, 0)).y();
    top = std::max(0, -origin);
    bottom = std::max(top, page_->viewport()->height() - origin);
  }
  const std::size_t last = skills_.size() - 1;
  const std::size_t first = std::min(last, static_cast<std::size_t>(std::max(0, top / kRowHeight - 1)));
  const std::size_t end = std::min(last, static_cast<std::size_t>(bottom / kRowHeight + 1));
  for (auto row = rows_.begin(); row != rows_.end();) {
    if (row->first >= first && row->first <= end) {
      ++row;
      continue;
    }
    discardWidget(*row->second);
    row = rows_.erase(row);
  }
  for (std::size_t index = first; index <= end; ++index) {
    QWidget*& row = rows_[index];
    if (row == nullptr) {
      row = makeRow_(skills_[index], this);
      showState_(*row, skills_[index]);
      row->show();
    }
    row->setGeometry(0, static_cast<int>(index) * kRowHeight, width(), kRowHeight - kRowSpacing);
  }
}

}  // namespace lumarc
