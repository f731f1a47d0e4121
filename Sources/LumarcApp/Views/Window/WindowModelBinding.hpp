#pragma once

// Joins the window's state to the application model for as long as both live: the section and the plan sheet
// both ways, the sidebar's skill count from the catalog of the model's snapshot. Both sides announce only a
// real change, so a value written one way and echoed back stops at once. The preset-selection and
// preset-editor sheets have no model fields yet; the window keeps their flags on its own until they do.
// Main thread only.

namespace lumarc {

class AppModel;
class MainWindowState;

void bindWindowState(MainWindowState& state, AppModel& model);

}  // namespace lumarc
