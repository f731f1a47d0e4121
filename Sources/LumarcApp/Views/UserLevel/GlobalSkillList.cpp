#include "LumarcApp/Views/UserLevel/GlobalSkillList.hpp"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>

#include "LumarcApp/Views/Components/PageParts.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

GlobalSkillList::GlobalSkillList(MakeRow makeRow, ShowState showState, QWidget* parent)
    : QScrollArea(parent),
      makeRow_(std::move(makeRow)),
      showState_(std::move(showState)),
      content_(new QWidget) {
  setObjectName(u"global.skills"_s);
  plainScrolling(*this);
  // The rows are placed by hand, at their slots: the content has no layout, only the height of every slot.
  content_->setFixedHeight(0);
  setWidget(content_);
  viewport()->setAutoFillBackground(false);
  content_->setAutoFillBackground(false);
  content_->installEventFilter(this);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &GlobalSkillList::placeRows);
}

int GlobalSkillList::listHeight(std::size_t matches, int limit) {
  return static_cast<int>(std::min<std::size_t>(matches * kRowHeight, static_cast<std::size_t>(limit)));
}

void GlobalSkillList::setHeightLimit(int room) {
  const int limit = std::max(room, static_cast<int>(kListHeightLimit));
  if (limit == limit_) return;
  limit_ = limit;
  setFixedHeight(listHeight(skills_.size(), limit_));
  placeRows();
}

void GlobalSkillList::setSkills(std::vector<SkillEntry> skills) {
  if (skills == skills_) {
    for (const auto& [index, row] : rows_) showState_(*row, skills_[index]);
    return;
  }
  skills_ = std::move(skills);
  dropRows();
  setFixedHeight(listHeight(skills_.size(), limit_));
  content_->setFixedHeight(static_cast<int>(skills_.size()) * kRowHeight);
  placeRows();
}

void GlobalSkillList::remake() {
  dropRows();
  placeRows();
}

// The content follows the viewport's width (a scroll bar coming or going included): the rows follow it.
bool GlobalSkillList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::Resize) placeRows();
  return QScrollArea::eventFilter(watched, event);
}

void GlobalSkillList::dropRows() {
  for (const auto& [index, row] : rows_) discardWidget(*row);
  rows_.clear();
}

// Makes the rows from the slot above the viewport to the slot below it, drops the others, and fits every
// made row to the content's width.
void GlobalSkillList::placeRows() {
  if (skills_.empty()) return;
  const int top = verticalScrollBar()->value();
  const int bottom = top + std::max(viewport()->height(), height());
  const std::size_t last = skills_.size() - 1;
  const std::size_t first = static_cast<std::size_t>(std::max(0, top / kRowHeight - 1));
  const std::size_t end = std::min(last, static_cast<std::size_t>(bottom / kRowHeight + 1));
  for (auto row = rows_.begin(); row != rows_.end();) {
    if (row->first >= first && row->first <= end) {
      ++row;
      continue;
    }
    discardWidget(*row->second);
    row = rows_.erase(row);
  }
  const int width = content_->width();
  for (std::size_t index = first; index <= end; ++index) {
    QWidget*& row = rows_[index];
    if (row == nullptr) {
      row = makeRow_(skills_[index], content_);
      showState_(*row, skills_[index]);
      row->show();
    }
    row->setGeometry(0, static_cast<int>(index) * kRowHeight, width, kRowHeight - kRowSpacing);
  }
}

}  // namespace lumarc
