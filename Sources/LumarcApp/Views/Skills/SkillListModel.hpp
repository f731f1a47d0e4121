#pragma once

// The rows of the skills page's list: the skills the application model's search shows, in its order, and
// which of them the user has checked. Rows are items of a list view, drawn by SkillRowDelegate only when
// they come into view, so a library of any size costs one item per skill and no widgets.
//
// The checked ids are the page's: they survive searches (a hidden skill stays checked) and leave only
// through uncheck, clearChecks, forget (ids that left the catalog) and the removal the page confirmed.
//
// Roles beyond Qt::DisplayRole (the slug) and Qt::CheckStateRole (checked or not; settable):
//   IdentifierRole   "skills.check." and the skill id, the check box's identifier for assistive technologies
//   SkillIDRole      the skill id
//   SourceRole       the origin repository's address, else the skill's source id
//   DescriptionRole  the description
//   BlockedRole      true for a skill nothing may use
//   SelectedRole     true for the application model's selected skill
// Main thread only.

#include <QAbstractListModel>
#include <QString>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LumarcCore/Records/Catalog.hpp"

namespace lumarc {

class SkillListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { IdentifierRole = Qt::UserRole + 1, SkillIDRole, SourceRole, DescriptionRole, BlockedRole, SelectedRole };

  struct Row {
    QString id;
    QString slug;
    QString source;
    QString description;
    bool blocked = false;
  };

  explicit SkillListModel(QObject* parent = nullptr);

  // The rows shown, replacing the earlier ones; checks are kept.
  void setRows(std::vector<Row> rows);
  void setSelectedID(const std::optional<QString>& id);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  const std::set<QString>& checkedIDs() const noexcept { return checked_; }
  void setChecked(const QString& id, bool checked);
  // Checks every row shown (checked ones stay checked).
  void checkAllShown();
  void clearChecks();
  // Drops the checks of ids not in `remaining` (the catalog after a reload).
  void keepOnly(const std::set<QString>& remaining);
  std::optional<int> rowOf(const QString& id) const;

 signals:
  void checkedChanged();

 private:
  void announceChecks(int first, int last);

  std::vector<Row> rows_;
  std::set<QString> checked_;
  std::optional<QString> selected_;
};

}  // namespace lumarc
