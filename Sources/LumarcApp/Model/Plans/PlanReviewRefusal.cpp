#include "LumarcApp/Model/Plans/PlanReviewRefusal.hpp"

#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Records/DeploymentError.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

struct FileRefusal {
  DeploymentError::Case kind;
  QStringView sentence;  // "%@" is the file or folder the planner named
};

constexpr FileRefusal kFileRefusals[] = {
    {DeploymentError::Case::managedRuleDrift,
     u"%@ 中由鸾匣维护的规则块在鸾匣之外被修改，已暂停写入。请打开这个文件核对改动：要保留的内容请移到标记之外，或把标记之间恢复原样，然后重新预览变更。"},
    {DeploymentError::Case::unmanagedRuleConflict,
     u"%@ 中已有同标记的规则块，但不是鸾匣写入的，已暂停写入。请打开这个文件核对这段规则：保留它就取消所选规则片段，不需要就删除这对标记，然后重新预览变更。"},
    {DeploymentError::Case::managedSkillDrift,
     u"%@ 中由鸾匣写入的技能在鸾匣之外被修改，已暂停写入。请核对改动并另存要保留的内容，再删除或恢复这个目录，然后重新预览变更。"},
    {DeploymentError::Case::unmanagedSkillConflict,
     u"%@ 已有同名技能且内容不同，鸾匣不会覆盖，已暂停写入。请核对差异：移走这个目录或取消选择该技能，然后重新预览变更。"},
};

}  // namespace

LocalizedText planRefusalMessage(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const DeploymentError& refusal) {
    for (const FileRefusal& known : kFileRefusals) {
      if (refusal.kind() == known.kind && refusal.payload())
        return LocalizedText(known.sentence.toString(), {*refusal.payload()});
    }
  } catch (...) {
  }
  return LocalizedText(UserFacingText::error(error));
}

std::optional<QString> refusedFile(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const DeploymentError& refusal) {
    for (const FileRefusal& known : kFileRefusals) {
      if (refusal.kind() == known.kind && refusal.payload())
        return QString::fromStdString(*refusal.payload());
    }
  } catch (...) {
  }
  return std::nullopt;
}

bool isNoChanges(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const DeploymentError& refusal) {
    return refusal.kind() == DeploymentError::Case::noChanges;
  } catch (...) {
  }
  return false;
}

bool reportsFailure(const LocalizedText& message) {
  for (const FileRefusal& known : kFileRefusals) {
    if (message.key() == known.sentence) return true;
  }
  return UserFacingText::isErrorSentence(message.key());
}

}  // namespace lumarc
