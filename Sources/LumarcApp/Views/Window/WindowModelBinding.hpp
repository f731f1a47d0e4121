#pragma once

// Joins the window's state to the application model for as long as both live: the section and the plan sheet
// both ways, the sidebar's skill count from the catalog of the model's snapshot, and the two preset sheets,
// shown while the model holds a selection request or an editor draft and dropping it when they close. Both
// sides announce only a real change, so a value written one way and echoed back stops at once. Main thread
// only.

namespace lumarc {

class AppModel;
class MainWindowState;

void bindWindowState(MainWindowState& state, AppModel& model);

}  // namespace lumarc
