#pragma once

// The cards of a selected project's detail below its header card, in order: the draft card and the rule
// fragments card (ProjectDraftCards.cpp); the preset components (ProjectPresetComponents.cpp); the skill
// folders the project holds now, what its last inspection found wrong and the plans waiting for approval
// (ProjectStateCards.cpp). A card whose list is empty is left out, never shown empty. Each card reads the
// model and changes it only through its operations.

#include <QWidget>

#include "LumarcApp/Views/Projects/ProjectPresetComponents.hpp"
#include "LumarcCore/Records/DisplayRecords.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"

class QPushButton;
class QVBoxLayout;

namespace lumarc {

class AppModel;

// Makes "使用预设…" open the preset selection for the project.
void connectUsePreset(AppModel& model, const ProjectRecord& project, QPushButton& button);

// Adds every card the project has to `column`, parented to `parent`; `acknowledged` is the page's record of
// reviewed plugin packages (ProjectPresetComponents).
void addProjectDetailCards(AppModel& model, const ProjectRecord& project, QVBoxLayout& column,
                           QWidget& parent, PluginAcknowledgements& acknowledged);

QWidget* makeDraftCard(AppModel& model, const ProjectRecord& project, QWidget& parent);
QWidget* makeFragmentsCard(AppModel& model, const ProjectRecord& project, QWidget& parent);
// None when the project has no observations, issues or waiting plans.
QWidget* makeObservationsCard(AppModel& model, const ProjectRecord& project, QWidget& parent);
QWidget* makeIssuesCard(AppModel& model, const ProjectRecord& project, QWidget& parent);
QWidget* makePendingPlansCard(AppModel& model, const ProjectRecord& project, QWidget& parent);

// The waiting plans of exactly this project folder, in the model's order (newest first).
std::vector<StoredDeploymentPlan> pendingPlansOf(const AppModel& model, const ProjectRecord& project);
// "内容匹配", "存在本地修改", "符号链接，保留不改", or "内容待核对" for any other status.
QString observationStatus(const std::string& status);

}  // namespace lumarc
