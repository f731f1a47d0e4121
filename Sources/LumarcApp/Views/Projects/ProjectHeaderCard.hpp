#pragma once

// The emphasised card that opens a project's detail: the name with "预览变更" (objectName
// "projects.previewChanges"), the folder path, three state badges (AI tools, configuration record, draft;
// while the project's last preview was refused for one of the user's files, the record and draft badges
// give way to a warning naming that file, "projects.conflict", and "草稿待重新预览"), while plans of the project
// wait, the line that says how many and which can no longer be approved and leads to them
// (makePendingPlansLine), so that it is in view as the project opens, and what other sources may add to the
// project ("其他来源的影响"): open under an orange label when the project has issues, else a collapsed
// disclosure ("projects.inheritanceDetails").
//
// "预览变更" asks the model for a plan and is enabled whenever the model is not busy and the draft names a
// host (without one, "projects.noHost" says to choose one): an installed program has no repository checkout,
// so requiring one would keep the whole workflow from ever starting.

#include <QWidget>
#include <functional>

#include "LumarcCore/Records/DisplayRecords.hpp"

class QPushButton;

namespace lumarc {

class AdaptiveBadgeRow;
class AppModel;

// The label of a project's configuration record state ("valid" 配置记录有效, ...; any other word
// 配置状态待检查).
QString lockStatusLabel(const std::string& lockStatus);

class ProjectHeaderCard : public QWidget {
 public:
  // `expanded` is where the page keeps the disclosure's state across redraws; `showPendingPlans` brings the
  // card of the project's waiting plans into view.
  ProjectHeaderCard(AppModel& model, const ProjectRecord& project, bool& expanded,
                    const std::function<void()>& showPendingPlans, QWidget* parent = nullptr);

  QPushButton& previewButton() const noexcept { return *preview_; }
  AdaptiveBadgeRow& badges() const noexcept { return *badges_; }
  void updateBusy();
  // The height of the card's opening at `width`: its padding, the name with "预览变更" and the folder path,
  // which say which project is shown and lead on from it.
  int leadHeight(int width) const;

 private:
  QWidget* makeInheritanceDetails(const ProjectRecord& project);

  AppModel& model_;
  bool hasHosts_;
  QPushButton* preview_;
  AdaptiveBadgeRow* badges_;
  QWidget* card_ = nullptr;
  QWidget* title_ = nullptr;
  QWidget* path_ = nullptr;
};

}  // namespace lumarc
