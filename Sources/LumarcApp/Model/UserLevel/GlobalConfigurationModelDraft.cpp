#include "LumarcApp/Model/UserLevel/GlobalConfigurationModel.hpp"

// Editing the current host's saved user-level selection: every change is saved at once, so the page always
// shows what is stored.

#include <algorithm>
#include <exception>
#include <utility>

#include "LumarcApp/Model/Text/UserFacingText.hpp"

namespace lumarc {
namespace {

// Every occurrence of `id` removed (the others keep their order); appended once when `enabled`.
void switchID(std::vector<std::string>& ids, const std::string& id, bool enabled) {
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
  if (enabled) ids.push_back(id);
}

}  // namespace

void GlobalConfigurationModel::setSkill(const std::string& id, bool enabled) {
  GlobalConfigurationDraft edited = draft_;
  switchID(edited.skillIDs, id, enabled);
  save(std::move(edited));
}

void GlobalConfigurationModel::setInstruction(const std::string& id, bool enabled) {
  GlobalConfigurationDraft edited = draft_;
  switchID(edited.instructionIDs, id, enabled);
  save(std::move(edited));
}

void GlobalConfigurationModel::setInstallMethod(SkillInstallMethod method) {
  GlobalConfigurationDraft edited = draft_;
  edited.installMethod = method;
  save(std::move(edited));
}

void GlobalConfigurationModel::save(GlobalConfigurationDraft draft) {
  try {
    manager().saveDraft(draft, host_);
  } catch (...) {
    setError(UserFacingText::error(std::current_exception()));
    return;
  }
  setDraft(std::move(draft));
  setError(std::nullopt);
}

}  // namespace lumarc
