/*
 * Turns a caught exception into the status message a user sees when a plan could not be made,
 * approved or applied. Each function that takes an exception rethrows it to sort it by type, and
 * errors it does not recognise fall through to the general sentence or to no file at all. The
 * sentences kept here serve twice: as the text to translate and as the key by which reportsFailure
 * later knows a message as a failure. The exception pointer must not be null, since
 * std::rethrow_exception requires one that holds an exception.
 */
#include "LumarcApp/Model/Plans/PlanReviewRefusal.hpp"

#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// Pairs one error case with its sentence; the three functions that walk the table match it by case
// or by sentence, so a new row reaches all of them.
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

// These are matched by their exact text in reportsFailure, so a new sentence of this kind has to
// be added to the list there as well.
constexpr QStringView kExpiredRefusal =
    u"这份计划已于 %@ 过期，未写入或运行任何内容。如仍需要这些变更，请重新生成计划并审阅。";
constexpr QStringView kChangedRefusal =
    u"生成这份计划后，%@ 已改变，未写入或运行任何内容。这份计划无法再批准：请放弃它；如仍需要这些变更，请重新生成计划。";
constexpr QStringView kReadFileRefusal =
    u"生成这份计划后，它读取过的 %@ 已改变（计划不写入这个文件），未写入或运行任何内容。这份计划无法再批准：请放弃它；如仍需要这些变更，请重新生成计划。";
constexpr QStringView kAlreadyThereRefusal =
    u"这份计划的改动都已在文件中，未写入或运行任何内容。请放弃这份计划。";
constexpr QStringView kAlteredRecordRefusal =
    u"计划记录在审阅后被改动：%@。未写入或运行任何内容；请放弃这份计划，重新生成并审阅。";

}  // namespace

LocalizedText planRefusalMessage(const std::exception_ptr& error,
                                 const std::optional<std::filesystem::path>& projectFolder) {
  try {
    std::rethrow_exception(error);
  } catch (const DeploymentError& refusal) {
    for (const FileRefusal& known : kFileRefusals) {
      // Without a payload there is no name to put into the sentence, so the error gets the general
      // wording instead.
      if (refusal.kind() != known.kind || !refusal.payload()) continue;
      const std::filesystem::path named(*refusal.payload());
      // With the folder /work/app, a payload of "docs/rules.md" becomes /work/app/docs/rules.md.
      // An absolute payload is left alone, and without a folder a relative one stays relative.
      const std::filesystem::path whole = projectFolder && named.is_relative() ? *projectFolder / named : named;
      return LocalizedText(known.sentence.toString(), {QString::fromStdString(whole.string())});
    }
  } catch (...) {
  }
  return LocalizedText(UserFacingText::error(error));
}

// Gives the name exactly as the error carries it; unlike planRefusalMessage, it does not join it
// to a project folder.
std::optional<QString> refusedFile(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const DeploymentError& refusal) {
    for (const FileRefusal& known : kFileRefusals) {
      if (refusal.kind() == known.kind && refusal.payload())
        return QString::fromStdString(*refusal.payload());
    }
  } catch (const ManagedBlockError& damaged) {
    // An error that carries no file name gives no result, rather than an empty one.
    if (!damaged.file().empty()) return QString::fromStdString(damaged.file());
  } catch (...) {
  }
  return std::nullopt;
}

LocalizedText applyRefusalMessage(const std::exception_ptr& error, const StoredDeploymentPlan& reviewed,
                                  const std::optional<PlanMismatch>& mismatch, const QString& recordPath) {
  try {
    std::rethrow_exception(error);
  } catch (const DeploymentPlanStoreError& refusal) {
    // Store errors other than the two handled here leave the try block and get the general
    // sentence at the end.
    if (refusal.kind() == DeploymentPlanStoreError::Case::expired) {
      return LocalizedText(kExpiredRefusal.toString(), {reviewed.expiresAt});
    }
    if (refusal.kind() == DeploymentPlanStoreError::Case::digestMismatch) {
      return LocalizedText(kAlteredRecordRefusal.toString(), {recordPath});
    }
  } catch (const FileTransactionError& refusal) {
    // The transaction names the target relative to its root; the model's own look names it whole.
    if (refusal.kind() == FileTransactionError::Case::staleFile ||
        refusal.kind() == FileTransactionError::Case::unsafeDestination) {
      // Tested first because this sentence names no file and would otherwise be reported as a
      // changed one.
      if (mismatch && mismatch->kind == PlanMismatchKind::alreadyThere) {
        return LocalizedText(kAlreadyThereRefusal.toString());
      }
      // The mismatch takes precedence over the payload, which is only the fallback when the model
      // found none.
      const QString file = QString::fromStdString(mismatch ? mismatch->path.string() : refusal.payload());
      if (mismatch && mismatch->kind == PlanMismatchKind::readFileChanged) {
        return LocalizedText(kReadFileRefusal.toString(), {file});
      }
      // With no name from either source the sentence would have a gap, so the general one is used.
      if (!file.isEmpty()) return LocalizedText(kChangedRefusal.toString(), {file});
    }
  } catch (...) {
  }
  return LocalizedText(UserFacingText::error(error));
}

bool reportsFailure(const LocalizedText& message) {
  // Only the keys are compared, so neither the file or date filled in nor the language matters.
  for (QStringView refusal :
       {kExpiredRefusal, kAlteredRecordRefusal, kChangedRefusal, kReadFileRefusal, kAlreadyThereRefusal}) {
    if (message.key() == refusal) return true;
  }
  for (const FileRefusal& known : kFileRefusals) {
    if (message.key() == known.sentence) return true;
  }
  // Covers the messages that fell back to UserFacingText::error in the functions above.
  return UserFacingText::isErrorSentence(message.key());
}

}  // namespace lumarc
