/*
 * Turns server records into rows of finished texts, so that data() only hands out stored values
 * while the view lays out and paints. A new set of rows resets the whole model, whereas a new
 * selection touches two rows at most. The selected id is kept apart from the rows and outlives a
 * reset, even while no row carries it.
 */
#include "LumarcApp/Views/MCP/MCPServerListModel.hpp"

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcApp/Views/MCP/MCPServerList.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

MCPServerListModel::MCPServerListModel(QObject* parent) : QAbstractListModel(parent) {}

void MCPServerListModel::setRows(const std::vector<MCPServerRecord>& servers, const QSet<QString>& plainText) {
  beginResetModel();
  rows_.clear();
  rows_.reserve(servers.size());
  const QString separator = u" · "_s;
  for (const MCPServerRecord& server : servers) {
    // One line: the row cuts a long path in the middle and its tooltip holds it whole. The scope word comes
    // first, its file after the first separator.
    const QString scope = UserFacingText::localizedScope(server.scope);
    // For "User · /tmp/c.json" the separator is found at 4 and is 3 characters long, so the path
    // starts at 7. Being cut from the end of the scope, the path also ends the host and scope
    // text, which the delegate relies on when it shortens that line.
    const qsizetype pathAt = scope.indexOf(separator);
    rows_.push_back({QString::fromStdString(server.id), QString::fromStdString(server.name),
                     QString::fromStdString(server.host) + separator + scope,
                     pathAt < 0 ? QString() : scope.mid(pathAt + separator.size()),
                     L10n::text(mcpStateText(server.state)), static_cast<int>(mcpStateTone(server.state)),
                     plainText.contains(QString::fromStdString(server.id))});
  }
  endResetModel();
}

void MCPServerListModel::setSelectedID(const QString& id) {
  if (selected_ == id) return;
  // Looked up before selected_ changes, so that the row losing the mark is repainted too. Either
  // row may be -1 when the list does not hold it.
  const int before = rowOf(selected_);
  selected_ = id;
  for (const int row : {before, rowOf(selected_)}) {
    if (row >= 0) emit dataChanged(index(row), index(row), {SelectedRole});
  }
}

int MCPServerListModel::rowOf(const QString& id) const {
  if (id.isEmpty()) return -1;
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    if (rows_[row].id == id) return static_cast<int>(row);
  }
  return -1;
}

int MCPServerListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: the rows themselves have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant MCPServerListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return row.name;
    case StateRole:
      return row.state;
    case ServerIDRole:
      return row.id;
    case WhereRole:
      return row.where;
    case PathRole:
      return row.path;
    case ToneRole:
      return row.tone;
    case SelectedRole:
      return !selected_.isEmpty() && selected_ == row.id;
    case PlainTextRole:
      return row.plainText;
    default:
      return {};
  }
}

}  // namespace lumarc
