#include "LumarcApp/Views/Sidebar/SidebarList.hpp"

#include <QEvent>
#include <QResizeEvent>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/DesignSystem/MainThread.hpp"
#include "LumarcApp/Views/Sidebar/SidebarRowDelegate.hpp"
#include "LumarcApp/Views/Sidebar/SidebarRows.hpp"

namespace lumarc {

namespace {

bool isHeadingRow(int row) {
  return row >= 0 && row < static_cast<int>(sidebarRows().size()) &&
         sidebarRows()[static_cast<std::size_t>(row)].isHeading();
}

}  // namespace

SidebarList::SidebarList(NavigationItem section, int skillCount, QWidget* parent)
    : QListView(parent),
      rows_(new SidebarRowModel(skillCount, this)),
      delegate_(new SidebarRowDelegate(this)),
      section_(section) {
  setObjectName(QStringLiteral("sidebar.list"));
  setItemDelegate(delegate_);
  setModel(rows_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(false);
  // A row's height depends on the width its subtitle wraps in: a new width lays the rows out again.
  setResizeMode(QListView::Adjust);
  setSpacing(0);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The list draws no background of its own: the sidebar's shows through.
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &SidebarList::selectionDidChange);
  retranslate();
  setSection(section);
}

void SidebarList::setSection(NavigationItem section) {
  assertMainThread();
  section_ = section;
  allowsEmptySelection_ = section == NavigationItem::settings;
  if (allowsEmptySelection_) clearSelection();
  if (const std::optional<int> row = sidebarRowOf(section); row && selectedSection() != section) {
    selectionModel()->setCurrentIndex(rows_->index(*row), QItemSelectionModel::ClearAndSelect);
  }
  viewport()->update();
}

void SidebarList::setSkillCount(int count) {
  assertMainThread();
  rows_->setSkillCount(count);
  fitRows();
}

std::optional<NavigationItem> SidebarList::selectedSection() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  if (selected.isEmpty()) return std::nullopt;
  const QVariant section = selected.first().data(SidebarRowModel::SectionRole);
  if (!section.isValid()) return std::nullopt;
  return static_cast<NavigationItem>(section.toInt());
}

void SidebarList::selectionDidChange() {
  assertMainThread();
  // No selection (the settings section, or a deselection) and headings cause nothing.
  const std::optional<NavigationItem> chosen = selectedSection();
  if (chosen && *chosen != section_) emit sectionChosen(*chosen);
  viewport()->update();
}

QItemSelectionModel::SelectionFlags SidebarList::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
  if (!index.isValid() || isHeadingRow(index.row())) return QItemSelectionModel::NoUpdate;
  const QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
  // Ctrl-click on the selected row would empty the selection.
  if (!allowsEmptySelection_ && command.testFlag(QItemSelectionModel::Deselect)) {
    return QItemSelectionModel::NoUpdate;
  }
  return command;
}

QModelIndex SidebarList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex next = QListView::moveCursor(action, modifiers);
  if (!next.isValid() || !isHeadingRow(next.row())) return next;
  const bool upward = action == MoveUp || action == MovePrevious || action == MovePageUp;
  int row = next.row() + (upward ? -1 : 1);
  // Above the first heading there is nothing: take the section below it.
  if (row < 0) row = next.row() + 1;
  return rows_->index(row);
}

void SidebarList::changeEvent(QEvent* event) {
  QListView::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void SidebarList::fitRows() {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const int available = viewport()->height();
  for (const int lines : {2, 1, 0}) {
    delegate_->setSubtitleLines(lines);
    int needed = 0;
    for (int row = 0; row < rows_->rowCount(); ++row) needed += delegate_->sizeHint(option, rows_->index(row)).height();
    if (needed <= available) break;
  }
  scheduleDelayedItemsLayout();
}

void SidebarList::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  fitRows();
  // The list would lay its rows out a tenth of a second later; until then rows whose subtitles now wrap into
  // another number of lines are drawn over each other.
  executeDelayedItemsLayout();
  // A shorter window must not hide the open section's row below the fold.
  if (currentIndex().isValid()) scrollTo(currentIndex(), QAbstractItemView::EnsureVisible);
}

void SidebarList::retranslate() {
  setAccessibleName(L10n::text(QStringLiteral("侧边栏导航")));
  rows_->retranslate();
  // The new subtitles may take another number of lines.
  fitRows();
  viewport()->update();
}

}  // namespace lumarc
