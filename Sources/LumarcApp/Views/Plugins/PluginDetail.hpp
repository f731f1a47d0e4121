#pragma once

// The detail of the plugins page: where the selected plugin comes from, what it declares and risks, and the
// lifecycle actions that turn into a plan for the plan sheet. The acknowledgement of executable components
// belongs to one plugin's content: it is cleared when another plugin is selected and also when a rescan finds
// the selected plugin's manifest changed, so consent never carries over to content the user did not review.
// Install and update pass it; enable, disable and uninstall always pass false. Main thread only.

#include <optional>
#include <string>

#include "LumarcApp/Views/Components/DetailPane.hpp"
#include "LumarcCore/Records/PluginInventoryRecord.hpp"
#include "LumarcCore/Records/PluginLifecycle.hpp"

namespace lumarc {

class AppModel;

class PluginDetail : public DetailPane {
  Q_OBJECT

 public:
  explicit PluginDetail(AppModel& model, QWidget* parent = nullptr);

  bool acknowledgedExecutableRisk() const noexcept { return acknowledgedExecutableRisk_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  std::optional<PluginInventoryRecord> selectedRecord() const;
  void render();
  QWidget* lifecycleCard(const PluginInventoryRecord& record, QWidget* parent);
  void prepare(const PluginInventoryRecord& record, PluginLifecycleAction action, bool requiresRiskAcknowledgement);

  AppModel& model_;
  bool acknowledgedExecutableRisk_ = false;
  // The id and manifest digest the acknowledgement was given for.
  std::string acknowledgedID_;
  std::string acknowledgedDigest_;
  std::optional<QString> failure_;
};

}  // namespace lumarc
