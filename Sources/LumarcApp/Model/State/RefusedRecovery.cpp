/*
 * Turns the exception of a failed recovery into a path, an operation and an errno, or else into
 * the error's own sentence, and builds the status texts from them. of() gathers everything,
 * including the plan's title and any choice already begun, and question() then picks the wording
 * from those fields. The invariant between the two is that without otherFailure the path is not
 * empty and the errno is one that isRefusal or isGone recognises.
 */
#include "LumarcApp/Model/State/RefusedRecovery.hpp"

#include <cerrno>
#include <string_view>
#include <system_error>

#include "LumarcApp/Model/Plans/PlanName.hpp"
#include "LumarcApp/Model/Text/FileRefusalText.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Support/FileFlags.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

using filerefusal::isRefusal;
using filerefusal::operationWord;
using filerefusal::whatToDo;

RefusedRecovery RefusedRecovery::of(const LumarcService& service, const RecoveryReport::Failure& failure) {
  RefusedRecovery refused;
  refused.operationID = failure.operationID;
  // Rethrowing is how the stored exception's type is found out; failure.error must hold an
  // exception, as rethrowing a null pointer is undefined.
  try {
    std::rethrow_exception(failure.error);
  } catch (const PlatformError& error) {
    refused.path = error.path();
    refused.operation = error.operation();
    refused.errorNumber = error.errorNumber();
  } catch (const std::filesystem::filesystem_error& error) {
    refused.path = error.path1();
    // A filesystem_error does not say which call failed, so the general word is used, which
    // operationWord turns into "写入".
    refused.operation = "write";
    const std::error_category& category = error.code().category();
    // Only these two categories carry errno values here. A code of another category leaves
    // errorNumber at 0, which is no refusal, so the error's sentence is used below.
    if (category == std::generic_category() || category == std::system_category()) {
      refused.errorNumber = error.code().value();
    }
  } catch (...) {
  }
  // A known errno without a path also falls back to the error's sentence, because the other
  // questions have to name a path.
  if ((!isRefusal(refused.errorNumber) && !refused.isGone()) || refused.path.empty()) {
    refused.otherFailure = LocalizedText(UserFacingText::error(failure.error));
  }
  // The title only improves the wording: if the operation or plan cannot be read it stays empty
  // and the question is still asked.
  ignoringOrdinaryErrors([&] {
    refused.planTitle = PlanName::titleOf(service.plan(service.operation(failure.operationID).planID));
  });
  refused.begunChoice = begunChoiceOf(service, failure.operationID);
  return refused;
}

// An unreadable journal counts as no choice begun, which leaves "保留现状" on offer. A begun keepFiles
// is returned without looking for obstacles; only originalBack depends on its backup and targets.
std::optional<FileTransactionChoice> RefusedRecovery::begunChoiceOf(const LumarcService& service,
                                                                    const Uuid& operationID) {
  std::optional<FileTransactionJournal> journal;
  ignoringOrdinaryErrors([&] { journal = service.operation(operationID); });
  if (!journal || !journal->choice) return std::nullopt;
  if (journal->choice == FileTransactionChoice::keepFiles) return journal->choice;
  if (!(journal->choice == FileTransactionChoice::originalBack)) return std::nullopt;
  // A begun "放回原内容" that can no longer go on (its backup changed, a target or copy replaced by a link) is
  // asked about as before, with "保留现状" as the way on: a retry would only meet the same obstacle again.
  bool blocked = true;
  ignoringOrdinaryErrors([&] { blocked = service.originalBackObstacle(*journal).has_value(); });
  return blocked ? std::nullopt : journal->choice;
}

namespace {

// Which chattr lifts an EPERM: read from the path as the question is put, so that it names the flag the file
// carries now.
RefusingFlag flagOf(const RefusedRecovery& refused) {
  // The flag matters only for EPERM, so for other errors the path is not touched again.
  return refused.errorNumber == EPERM ? refusingFlagOf(refused.path) : RefusingFlag::none;
}

}  // namespace

