/*
 * Shows the model's filtered skills as rows that can be selected and checked, and turns the
 * checked ones into a removal request. Changes of the query, the snapshot or the sources lead to
 * showSkills(), which copies the filtered entries into the list model, prunes checks against the
 * catalog and refreshes the counts. The selection belongs to the app model and is mirrored into
 * the rows, while the checks live in the list model. Its checkedChanged signal updates the counts
 * here before it is passed on.
 */
#include "LumarcApp/Views/Skills/SkillListColumn.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QVBoxLayout>
#include <algorithm>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/FlowLayout.hpp"
#include "LumarcApp/Views/Components/SkillSearchField.hpp"
#include "LumarcApp/Views/Components/SkillSourceAddresses.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Skills/SkillListModel.hpp"
#include "LumarcApp/Views/Skills/SkillRowDelegate.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// Tight, so that the list keeps the height for one more skill in the smallest window.
constexpr int kSpacing = 8;

}  // namespace

SkillListColumn::SkillListColumn(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), rows_(new SkillListModel(this)), delegate_(new SkillRowDelegate(this)) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(kSpacing);

  auto* titleRow = new QHBoxLayout;
  title_ = new TokenLabel({}, AppFont::heading(), AppColor::ink, this);
  matchCount_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  matchCount_->setObjectName(u"skills.matchCount"_s);
  titleRow->addWidget(title_);
  titleRow->addStretch(1);
  titleRow->addWidget(matchCount_);
  stack->addLayout(titleRow);

  search_ = new SkillSearchField(this);
  search_->setQuery(model_.query());
  stack->addWidget(search_);

  // The three bulk actions share one line where it holds them, so that the list keeps the height.
  auto* bulk = new QWidget(this);
  auto* bulkRow = new FlowLayout(8, bulk);
  checkAll_ = new ActionButton({}, ActionButton::Style::plain, {}, bulk);
  checkAll_->setObjectName(u"skills.checkAllMatching"_s);
  clearChecks_ = new ActionButton({}, ActionButton::Style::plain, {}, bulk);
  clearChecks_->setObjectName(u"skills.clearChecks"_s);
  removeChecked_ = new ActionButton({}, ActionButton::Style::destructive, u"trash"_s, bulk);
  removeChecked_->setObjectName(u"skills.removeChecked"_s);
  bulkRow->addWidget(checkAll_);
  bulkRow->addWidget(clearChecks_);
  bulkRow->addWidget(removeChecked_);
  stack->addWidget(bulk);

  list_ = new QListView(this);
  list_->setObjectName(u"skills.list"_s);
  list_->setModel(rows_);
  list_->setItemDelegate(delegate_);
  // The view measures one row and uses that size for the rest, so the delegate must give all rows
  // the same size.
  list_->setUniformItemSizes(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The view's own selection stays off; the selected row is tracked by SelectedRole, which follows
  // the app model.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->viewport()->setAutoFillBackground(false);
  stack->addWidget(list_, 1);

  // An edit goes to the model first and the rows change when queryChanged comes back, so a query
  // set elsewhere takes the same path.
  connect(search_, &SkillSearchField::queryEdited, &model_, &AppModel::updateQuery);
  connect(&model_, &AppModel::queryChanged, this, [this] {
    search_->setQuery(model_.query());
    showSkills();
  });
  connect(&model_, &AppModel::snapshotChanged, this, &SkillListColumn::showSkills);
  connect(&model_, &AppModel::sourceOriginsChanged, this, &SkillListColumn::showSkills);
  connect(&model_, &AppModel::sourcePreviewsChanged, this, &SkillListColumn::showSkills);
  // No rebuild is needed here: the list model announces just the rows that lost and gained the
  // selection.
  connect(&model_, &AppModel::selectedSkillIDChanged, this,
          [this] { rows_->setSelectedID(model_.selectedSkillID()); });
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
    // The delegate is asked first, so that a click it took for the check box leaves the selection
    // alone.
    if (delegate_->takeCheckClick()) return;
    model_.setSelectedSkillID(index.data(SkillListModel::SkillIDRole).toString());
  });
  connect(list_, &QListView::activated, this, [this](const QModelIndex& index) {
    model_.setSelectedSkillID(index.data(SkillListModel::SkillIDRole).toString());
  });
  connect(checkAll_, &QPushButton::clicked, rows_, &SkillListModel::checkAllShown);
  connect(clearChecks_, &QPushButton::clicked, rows_, &SkillListModel::clearChecks);
  connect(rows_, &SkillListModel::checkedChanged, this, [this] {
    showCounts();
    emit checkedChanged();
  });
  connect(removeChecked_, &QPushButton::clicked, this, [this] {
    // Collected from the whole catalog and not from the rows, so checked skills hidden by the
    // search are included. The entries are copied before the signal goes out, so a receiver that
    // changes the catalog cannot disturb the loop.
    std::vector<SkillEntry> entries;
    for (const SkillEntry& entry : model_.snapshot().catalog.entries) {
      if (checkedIDs().contains(QString::fromStdString(entry.id))) entries.push_back(entry);
    }
    if (!entries.empty()) emit removalRequested(entries);
  });

  showSkills();
  retranslate();
}

