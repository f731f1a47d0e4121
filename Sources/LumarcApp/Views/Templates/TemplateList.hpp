#pragma once

// The templates page's list: a 320-pixel column with its heading, the search box (magnifier, field, clear
// button while anything is typed), one selectable row per matching fragment (shown title, purpose cut after two
// lines) or the no-match / empty-library message, and a note. It shows what it is given and reports the query
// and clicks; the page decides what they change.

#include <QString>
#include <QWidget>
#include <vector>

#include "LumarcCore/Records/Preset.hpp"

class QLineEdit;
class QVBoxLayout;

namespace lumarc {

class SymbolButton;
class TokenLabel;

class TemplateList : public QWidget {
  Q_OBJECT

 public:
  static constexpr int width = 320;

  explicit TemplateList(QWidget* parent = nullptr);

  QLineEdit* searchField() const noexcept { return search_; }
  QString query() const;
  void setQuery(const QString& query);
  // The rows for `matches` (or the message for none), the row of `selectedID` marked.
  void show(const std::vector<TemplateRecord>& matches, const QString& selectedID);
  void retranslate();

 signals:
  void queryChanged(const QString& query);
  void templateClicked(const QString& id);

 private:
  TokenLabel* heading_;
  SymbolButton* magnifier_;
  QLineEdit* search_;
  SymbolButton* clear_;
  QVBoxLayout* rows_;
  TokenLabel* message_;
  TokenLabel* note_;
};

}  // namespace lumarc
