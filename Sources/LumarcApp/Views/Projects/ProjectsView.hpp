#pragma once

// The projects page: register local project folders, pick one, see its state and what other sources add to
// it, edit its draft and ask for a change plan ("预览变更"). The page writes nothing itself: every action is
// an operation of the application model, and the plan sheet the model opens belongs to the window.
//
// Layout: the header and the workflow guide, then the project rail (ProjectRail, 320 wide) beside the
// selected project's detail (above it when the page is too narrow for both) (the header card, the waiting
// plans, the draft cards, the state cards), or the empty state when no project is selected. Only the detail
// scrolls ("projects.detailArea"): the page's title and the project list stay in view however far down the
// detail is read (the list scrolls by itself where it is taller than the page leaves it). The detail is
// rebuilt from the model whenever what it shows changes; the only state the page keeps is whether the
// influence disclosure is open.
//
// Beside a question under the page (PageRoom), the page keeps in view its header, the guide, the rail's list
// of projects and the lead of the detail: without a project, its way on whole (the sentence, the folder
// button and the two pages beside it); with one, the project's header card.
//
// Each time the page is shown it refreshes the model's pending plans and the user-level inheritance.
// Folders are asked for through FolderChooser (tests answer it in advance).

#include <QScrollArea>
#include <QWidget>
#include <set>
#include <string>

#include "LumarcApp/Views/Components/PageRoom.hpp"

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace lumarc {

class AppModel;
class PageHeader;
class FittingColumn;
class ProjectHeaderCard;
class ProjectRail;
class TokenLabel;

class ProjectsView : public QWidget, public PageRoom {
  Q_OBJECT

 public:
  explicit ProjectsView(AppModel& model, QWidget* parent = nullptr);

  // Asks for one local folder (FolderChooser) and registers it (the model reports the outcome in its
  // message).
  void chooseProject();

  ProjectRail& rail() const noexcept { return *rail_; }
  ProjectHeaderCard* headerCard() const noexcept { return headerCard_; }
  // The scroll area of the detail.
  QScrollArea& detailArea() const noexcept { return *detailArea_; }

  int heightNeeded() const override;
  // The page fills whatever height the detail column gives it and scrolls inside: the column shares its height
  // by heightNeeded, never by the page's height for its width (its columns' whole content).
  bool hasHeightForWidth() const override { return false; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showDetail();
  // Scrolls the card of the selected project's waiting plans into view.
  void showPendingPlans();
  QWidget* makeEmptyState();
  void retranslate();
  void arrangeColumns();

  AppModel& model_;
  FittingColumn* content_;
  PageHeader* header_;
  TokenLabel* guide_;
  ProjectRail* rail_;
  QScrollArea* railArea_;
  QScrollArea* detailArea_;
  QBoxLayout* row_;
  QVBoxLayout* detail_;
  QWidget* detailContent_ = nullptr;
  ProjectHeaderCard* headerCard_ = nullptr;
  bool inheritanceExpanded_ = false;
  // Reviewed plugin packages, per project and reference (never shared between projects).
  std::set<std::string> acknowledged_;
};

}  // namespace lumarc
