/*
 * Holds the rows on show and, apart from them, the checked ids and the selected id. Because both
 * are kept by id and not by row, they outlast setRows(), and an id may be checked or selected
 * while no row shows it. Changes to them reach the view as dataChanged for the one role concerned,
 * and a change to the checks also emits checkedChanged once.
 */
#include "LumarcApp/Views/Skills/SkillListModel.hpp"

#include <algorithm>
#include <utility>

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

SkillListModel::SkillListModel(QObject* parent) : QAbstractListModel(parent) {}

void SkillListModel::setRows(std::vector<Row> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// The old row is looked up before selected_ is overwritten. Moving from row 0 to row 2 announces
// rows 0 and 2; an id without a row is stored and announces nothing for itself.
void SkillListModel::setSelectedID(const std::optional<QString>& id) {
  if (selected_ == id) return;
  const std::optional<int> before = selected_ ? rowOf(*selected_) : std::nullopt;
  selected_ = id;
  const std::optional<int> after = selected_ ? rowOf(*selected_) : std::nullopt;
  for (const std::optional<int>& row : {before, after}) {
    if (row) emit dataChanged(index(*row), index(*row), {SelectedRole});
  }
}

int SkillListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat, so a row has no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SkillListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return row.slug;
    case Qt::ToolTipRole:
      // The source's whole address under the name: the row cuts it before its last folders.
      return row.source.isEmpty() ? row.slug : row.slug + u'\n' + row.source;
    case Qt::CheckStateRole:
      return checked_.contains(row.id) ? Qt::Checked : Qt::Unchecked;
    case IdentifierRole:
      return u"skills.check."_s + row.id;
    case SkillIDRole:
      return row.id;
    case SourceRole:
      return row.source;
    case DescriptionRole:
      return row.description;
    case BlockedRole:
      return row.blocked;
    case SelectedRole:
      return selected_ == row.id;
    default:
      return {};
  }
}

bool SkillListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid()) return false;
  setChecked(rows_[static_cast<std::size_t>(index.row())].id, value.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags SkillListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void SkillListModel::setChecked(const QString& id, bool checked) {
  // insert and erase report whether the set really changed, so repeating a state stays silent. An
  // id without a row still emits checkedChanged.
  const bool changed = checked ? checked_.insert(id).second : checked_.erase(id) > 0;
  if (!changed) return;
  if (const std::optional<int> row = rowOf(id)) announceChecks(*row, *row);
  emit checkedChanged();
}

void SkillListModel::checkAllShown() {
  const std::size_t before = checked_.size();
  for (const Row& row : rows_) checked_.insert(row.id);
  // Inserting can only grow the set, so an equal size means nothing was new. This also catches an
  // empty list, for which the range below would be invalid.
  if (checked_.size() == before) return;
  announceChecks(0, rowCount() - 1);
  emit checkedChanged();
}

void SkillListModel::clearChecks() {
  if (checked_.empty()) return;
  checked_.clear();
  // Checks can exist while no rows are shown; the range would then run from 0 to -1.
  if (!rows_.empty()) announceChecks(0, rowCount() - 1);
  emit checkedChanged();
}

void SkillListModel::keepOnly(const std::set<QString>& remaining) {
  const std::size_t dropped =
      std::erase_if(checked_, [&](const QString& id) { return !remaining.contains(id); });
  if (dropped == 0) return;
  if (!rows_.empty()) announceChecks(0, rowCount() - 1);
  emit checkedChanged();
}

std::optional<int> SkillListModel::rowOf(const QString& id) const {
  const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.id == id; });
  if (found == rows_.end()) return std::nullopt;
  return static_cast<int>(found - rows_.begin());
}

// Needs 0 <= first <= last < rowCount(), so callers rule out an empty list beforehand.
void SkillListModel::announceChecks(int first, int last) {
  emit dataChanged(index(first), index(last), {Qt::CheckStateRole});
}

}  // namespace lumarc
