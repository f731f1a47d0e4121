#include "LumarcApp/Model/State/RefusedRecovery.hpp"

#include <cerrno>
#include <string_view>
#include <system_error>

#include "LumarcApp/Model/Plans/PlanName.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Support/PlatformError.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

namespace {

// The errors by which a file system refuses a step that will go through once the user lifts the obstacle.
bool isRefusal(int errorNumber) {
  switch (errorNumber) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EIO:
    case EBUSY:
    case ENOSPC:
    case EDQUOT:
      return true;
    default:
      return false;
  }
}

// What the recovery was doing to the path, by the name the file layer gives the call.
LocalizedText operationWord(std::string_view operation) {
  for (const std::string_view move : {"moveNoReplace", "exchange"}) {
    if (operation == move) return LocalizedText(u"移动"_s);
  }
  for (const std::string_view removal : {"remove", "removeFile", "removeEmptyDirectory"}) {
    if (operation == removal) return LocalizedText(u"删去"_s);
  }
  if (operation == "copy") return LocalizedText(u"复制"_s);
  for (const std::string_view read :
       {"read", "open", "list", "lstat", "fstat", "statx", "readlink", "resolve"}) {
    if (operation == read) return LocalizedText(u"读取"_s);
  }
  return LocalizedText(u"写入"_s);
}

// What lifts the obstacle, by the errno: a permission denied is the owner or mode of the path or a folder
// above it; an operation not permitted on a file the user may write is a flag on the file itself.
LocalizedText whatToDo(int errorNumber) {
  switch (errorNumber) {
    case EPERM:
      return LocalizedText(
          u"这个文件或文件夹被设为不可更改或只能追加（chattr +i / +a），请先解除（chattr -i），"_s);
    case EACCES:
      return LocalizedText(u"没有权限，请检查它和它所在文件夹的所有者与权限并改好，"_s);
    case EROFS:
      return LocalizedText(u"它所在的文件系统是只读的，请以可写方式重新挂载，"_s);
    case EIO:
      return LocalizedText(u"读写磁盘时出错，请检查磁盘和连接，"_s);
    case EBUSY:
      return LocalizedText(u"它正被占用（例如是一个挂载点），请先解除占用，"_s);
    default:
      return LocalizedText(u"磁盘空间不足，请清理空间，"_s);
  }
}

LocalizedText theWrite(const QString& planTitle) {
  if (planTitle.isEmpty()) return LocalizedText(u"一次写入"_s);
  return LocalizedText(u"“%@”这次写入"_s, {planTitle});
}

}  // namespace

RefusedRecovery RefusedRecovery::of(const LumarcService& service, const RecoveryReport::Failure& failure) {
  RefusedRecovery refused;
  refused.operationID = failure.operationID;
  try {
    std::rethrow_exception(failure.error);
  } catch (const PlatformError& error) {
    refused.path = error.path();
    refused.operation = error.operation();
    refused.errorNumber = error.errorNumber();
  } catch (const std::filesystem::filesystem_error& error) {
    refused.path = error.path1();
    refused.operation = "write";
    const std::error_category& category = error.code().category();
    if (category == std::generic_category() || category == std::system_category()) {
      refused.errorNumber = error.code().value();
    }
  } catch (...) {
  }
  if (!isRefusal(refused.errorNumber) || refused.path.empty()) {
    refused.otherFailure = LocalizedText(UserFacingText::error(failure.error));
  }
  ignoringOrdinaryErrors([&] {
    refused.planTitle = PlanName::of(service.plan(service.operation(failure.operationID).planID)).title;
  });
  return refused;
}

LocalizedText RefusedRecovery::question() const {
  if (otherFailure) {
    return LocalizedText(
        u"%@中断了，恢复它时出错：%@ 排除之后请选择“重试”，无须重启；或选择“保留现状”结束这次写入，所有文件保持现在的样子。"_s,
        {theWrite(planTitle), *otherFailure});
  }
  return LocalizedText(
      u"%@中断了，恢复它时文件系统拒绝%@ %@：%@然后选择“重试”，无须重启；或选择“保留现状”结束这次写入，所有文件保持现在的样子。"_s,
      {theWrite(planTitle), operationWord(operation), QString::fromStdString(path.string()),
       whatToDo(errorNumber)});
}

LocalizedText RefusedRecovery::kept() const {
  return LocalizedText(u"已保留现状，%@已结束：所有文件保持现在的样子。"_s, {theWrite(planTitle)});
}

LocalizedText RefusedRecovery::retried() const {
  return LocalizedText(u"已重试，%@已恢复完毕。"_s, {theWrite(planTitle)});
}

}  // namespace lumarc
