#pragma once

// The rows of the MCP servers page's list: the servers the search shows, in the model's order, and which of
// them is the selected one. Rows are items of a list view, drawn by MCPServerRowDelegate only when they come
// into view, so a long list costs one item per server and no widgets.
//
// Roles beyond Qt::DisplayRole and Qt::AccessibleTextRole (the server's name, verbatim):
//   ServerIDRole   the row's id
//   WhereRole      the whole second line: the host, " · ", the scope word in the user's language and, where
//                  the server lives in a file, " · " and that file's path
//   PathRole       the path that ends WhereRole, the only part a narrow row may cut; empty when there is none
//   StateRole      the state word in the user's language
//   ToneRole       the state word's tone in the list (a BadgeTone as int)
//   SelectedRole   true for the application model's selected server
//   PlainTextRole  true for a server whose entry keeps what looks like a credential as plain text
// Main thread only.

#include <QAbstractListModel>
#include <QSet>
#include <QString>
#include <vector>

#include "LumarcCore/Records/DisplayRecords.hpp"

namespace lumarc {

class MCPServerListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { ServerIDRole = Qt::UserRole + 1, WhereRole, PathRole, StateRole, ToneRole, SelectedRole, PlainTextRole };

  explicit MCPServerListModel(QObject* parent = nullptr);

  // The rows shown, replacing the earlier ones; the texts are made in the current language. `plainText`: the
  // ids of the servers that keep what looks like a credential as plain text.
  void setRows(const std::vector<MCPServerRecord>& servers, const QSet<QString>& plainText = {});
  void setSelectedID(const QString& id);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  struct Row {
    QString id;
    QString name;
    QString where;
    QString path;
    QString state;
    int tone;
    bool plainText = false;
  };
  int rowOf(const QString& id) const;

  std::vector<Row> rows_;
  QString selected_;
};

}  // namespace lumarc
