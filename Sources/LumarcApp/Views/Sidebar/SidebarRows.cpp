/*
 * Lays the sidebar out as one flat, fixed list and offers it to a Qt item view. The position in
 * that list is the key everything shares: sidebarRowOf turns a section into a row number, and the
 * model's data and flags turn a row number back into a heading or a section. Of the model's own
 * state only the skill count varies, so changes are announced with dataChanged and never as added,
 * removed or reset rows.
 */
#include "LumarcApp/Views/Sidebar/SidebarRows.hpp"

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcApp/Views/DesignSystem/AccessibleName.hpp"

namespace lumarc {

const std::vector<SidebarRow>& sidebarRows() {
  static const std::vector<SidebarRow> rows = [] {
    std::vector<SidebarRow> built;
    for (const NavigationGroup& group : navigationGroups()) {
      // The title goes in as its untranslated key; data translates it at each reading, so this
      // static list outlives a change of language.
      built.push_back({group.title, std::nullopt});
      for (const NavigationItem item : group.items) built.push_back({std::nullopt, item});
    }
    return built;
  }();
  return rows;
}

std::optional<int> sidebarRowOf(NavigationItem item) {
  const std::vector<SidebarRow>& rows = sidebarRows();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // A heading's item is empty and an empty optional never equals a value, so only section rows
    // can match. A section that belongs to no group ends as nullopt.
    if (rows[row].item == item) return static_cast<int>(row);
  }
  return std::nullopt;
}

SidebarRowModel::SidebarRowModel(int skillCount, QObject* parent)
    : QAbstractListModel(parent), skillCount_(skillCount) {}

void SidebarRowModel::setSkillCount(int count) {
  // An unchanged count announces nothing, which spares the view a needless repaint.
  if (count == skillCount_) return;
  skillCount_ = count;
  if (const std::optional<int> row = sidebarRowOf(NavigationItem::skills)) {
    emit dataChanged(index(*row), index(*row));
  }
}

void SidebarRowModel::retranslate() {
  // The range runs from the first to the last row and names no roles, which Qt reads as every role
  // having changed.
  emit dataChanged(index(0), index(rowCount() - 1));
}

int SidebarRowModel::rowCount(const QModelIndex& parent) const {
  // A valid parent asks for the children of a row, and a flat list has none.
  return parent.isValid() ? 0 : static_cast<int>(sidebarRows().size());
}

QString SidebarRowModel::subtitleOf(NavigationItem item) const {
  if (item == NavigationItem::skills) {
    return L10n::tr(LocalizedText(QStringLiteral("%@ 个技能，可搜索和编辑"), {skillCount_}));
  }
  return subtitle(item);
}

QVariant SidebarRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const SidebarRow& row = sidebarRows()[static_cast<std::size_t>(index.row())];
  if (row.isHeading()) {
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return L10n::text(*row.heading);
    return {};
  }
  // Headings have returned above, so the item is present here.
  const NavigationItem item = *row.item;
  switch (role) {
    case Qt::DisplayRole:
      return title(item);
    case SubtitleRole:
      return subtitleOf(item);
    case Qt::AccessibleTextRole:
      return titleAndSubtitle(title(item), subtitleOf(item));
    case Qt::ToolTipRole:
      return title(item) + u'\n' + subtitleOf(item);
    case SymbolRole:
      return systemImage(item);
    case SectionRole:
      return static_cast<int>(item);
    default:
      return {};
  }
}

Qt::ItemFlags SidebarRowModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= rowCount()) return Qt::NoItemFlags;
  if (sidebarRows()[static_cast<std::size_t>(index.row())].isHeading()) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace lumarc
