#pragma once

// The cards of a selected project's detail below its header card, in order: the plans waiting for approval,
// each named by what it does (ProjectStateCards.cpp), so that they are in view as the project opens; the
// draft card and the rule fragments card (ProjectDraftCards.cpp); the preset components
// (ProjectPresetComponents.cpp); the skill folders the project holds now and what its last inspection found
// wrong (ProjectStateCards.cpp). A card whose list is empty is left out, never shown empty. Each card reads the
// model and changes it only through its operations.

#include <QWidget>
#include <functional>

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
// The line at the top of the detail while plans of the project wait ("projects.pendingPlansLine"): how many
// wait and, by name, which can no longer be approved, on an orange panel, with "查看计划"
// ("projects.showPendingPlans"), which calls `leadThere` to bring the plans' card into view. None while
// nothing waits.
QWidget* makePendingPlansLine(AppModel& model, const ProjectRecord& project, QWidget& parent,
                              const std::function<void()>& leadThere);

// The waiting plans of exactly this project folder, in the model's order (newest first).
std::vector<StoredDeploymentPlan> pendingPlansOf(const AppModel& model, const ProjectRecord& project);
// "内容匹配", "存在本地修改", "符号链接，保留不改", or "内容待核对" for any other status.
QString observationStatus(const std::string& status);

}  // namespace lumarc
