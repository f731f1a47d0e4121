/*
 * Stores the window's fields through one helper that compares, stores and then signals. That order
 * lets two-way bindings settle: a listener that writes the same value back meets the equality test
 * and the echo ends.
 */
#include "LumarcApp/Views/Window/MainWindowState.hpp"

#include "LumarcApp/Views/DesignSystem/MainThread.hpp"

namespace lumarc {

namespace {

// Stores `value` and announces it, only when it differs from what is held.
template <class Value, class Signal>
void assign(MainWindowState& state, Value& field, Value value, Signal signal) {
  assertMainThread();
  // With a count of 0, setSkillCount(5) stores 5 and emits skillCountChanged(5); a second
  // setSkillCount(5) returns here.
  if (field == value) return;
  field = value;
  emit(state.*signal)(value);
}

}  // namespace

void MainWindowState::setSection(NavigationItem section) {
  assign(*this, section_, section, &MainWindowState::sectionChanged);
}

void MainWindowState::setSkillCount(int count) {
  assign(*this, skillCount_, count, &MainWindowState::skillCountChanged);
}

void MainWindowState::setPlanPresented(bool presented) {
  assign(*this, planPresented_, presented, &MainWindowState::planPresentedChanged);
}

void MainWindowState::setPresetSelectionPresented(bool presented) {
  assign(*this, presetSelectionPresented_, presented, &MainWindowState::presetSelectionPresentedChanged);
}

void MainWindowState::setPresetEditorPresented(bool presented) {
  assign(*this, presetEditorPresented_, presented, &MainWindowState::presetEditorPresentedChanged);
}

}  // namespace lumarc
