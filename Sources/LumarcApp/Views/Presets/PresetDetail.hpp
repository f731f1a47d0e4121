#pragma once

// The presets page's detail for one preset: the summary card (shown name, revision badge, description and
// the three actions) and the component card (skills, plugins, MCP connections and rule fragments, each under
// its header with a count). A skill is named as the skill chooser names it (its name, then its source as the
// user knows it) with its library id under them. Components that no longer resolve stay visible: an unknown
// skill shows its id on both lines, an unknown fragment its id in red. Built for one preset and the model's
// library as it stands; the page makes a new one when either changes.

#include <QWidget>

#include "LumarcCore/Records/Preset.hpp"

class QPushButton;

namespace lumarc {

class AppModel;

class PresetDetail : public QWidget {
  Q_OBJECT

 public:
  PresetDetail(const PresetRecord& preset, const AppModel& model, QWidget* parent = nullptr);

 signals:
  void chooseProjectRequested();
  void editRequested();
  void duplicateRequested();

 private:
  QWidget* makeSummary(const PresetRecord& preset);
  QWidget* makeComponents(const PresetRecord& preset, const AppModel& model);
};

}  // namespace lumarc