const std::set<QString>& SkillListColumn::checkedIDs() const { return rows_->checkedIDs(); }

void SkillListColumn::showSkills() {
  const SkillSourceAddresses sources(model_);
  std::vector<SkillListModel::Row> rows;
  const std::vector<SkillEntry>& shown = model_.filteredSkills();
  rows.reserve(shown.size());
  for (const SkillEntry& entry : shown) {
    rows.push_back({QString::fromStdString(entry.id), QString::fromStdString(entry.slug),
                    QString::fromStdString(sources.of(entry)), QString::fromStdString(entry.description),
                    entry.isBlocked()});
  }
  // Set before the rows, so that a reader woken by the reset already finds the new selection.
  rows_->setSelectedID(model_.selectedSkillID());
  rows_->setRows(std::move(rows));

  // The checks follow the catalog, not the search: only ids that left the catalog are dropped.
  const auto& entries = model_.snapshot().catalog.entries;
  std::vector<std::string> ids;
  ids.reserve(entries.size());
  for (const SkillEntry& entry : entries) ids.push_back(entry.id);
  // A changed query leaves the catalog ids as they were, and the pruning is skipped. The
  // comparison includes the order, so a mere reordering runs keepOnly(), which then drops nothing.
  if (ids != catalogIDs_) {
    catalogIDs_ = std::move(ids);
    std::set<QString> remaining;
    for (const std::string& id : catalogIDs_) remaining.insert(QString::fromStdString(id));
    rows_->keepOnly(remaining);
  }
  // The number of rows can change without a change in the checks, so checkedChanged alone would
  // leave the match count stale.
  showCounts();
}

// The two numbers have different bases: matches are the rows shown, while the removal count takes
// in hidden checks too. With three skills checked and a search that finds one, the labels say 1
// and 3. With no match, checking all is disabled while clearing and removing stay enabled.
void SkillListColumn::showCounts() {
  const auto shown = rows_->rowCount();
  matchCount_->setText(L10n::tr(LocalizedText(u"%@ 个匹配"_s, {QString::number(shown)})));
  removeChecked_->setLabel(
      L10n::tr(LocalizedText(u"移除勾选项（%@）"_s, {QString::number(checkedIDs().size())})));
  checkAll_->setEnabled(shown > 0);
  clearChecks_->setEnabled(!checkedIDs().empty());
  removeChecked_->setEnabled(!checkedIDs().empty());
}

void SkillListColumn::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

// The labels are created empty and get their text here, which is why the constructor calls this
// too. The rows are repainted but not rebuilt, so their stored strings stay.
void SkillListColumn::retranslate() {
  title_->setText(L10n::text(u"技能列表"_s));
  checkAll_->setLabel(L10n::text(u"全选匹配项"_s));
  clearChecks_->setLabel(L10n::text(u"清空勾选"_s));
  showCounts();
  list_->viewport()->update();
}

}  // namespace lumarc
