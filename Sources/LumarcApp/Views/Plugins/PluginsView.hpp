#pragma once

// The plugins page ("page.plugins"): every plugin the last inventory scan found for Claude Code and Codex,
// with counts and read problems; one selected plugin's source, components and risks; and its lifecycle
// actions, each ending in a plan for the plan sheet. The page writes nothing and runs nothing: the host's
// own tool runs only once the plan is approved.
//
// It scans again (synchronously, inside the model) each time it is shown, whenever the selected project
// changes, and from "重新扫描". Main thread only.
//
// The page is one scrolling column: under its header the list card and the selected plugin's detail stand
// side by side, each at its whole height, so that the page keeps one scroll bar and neither the list nor the
// detail scrolls inside it.

#include "LumarcApp/Views/Components/SteadyScrollArea.hpp"

class QPushButton;

namespace lumarc {

class AppModel;
class PageHeader;
class PluginDetail;
class PluginList;
class StatusBadge;

class PluginsView : public SteadyScrollArea {
  Q_OBJECT

 public:
  explicit PluginsView(AppModel& model, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void showCounts();
  void retranslate();

  AppModel& model_;
  PageHeader* header_;
  StatusBadge* cached_;
  StatusBadge* installed_;
  StatusBadge* hooks_;
  StatusBadge* issues_;
  QPushButton* rescan_;
  PluginList* list_;
  PluginDetail* detail_;
};

}  // namespace lumarc
