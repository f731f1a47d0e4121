/*
 * Pushes the model's current values into the window state, then connects change signals so that
 * later changes follow. A handler for a model signal reads the model afresh when it runs. Towards
 * the model, the preset sheets can only clear what it holds; they cannot open anything there.
 */
#include "LumarcApp/Views/Window/WindowModelBinding.hpp"

#include <QObject>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Views/Window/MainWindowState.hpp"

namespace lumarc {

namespace {

int catalogSkillCount(const AppModel& model) {
  return static_cast<int>(model.snapshot().catalog.entries.size());
}

}  // namespace

void bindWindowState(MainWindowState& state, AppModel& model) {
  // The model's values go in before the connections below exist, so the state's change signals
  // from these first writes cannot travel back to the model through them.
  state.setSection(model.section());
  state.setSkillCount(catalogSkillCount(model));
  state.setPlanPresented(model.planPresented());

  // Each connection's context is the receiving side, so it ends with whichever side goes first.
  QObject::connect(&model, &AppModel::sectionChanged, &state, [&] { state.setSection(model.section()); });
  QObject::connect(&state, &MainWindowState::sectionChanged, &model,
                   [&](NavigationItem section) { model.setSection(section); });
  QObject::connect(&model, &AppModel::planPresentedChanged, &state,
                   [&] { state.setPlanPresented(model.planPresented()); });
  QObject::connect(&state, &MainWindowState::planPresentedChanged, &model,
                   [&](bool presented) { model.setPlanPresented(presented); });
  QObject::connect(&model, &AppModel::snapshotChanged, &state,
                   [&] { state.setSkillCount(catalogSkillCount(model)); });

  // The preset sheets: shown while the model holds a request or a draft; a sheet that closes drops it.
  state.setPresetSelectionPresented(model.presetSelection().has_value());
  state.setPresetEditorPresented(model.presetEditor().has_value());
  QObject::connect(&model, &AppModel::presetSelectionChanged, &state,
                   [&] { state.setPresetSelectionPresented(model.presetSelection().has_value()); });
  // The state knows only shown or hidden, so true has nothing to give the model. When the model
  // drops its request first, the state's false arrives here and the test skips a second write.
  QObject::connect(&state, &MainWindowState::presetSelectionPresentedChanged, &model, [&](bool presented) {
    if (!presented && model.presetSelection()) model.setPresetSelection(std::nullopt);
  });
  QObject::connect(&model, &AppModel::presetEditorChanged, &state,
                   [&] { state.setPresetEditorPresented(model.presetEditor().has_value()); });
  QObject::connect(&state, &MainWindowState::presetEditorPresentedChanged, &model, [&](bool presented) {
    if (!presented) model.setPresetEditor(std::nullopt);
  });
}

}  // namespace lumarc
