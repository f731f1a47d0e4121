#include "LumarcApp/Model/UserLevel/GlobalConfigurationModel.hpp"

// The three user-level plans the page hands to the plan sheet. The core stores each as pending; approving
// and applying it is the application model's work, which then calls didApply().

#include <exception>
#include <functional>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Service/LumarcService.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// The sentence of a failure to make a user-level plan. A rules block no record gives to the program (one an
// operation wrote whose damaged record was moved out of the data root, or one the user copied in) is taken
// over on this page: the sentence names that choice, in the words the page shows it.
QString sentenceOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const DeploymentError& refusal) {
    if (refusal.kind() == DeploymentError::Case::unmanagedRuleConflict && refusal.payload()) {
      return L10n::tr(LocalizedText(
          u"%@ 中已有同标记的规则块，但没有记录表明它是本应用写入的。若要由本应用管理它，请勾选“%@”后重新生成计划（原来的文件先备份）；否则请核对这段规则的来源和内容后再配置。"_s,
          {*refusal.payload(), LocalizedText(u"接管所选资源的已有同名内容，并保留原始备份"_s)}));
    }
  } catch (...) {
  }
  return UserFacingText::userLevelError(error);
}

// `make`'s plan, or none with the failure's sentence in `error`; `error` is cleared first.
std::optional<StoredDeploymentPlan> planOrError(GlobalConfigurationModel& model,
                                                const std::function<StoredDeploymentPlan()>& make) {
  model.setError(std::nullopt);
  try {
    return make();
  } catch (...) {
    model.setError(sentenceOf(std::current_exception()));
    return std::nullopt;
  }
}

}  // namespace

std::optional<StoredDeploymentPlan> GlobalConfigurationModel::prepareDeployment() {
  return planOrError(*this, [this] {
    // A fresh facade: it reads the library, presets and templates as they are now.
    LumarcService::Components components;
    components.globalLocations = locations_;
    const LumarcService service(paths_, std::move(components));
    return service.makeGlobalPlan(host_, draft_, takeOverExisting_);
  });
}

std::optional<StoredDeploymentPlan> GlobalConfigurationModel::prepareRestore(GlobalRestoreMode mode) {
  return planOrError(*this, [this, mode] { return manager().makeRestorePlan(host_, mode); });
}

std::optional<StoredDeploymentPlan> GlobalConfigurationModel::prepareUndo(const Uuid& operationID) {
  return planOrError(*this, [this, &operationID] { return manager().makeUndoPlan(host_, operationID); });
}

}  // namespace lumarc
