#pragma once

// The plugin list card of the plugins page: one row per plugin of the last inventory scan, in the model's
// order, with the scan's read problems (as one fixed sentence each; the core's raw texts may hold paths and
// are never shown) and the folders it looked at. A row selects its plugin through the model. Main thread only.

#include <QString>
#include <string>
#include <vector>

#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcCore/Records/PluginInventoryRecord.hpp"

namespace lumarc {

class AppModel;
class DisclosureGroup;
class SelectionRow;
class SymbolView;

// The state label of a record, a Chinese data text for L10n::text.
QString pluginStateText(const PluginInventoryRecord& record);
// The record declares a "hooks" component (exact word).
bool pluginHasHooks(const PluginInventoryRecord& record);

class PluginList : public SurfaceCard {
  Q_OBJECT

 public:
  explicit PluginList(AppModel& model, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  struct Row {
    std::string id;
    bool installed;
    SelectionRow* widget;
    SymbolView* symbol;
  };

  void render();
  void markSelection();
  DisclosureGroup* keptOpen(DisclosureGroup* group, bool& expanded);

  AppModel& model_;
  // The card's content, at its whole height: the card grows in the page with its rows and an opened folder
  // list, and the page scrolls.
  QWidget* body_ = nullptr;
  std::vector<Row> rows_;
  // The disclosures are built again with each scan; they keep the state the user left them in.
  bool issuesExpanded_ = false;
  bool rootsExpanded_ = false;
};

}  // namespace lumarc
