// UserFacingText::userLevelError: the sentence of a refused user-level plan.

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Records/DeploymentError.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

QString UserFacingText::userLevelError(const std::exception_ptr& refused) {
  try {
    std::rethrow_exception(refused);
  } catch (const DeploymentError& refusal) {
    const bool drift = refusal.kind() == DeploymentError::Case::managedSkillDrift ||
                       refusal.kind() == DeploymentError::Case::managedRuleDrift;
    // A rules block edited inside is named by its block id, not a path: the general sentence says it.
    if (drift && refusal.payload() && refusal.payload()->starts_with('/')) {
      return L10n::tr(LocalizedText(
          u"鸾匣管理的 %@ 已被改动或删除，鸾匣不会覆盖或移除它；在它回到鸾匣写入时的样子之前，这个工具的每个用户级计划都会停在这里。要继续：在“%@”页点“%@”，鸾匣不再管理这个工具的用户级技能和规则，所有文件保持现在的样子、从此归你自己；然后重新生成计划。"_s,
          {*refusal.payload(), LocalizedText(u"全局配置"_s), LocalizedText(u"停止管理，保留文件…"_s)}));
    }
  } catch (...) {
  }
  return error(refused);
}

}  // namespace lumarc