bool RefusedRecovery::isGone() const { return errorNumber == ENOENT || errorNumber == ENOTDIR; }

// The begun choice is tested first because its questions must not offer "保留现状". Within each half
// the cases go from otherFailure and isGone to the plain refusal, which alone may use
// operationWord and whatToDo. The text of whatToDo ends in "，", so "然后选择" has to follow it
// directly.
LocalizedText RefusedRecovery::question() const {
  if (begunChoice) {
    const LocalizedText choice(begunChoice == FileTransactionChoice::keepFiles ? u"保留现状"_s : u"放回原内容"_s);
    if (!otherFailure && isGone()) {
      return LocalizedText(
          u"%@中断了，已开始的“%@”在启动时没能完成：找不到 %@（它或它所在的文件夹已被移走或删去）。请核对后选择“重试”继续完成它，无须重启；这次写入只能照这个选择结束。"_s,
          {PlanName::theWrite(planTitle), choice, QString::fromStdString(path.string())});
    }
    if (otherFailure) {
      return LocalizedText(
          u"%@中断了，已开始的“%@”在启动时没能完成：%@ 排除之后请选择“重试”继续完成它，无须重启；这次写入只能照这个选择结束。"_s,
          {PlanName::theWrite(planTitle), choice, *otherFailure});
    }
    return LocalizedText(
        u"%@中断了，已开始的“%@”在启动时没能完成，文件系统拒绝%@ %@：%@然后选择“重试”继续完成它，无须重启；这次写入只能照这个选择结束。"_s,
        {PlanName::theWrite(planTitle), choice, operationWord(operation), QString::fromStdString(path.string()),
         whatToDo(errorNumber, flagOf(*this))});
  }
  if (otherFailure) {
    return LocalizedText(
        u"%@中断了，恢复它时出错：%@ 排除之后请选择“重试”，无须重启；或选择“保留现状”结束这次写入，所有文件保持现在的样子。"_s,
        {PlanName::theWrite(planTitle), *otherFailure});
  }
  if (isGone()) {
    return LocalizedText(
        u"%@中断了，恢复它时找不到 %@（它或它所在的文件夹已被移走或删去）。请核对后选择“重试”，无须重启；或选择“保留现状”结束这次写入，所有文件保持现在的样子。"_s,
        {PlanName::theWrite(planTitle), QString::fromStdString(path.string())});
  }
  // An entry inside a temporary copy is named as it is, with the file or skill folder the copy is of.
  if (const std::optional<Path> target = FileTransactionExecutor::targetOfCopy(path)) {
    return LocalizedText(
        u"%@中断了，恢复它时文件系统拒绝%@ %@（%@ 的临时副本中的项目）：%@然后选择“重试”，无须重启；或选择“保留现状”结束这次写入，所有文件保持现在的样子。"_s,
        {PlanName::theWrite(planTitle), operationWord(operation), QString::fromStdString(path.string()),
         QString::fromStdString(target->string()), whatToDo(errorNumber, flagOf(*this))});
  }
  return LocalizedText(
      u"%@中断了，恢复它时文件系统拒绝%@ %@：%@然后选择“重试”，无须重启；或选择“保留现状”结束这次写入，所有文件保持现在的样子。"_s,
      {PlanName::theWrite(planTitle), operationWord(operation), QString::fromStdString(path.string()),
       whatToDo(errorNumber, flagOf(*this))});
}

LocalizedText RefusedRecovery::kept() const {
  return LocalizedText(u"已保留现状，%@已结束：所有文件保持现在的样子。"_s, {PlanName::theWrite(planTitle)});
}

LocalizedText RefusedRecovery::retried() const {
  return LocalizedText(u"已重试，%@已恢复完毕。"_s, {PlanName::theWrite(planTitle)});
}

}  // namespace lumarc
