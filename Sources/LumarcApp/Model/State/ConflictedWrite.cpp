#include "LumarcApp/Model/State/ConflictedWrite.hpp"

#include <QStringList>

#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Transactions/ProjectStateLocation.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

namespace {

QString shown(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// The sentence, followed on a line of its own by the copies a choice left beside their targets.
LocalizedText withCopiesLeft(LocalizedText sentence, const std::vector<std::filesystem::path>& left) {
  if (left.empty()) return sentence;
  QStringList paths;
  for (const std::filesystem::path& path : left) paths.push_back(shown(path));
  return LocalizedText(u"%@\n%@"_s, {std::move(sentence), LocalizedText(u"另有内容留在目标旁边：%@"_s,
                                                                          {paths.join(u", "_s)})});
}

}  // namespace

std::optional<ConflictedWrite> ConflictedWrite::of(const LumarcService& service,
                                                   const RecoveryReport::Failure& failure) {
  std::string relativePath;
  try {
    std::rethrow_exception(failure.error);
  } catch (const FileTransactionError& error) {
    if (error.kind() != FileTransactionError::Case::rollbackConflict) return std::nullopt;
    relativePath = error.payload();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const std::filesystem::path operation = service.paths().operationsRoot() / failure.operationID.string();
  ConflictedWrite conflict{failure.operationID, relativePath, operation / "backup" / relativePath, {}};
  ignoringOrdinaryErrors([&] {
    const FileTransactionJournal journal = service.operation(failure.operationID);
    for (const FileTransactionStep& step : journal.steps) {
      if (step.relativePath != relativePath) continue;
      const Path root = step.scope ? ProjectStateLocation::folder(FileManager::resolve(service.paths().applicationSupportRoot()),
                                                                  FileManager::resolve(journal.projectPath))
                                   : Path(journal.projectPath);
      conflict.file = root / step.relativePath;
      if (!step.beforeHash) conflict.original.reset();
    }
  });
  conflict.currentCopy = FileTransactionExecutor::currentContentCopy(conflict.file, conflict.operationID);
  return conflict;
}

LocalizedText ConflictedWrite::question() const {
  if (!original) {
    return LocalizedText(
        u"中断的写入操作无法自动完成或回滚：%@ 在之后被改动过，这个文件是这次写入新建的。请核对这个文件后选择：“保留现状”让它保持现在的内容；“放回原内容”移走这个文件，现在的内容另存为 %@。"_s,
        {shown(file), shown(currentCopy)});
  }
  return LocalizedText(
      u"中断的写入操作无法自动完成或回滚：%@ 在之后被改动过。请核对这个文件后选择：“保留现状”让它保持现在的内容，原来的内容留在 %@；“放回原内容”把原来的内容放回这里，现在的内容另存为 %@。"_s,
      {shown(file), shown(*original), shown(currentCopy)});
}

LocalizedText ConflictedWrite::kept(const std::vector<std::filesystem::path>& left) const {
  if (!original) {
    return withCopiesLeft(LocalizedText(u"已保留 %@ 现在的内容，这次中断的写入操作已结束。"_s, {shown(file)}), left);
  }
  return withCopiesLeft(LocalizedText(u"已保留 %@ 现在的内容，这次中断的写入操作已结束；原来的内容留在 %@。"_s,
                                      {shown(file), shown(*original)}),
                        left);
}

LocalizedText ConflictedWrite::restored(bool copied, const std::vector<std::filesystem::path>& left) const {
  if (!original) {
    return withCopiesLeft(
        copied ? LocalizedText(u"已移走这次写入新建的 %@，它之前的内容另存为 %@。"_s, {shown(file), shown(currentCopy)})
               : LocalizedText(u"已移走这次写入新建的 %@。"_s, {shown(file)}),
        left);
  }
  return withCopiesLeft(
      copied ? LocalizedText(u"已把原来的内容放回 %@，它之前的内容另存为 %@。"_s, {shown(file), shown(currentCopy)})
             : LocalizedText(u"已把原来的内容放回 %@。"_s, {shown(file)}),
      left);
}

}  // namespace lumarc
