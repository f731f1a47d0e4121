#include "LumarcApp/Model/State/ConflictedWrite.hpp"

#include <QStringList>

#include <algorithm>

#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Transactions/ProjectStateLocation.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

namespace {

QString shown(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// The sentence, followed on a line of its own by the copies a choice left.
LocalizedText withCopiesLeft(LocalizedText sentence, const std::vector<std::filesystem::path>& left) {
  if (left.empty()) return sentence;
  QStringList paths;
  for (const std::filesystem::path& path : left) paths.push_back(shown(path));
  return LocalizedText(u"%@\n%@"_s, {std::move(sentence), LocalizedText(u"另有内容留在：%@"_s, {paths.join(u", "_s)})});
}

bool namesSibling(const FileTransactionStep& step, const std::string& path) {
  for (const auto* sibling : {&step.temporaryPath, &step.displacedPath, &step.restorePath, &step.discardedPath}) {
    if (*sibling && **sibling == path) return true;
  }
  return false;
}

}  // namespace

std::optional<ConflictedWrite> ConflictedWrite::of(const LumarcService& service,
                                                   const RecoveryReport::Failure& failure) {
  std::string relativePath;
  std::optional<std::string> unsafeSibling;
  try {
    std::rethrow_exception(failure.error);
  } catch (const FileTransactionError& error) {
    if (error.kind() == FileTransactionError::Case::rollbackConflict) {
      relativePath = error.payload();
    } else if (error.kind() == FileTransactionError::Case::unsafeDestination) {
      unsafeSibling = error.payload();
    } else {
      return std::nullopt;
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (unsafeSibling) {
    // Only a copy the operation itself had left, replaced by a link or special file, makes this a choice: any
    // other unsafe path is the root or a target, which the program must not write to at all.
    std::optional<std::string> found;
    ignoringOrdinaryErrors([&] {
      for (const FileTransactionStep& step : service.operation(failure.operationID).steps) {
        if (namesSibling(step, *unsafeSibling)) found = step.relativePath;
      }
    });
    if (!found) return std::nullopt;
    relativePath = *found;
  }
  ConflictedWrite conflict;
  conflict.operationID = failure.operationID;
  conflict.relativePath = relativePath;
  return conflict.again(service);
}

ConflictedWrite ConflictedWrite::again(const LumarcService& service) const {
  ConflictedWrite conflict{operationID, relativePath, relativePath, {}, std::nullopt, std::nullopt};
  const std::filesystem::path operation = service.paths().operationsRoot() / operationID.string();
  conflict.original = operation / "backup" / relativePath;
  ignoringOrdinaryErrors([&] {
    const FileTransactionJournal journal = service.operation(operationID);
    for (const FileTransactionStep& step : journal.steps) {
      if (step.relativePath != relativePath) continue;
      const Path root = step.scope ? ProjectStateLocation::folder(FileManager::resolve(service.paths().applicationSupportRoot()),
                                                                  FileManager::resolve(journal.projectPath))
                                   : Path(journal.projectPath);
      conflict.file = root / step.relativePath;
      if (!step.beforeHash) conflict.original.reset();
    }
    conflict.obstacle = service.originalBackObstacle(journal);
    conflict.currentCopy = service.currentContentCopy(journal, relativePath);
  });
  if (!conflict.currentCopy && !conflict.obstacle) {
    conflict.currentCopy = FileTransactionExecutor::currentContentCopy(conflict.file, operationID);
  }
  return conflict;
}

LocalizedText ConflictedWrite::question() const {
  if (obstacle) {
    switch (obstacle->kind) {
      case OriginalBackObstacle::Kind::unsafeSibling:
        return LocalizedText(
            u"中断的写入操作无法自动完成或回滚：它留下的副本 %@ 已被换成链接或特殊文件，程序不会跟随或删除它。请核对后选择“保留现状”：每个文件保持现在的内容，备份里没有的内容一概不删。"_s,
            {shown(obstacle->path)});
      case OriginalBackObstacle::Kind::backupChanged:
        return LocalizedText(
            u"中断的写入操作无法自动完成或回滚：%@ 在之后被改动过，而原来的内容无法放回，因为备份 %@ 已缺失或被改动。请核对这个文件后选择“保留现状”，让它保持现在的内容。"_s,
            {shown(file), shown(obstacle->path)});
      case OriginalBackObstacle::Kind::unsafeTarget:
        return LocalizedText(
            u"中断的写入操作无法自动完成或回滚：%@ 在之后被改动过，而原来的内容无法放回，因为 %@ 已不能安全写入（例如被换成了链接）。请核对后选择“保留现状”，让它保持现在的内容。"_s,
            {shown(file), shown(obstacle->path)});
    }
  }
  const QString copy = currentCopy ? shown(*currentCopy) : QString();
  if (!original) {
    // Whether the interrupted write created the file is not known (its copies may be gone); only that there
    // was none when it began.
    return LocalizedText(
        u"中断的写入操作无法自动完成或回滚：%@ 在之后被改动过；写入开始前这里没有这个文件。请核对这个文件后选择：“保留现状”让它保持现在的内容；“放回原内容”移走这个文件，现在的内容另存为 %@。"_s,
        {shown(file), copy});
  }
  return LocalizedText(
      u"中断的写入操作无法自动完成或回滚：%@ 在之后被改动过。请核对这个文件后选择：“保留现状”让它保持现在的内容，原来的内容留在 %@；“放回原内容”把原来的内容放回这里，现在的内容另存为 %@。"_s,
      {shown(file), shown(*original), copy});
}

LocalizedText ConflictedWrite::kept(const std::vector<std::filesystem::path>& left) const {
  if (!original) {
    return withCopiesLeft(LocalizedText(u"已保留 %@ 现在的内容，这次中断的写入操作已结束。"_s, {shown(file)}), left);
  }
  return withCopiesLeft(LocalizedText(u"已保留 %@ 现在的内容，这次中断的写入操作已结束；原来的内容留在 %@。"_s,
                                      {shown(file), shown(*original)}),
                        left);
}

LocalizedText ConflictedWrite::restored(const std::optional<std::filesystem::path>& copy,
                                        const std::vector<std::filesystem::path>& left) const {
  // The copy this choice made is named in the sentence itself, not once more among the others.
  std::vector<std::filesystem::path> others;
  std::copy_if(left.begin(), left.end(), std::back_inserter(others),
               [&](const std::filesystem::path& path) { return !copy || path != *copy; });
  if (!original) {
    return withCopiesLeft(
        copy ? LocalizedText(u"已移走 %@（写入开始前这里没有这个文件），它之前的内容另存为 %@。"_s,
                             {shown(file), shown(*copy)})
             : LocalizedText(u"已移走 %@（写入开始前这里没有这个文件）。"_s, {shown(file)}),
        others);
  }
  return withCopiesLeft(
      copy ? LocalizedText(u"已把原来的内容放回 %@，它之前的内容另存为 %@。"_s, {shown(file), shown(*copy)})
           : LocalizedText(u"已把原来的内容放回 %@。"_s, {shown(file)}),
      others);
}

}  // namespace lumarc
