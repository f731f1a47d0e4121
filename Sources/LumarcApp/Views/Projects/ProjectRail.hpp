#pragma once

// The project card at the left of the projects page, exactly 320 wide: the heading "项目" with the add button
// ("projects.addProject", never disabled), one selectable row per registered project in the model's order
// ("projects.project.<id>": folder symbol, name, "%@ 个技能 · %@", the pending count when there is one), a
// divider and the two notes on what a project's selection does not reach. A row click selects the project in
// the model; the rows follow the model's projects and selection.

#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace lumarc {

class AppModel;
class TokenLabel;

class ProjectRail : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 320;

  explicit ProjectRail(AppModel& model, QWidget* parent = nullptr);

  QPushButton& addButton() const noexcept { return *add_; }
  // The height of the card's top down to its last project row, and the card's padding under it: the part of
  // the rail the page keeps in view beside a question under it (the notes under the rows may scroll).
  int listHeight() const;

 protected:
  void changeEvent(QEvent* event) override;

 signals:
  void addRequested();

 private:
  void showRows();
  void retranslate();

  AppModel& model_;
  QWidget* card_;
  QPushButton* add_;
  QVBoxLayout* rows_;
  TokenLabel* title_;
  TokenLabel* scopeTitle_;
  TokenLabel* scopeNote_;
};

}  // namespace lumarc
