#pragma once

// The rows of the sidebar: for each navigation group in order, a heading row with the group's title, then
// one row per section of the group. With the three groups that is 12 rows (0 "配置", 4 "技能与规则", 8
// "AI 工具" are headings). Settings is no row: the window reaches it through a row of its own below the list.
//
// SidebarRowModel offers them to a Qt item view. Section rows can be selected, headings cannot. Every text is
// rendered from the text layer when it is read, so a change of language shows at the next reading; the
// model announces one (retranslate) and a change of the skill count (setSkillCount) as changed data.
//
//   Qt::DisplayRole         the heading's title, or the section's title
//   SubtitleRole            the section's subtitle; for the skills row "%@ 个技能，可搜索和编辑" with the count
//   Qt::AccessibleTextRole  "title，subtitle" (full-width comma, no spaces); a heading's title
//   Qt::ToolTipRole         "title", a line feed, "subtitle"; none for a heading
//   SymbolRole              the section's symbol name
//   SectionRole             the section (NavigationItem as int); none for a heading

#include <QAbstractListModel>
#include <QString>
#include <optional>
#include <vector>

#include "LumarcApp/Model/State/NavigationItem.hpp"

namespace lumarc {

struct SidebarRow {
  std::optional<QString> heading;      // a Chinese key
  std::optional<NavigationItem> item;  // exactly one of the two is present

  bool isHeading() const noexcept { return heading.has_value(); }
  bool operator==(const SidebarRow&) const = default;
};

// Built once, on first use.
const std::vector<SidebarRow>& sidebarRows();
std::optional<int> sidebarRowOf(NavigationItem item);

class SidebarRowModel : public QAbstractListModel {
 public:
  enum Role { SubtitleRole = Qt::UserRole + 1, SymbolRole, SectionRole };

  explicit SidebarRowModel(int skillCount, QObject* parent = nullptr);

  int skillCount() const noexcept { return skillCount_; }
  void setSkillCount(int count);
  // The language changed: every text of every row is new.
  void retranslate();

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  QString subtitleOf(NavigationItem item) const;

  int skillCount_;
};

}  // namespace lumarc
