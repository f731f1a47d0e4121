/*
 * Gives each reason its code and Chinese sentence, and fills the "%@" slots that three of the
 * sentences have. The slot values are settled at construction and used twice: messageOf puts them
 * into the sentence for what(), while text() hands them to LocalizedText together with the
 * unfilled sentence.
 */
#include "LumarcApp/Model/Updates/UpdateError.hpp"

#include <string_view>

#include "LumarcApp/Model/Updates/UpdateDiskSpace.hpp"

namespace lumarc {

namespace {

// Both members point at string literals, which last as long as the program, so a copy of this
// struct can be returned freely.
struct ReasonWording {
  std::string_view code;
  const char16_t* sentence;
};

ReasonWording wording(UpdateError::Reason reason) {
  using Reason = UpdateError::Reason;
  // There is no default label, so a compiler that warns about unhandled enumerators can point out
  // a new reason without wording.
  switch (reason) {
    case Reason::serverUntrusted:
      return {"UPDATE_SERVER_UNTRUSTED", u"无法确认更新服务器的身份，已停止更新。"};
    case Reason::insecureRedirect:
      return {"UPDATE_INSECURE_REDIRECT", u"更新服务器把请求转到了不安全的地址，已停止更新。"};
    case Reason::tooManyRedirects:
      return {"UPDATE_TOO_MANY_REDIRECTS", u"更新服务器把请求转到别的地址超过 5 次（重定向太多），已停止更新。"};
    case Reason::serverRefused:
      return {"UPDATE_SERVER_REFUSED", u"更新服务器没有提供所需的文件，请稍后再试。"};
    case Reason::timedOut:
      return {"UPDATE_TIMED_OUT", u"更新服务器长时间没有响应，请稍后再试。"};
    case Reason::tooSlow:
      return {"UPDATE_TOO_SLOW", u"更新服务器传送得太慢，没有在限定的时间内完成，已停止更新，请稍后再试。"};
    case Reason::tooLarge:
      return {"UPDATE_TOO_LARGE", u"更新服务器返回的内容超出允许的大小，已停止更新。"};
    case Reason::signatureInvalid:
      return {"UPDATE_SIGNATURE_INVALID", u"更新信息的签名无法验证，已停止更新。"};
    case Reason::feedInvalid:
      return {"UPDATE_FEED_INVALID", u"更新信息的格式无法识别，已停止更新。"};
    case Reason::archiveMismatch:
      return {"UPDATE_ARCHIVE_MISMATCH", u"下载的更新包与签名信息不符，已停止安装，程序没有改动。"};
    case Reason::archiveInvalid:
      return {"UPDATE_ARCHIVE_INVALID", u"更新包的内容无法安全解开，已停止安装，程序没有改动。"};
    case Reason::locationUnsupported:
      return {"UPDATE_LOCATION_UNSUPPORTED",
              u"%@ 不是鸾匣安装的，更新会把它从安装文件夹中删除，所以没有更新。"
              u"请把鸾匣安装到只属于它的文件夹，例如 ~/.local/opt/lumarc。"};
    case Reason::installRecordMissing:
      return {"UPDATE_INSTALL_RECORD_MISSING",
              u"安装文件夹 %@ 里没有鸾匣的安装记录，无法确认其中只有鸾匣的文件，所以没有更新。"
              u"请把新版本安装到只属于鸾匣的文件夹，例如 ~/.local/opt/lumarc。"};
    case Reason::notEnoughRoom:
      return {"UPDATE_NOT_ENOUGH_ROOM",
              u"磁盘空间不够：这次更新至少需要 %@ 的可用空间，现在只有 %@。已停止安装，程序没有改动；"
              u"请腾出空间后再试。"};
    case Reason::installFailed:
      return {"UPDATE_INSTALL_FAILED", u"新版本未能安装，原来的程序保持不变。"};
    case Reason::unavailable:
      return {"UPDATE_UNAVAILABLE", u"更新服务暂时不可用，请重新打开应用后再试。"};
  }
  // Reached only by a value that matches no case, such as a number cast to Reason; the function
  // must still return something.
  return {"UPDATE_UNAVAILABLE", u"更新服务暂时不可用，请重新打开应用后再试。"};
}

// The reasons whose sentence has one slot, filled with the detail itself. A new sentence of that
// kind must be added here, or its "%@" stays in the message.
bool showsDetail(UpdateError::Reason reason) {
  return reason == UpdateError::Reason::locationUnsupported || reason == UpdateError::Reason::installRecordMissing;
}

QStringList shownOf(UpdateError::Reason reason, const std::string& detail) {
  if (showsDetail(reason)) return {QString::fromStdString(detail)};
  return {};
}

// The Chinese sentence with its values, for what(): what a log or a test sees.
std::string messageOf(UpdateError::Reason reason, const QStringList& shown) {
  const QString key = QString::fromUtf16(wording(reason).sentence);
  QString message;
  qsizetype start = 0;
  for (const QString& value : shown) {
    // The search goes on behind the last slot, so a "%@" inside a value is not taken for a slot.
    // With "a %@ b %@" and the values X and Y, the slots are found at 2 and 7, start moves to 4
    // and then 9, and the result is "a X b Y". Values beyond the last slot are dropped, and slots
    // without a value stay as they are.
    const qsizetype slot = key.indexOf(QStringLiteral("%@"), start);
    if (slot < 0) break;
    message += key.mid(start, slot - start) + value;
    start = slot + 2;
  }
  return (message + key.mid(start)).toStdString();
}

}  // namespace

// The detail is copied, not moved, because shownOf reads it in the same argument list and the
// order of evaluation there is not fixed.
UpdateError::UpdateError(Reason reason, std::string detail)
    : UpdateError(reason, detail, shownOf(reason, detail)) {}

// The base class is initialised before the members, so messageOf reads the values before shown_
// takes them over.
UpdateError::UpdateError(Reason reason, std::string detail, QStringList shown)
    : LumarcCodedError(std::string(wording(reason).code), messageOf(reason, shown)),
      reason_(reason),
      detail_(std::move(detail)),
      shown_(std::move(shown)) {}

UpdateError UpdateError::notEnoughRoomFor(std::uint64_t needed, std::uint64_t available) {
  // The detail keeps the exact byte counts, while the sentence gets rounded sizes. Their order
  // must match the sentence's slots: needed first, then available.
  return UpdateError(Reason::notEnoughRoom,
                     std::to_string(needed) + " bytes needed, " + std::to_string(available) + " available",
                     {sizeText(needed, Rounding::up), sizeText(available, Rounding::down)});
}

LocalizedText UpdateError::text() const {
  std::vector<LocalizedText::Argument> arguments;
  for (const QString& value : shown_) arguments.emplace_back(value);
  return LocalizedText(QString::fromUtf16(wording(reason_).sentence), arguments);
}

}  // namespace lumarc
