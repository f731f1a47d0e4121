/*
 * Hands out a file's bytes only after they pass each check, and turns a failed check into one
 * translated line for the user. read looks at the file type first, then reads a bounded prefix,
 * then checks size and hash; the first check to fail decides the VerifiedCopyProblem.
 * verifiedCopyProblemLine words that result in one of two ways, depending on whether the file was
 * a prepared copy.
 */
#include "LumarcApp/Model/Plans/VerifiedCopy.hpp"

#include <exception>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcCore/Support/Sha256.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

namespace {

// What went wrong with a copy the plan prepared, said after the file it is for.
QString preparedProblem(VerifiedCopyProblem problem) {
  // No default label, so a compiler that checks switches can point out a new enumerator;
  // unreadable leaves the switch for the last return.
  switch (problem) {
    case VerifiedCopyProblem::missing:
      return u"计划准备的内容已不存在，无法核对"_s;
    case VerifiedCopyProblem::notAFile:
      return u"计划准备的内容不是普通文件，无法核对"_s;
    case VerifiedCopyProblem::tooLarge:
      return u"计划准备的内容过大，无法核对"_s;
    case VerifiedCopyProblem::hashMismatch:
      return u"计划准备的内容在生成计划后被改动，与计划记录的指纹不符"_s;
    case VerifiedCopyProblem::unreadable:
      break;
  }
  return u"计划准备的内容无法读取，无法核对"_s;
}

}  // namespace

QString verifiedCopyProblemLine(VerifiedCopyProblem problem, const LocalizedText::Argument& file, bool prepared) {
  if (prepared) return L10n::tr(LocalizedText(u"%@：%@"_s, {file, LocalizedText(preparedProblem(problem))}));
  switch (problem) {
    case VerifiedCopyProblem::missing:
      return L10n::tr(LocalizedText(u"内容缺失，无法核对：%@"_s, {file}));
    case VerifiedCopyProblem::notAFile:
      return L10n::tr(LocalizedText(u"不是普通文件，无法核对：%@"_s, {file}));
    case VerifiedCopyProblem::tooLarge:
      return L10n::tr(LocalizedText(u"内容过大，无法核对：%@"_s, {file}));
    case VerifiedCopyProblem::hashMismatch:
      return L10n::tr(LocalizedText(u"内容与计划记录的指纹不符：%@"_s, {file}));
    case VerifiedCopyProblem::unreadable:
      break;
  }
  return L10n::tr(LocalizedText(u"内容无法读取，无法核对：%@"_s, {file}));
}

std::variant<std::string, VerifiedCopyProblem> VerifiedCopy::read(
    const Path& path, const std::optional<std::string>& expectedHash, const FileManager& fileManager,
    std::uint64_t byteLimit) {
  // lstat describes a link itself and not its target, so a symbolic link ends as notAFile even
  // when it points to a regular file.
  const FileInfo info = fileManager.lstatInfo(path);
  if (info.type == FileType::missing) return VerifiedCopyProblem::missing;
  if (info.type != FileType::regular) return VerifiedCopyProblem::notAFile;
  std::string bytes;
  try {
    // One byte past the limit tells a file at the limit from a larger one (it may have grown since lstat).
    bytes = fileManager.readPrefix(path, byteLimit + 1, true);
  } catch (const std::exception&) {
    return VerifiedCopyProblem::unreadable;
  }
  // With a byteLimit of 10, up to 11 bytes are asked for: 10 bytes pass, 11 are tooLarge.
  if (bytes.size() > byteLimit) return VerifiedCopyProblem::tooLarge;
  // An absent hash is reported as hashMismatch without hashing anything.
  if (!expectedHash || Sha256::hex(bytes) != *expectedHash) return VerifiedCopyProblem::hashMismatch;
  return bytes;
}

}  // namespace lumarc
