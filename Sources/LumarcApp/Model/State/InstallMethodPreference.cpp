/*
 * Copies the stored install method into the model, then stores later changes.
 */
#include "LumarcApp/Model/State/InstallMethodPreference.hpp"

#include "LumarcApp/Model/Preferences/AppPreferences.hpp"
#include "LumarcApp/Model/State/AppModel.hpp"

namespace lumarc {

void keepInstallMethod(AppPreferences& preferences, AppModel& model) {
  model.setSkillInstallMethod(preferences.skillInstallMethod());
  // Connected after the initial set, so loading does not write back. The lambda holds references
  // to both objects.
  QObject::connect(&model, &AppModel::skillInstallMethodChanged, &preferences,
                   [&preferences, &model] { preferences.setSkillInstallMethod(model.skillInstallMethod()); });
}

}  // namespace lumarc
