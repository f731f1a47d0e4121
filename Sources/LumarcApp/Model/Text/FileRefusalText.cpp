#include "LumarcApp/Model/Text/FileRefusalText.hpp"

#include <cerrno>

namespace lumarc::filerefusal {

using namespace Qt::Literals::StringLiterals;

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
// A flag read from the path names the one command that lifts it; unread, both are offered.
LocalizedText whatToDo(int errorNumber, RefusingFlag flag) {
  switch (errorNumber) {
    case EPERM:
      if (flag == RefusingFlag::immutable) {
        return LocalizedText(u"这个文件或文件夹被设为不可更改（chattr +i），请先解除（chattr -i），"_s);
      }
      if (flag == RefusingFlag::appendOnly) {
        return LocalizedText(u"这个文件或文件夹被设为只能追加（chattr +a），请先解除（chattr -a），"_s);
      }
      return LocalizedText(
          u"这个文件或文件夹被设为不可更改或只能追加（chattr +i / +a），请先解除（chattr -i 或 chattr -a），"_s);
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

}  // namespace lumarc::filerefusal
