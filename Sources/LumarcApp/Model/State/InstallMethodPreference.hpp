#pragma once

// The install method the projects page chooses is one for every project and for every later start: the
// model takes the one the preferences keep, and every choice made in the model is kept there again, so that
// the line saying that the method holds for every project stays true after the program is started anew.
// Both objects must outlive the program's window; main thread only.

namespace lumarc {

class AppModel;
class AppPreferences;

void keepInstallMethod(AppPreferences& preferences, AppModel& model);

}  // namespace lumarc
