#include "LumarcApp/Model/State/ConflictedWrite.hpp"

#include <QStringList>

#include <algorithm>

#include "LumarcApp/Model/Plans/PlanName.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Transactions/ProjectStateLocation.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

namespace {

// How many names a list spells out before it says how many there are in all.
constexpr std::size_t kNamesSpelledOut = 3;

QString shown(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// The sentence, followed on a line of its own by the copies a choice left: by name where they are few, else
// the folder that holds them all (a skills folder's holding folder) and how many.
LocalizedText withCopiesLeft(LocalizedText sentence, const std::vector<std::filesystem::path>& left) {
  if (left.empty()) return sentence;
  const std::filesystem::path holder = left.front().parent_path();
  const bool oneHolder = std::all_of(left.begin(), left.end(), [&](const std::filesystem::path& path) {
    return path.parent_path() == holder;
  });
  if (left.size() > kNamesSpelledOut && oneHolder) {
    return LocalizedText(u"%@\n%@"_s,
                         {std::move(sentence), LocalizedText(u"你文件里另有 %@ 份内容留在 %@"_s,
                                                             {QString::number(left.size()), shown(holder)})});
  }
  QStringList paths;
  for (const std::filesystem::path& path : left) paths.push_back(shown(path));
  return LocalizedText(u"%@\n%@"_s, {std::move(sentence), LocalizedText(u"你文件里的其他内容留在：%@"_s, {paths.join(u", "_s)})});
}

// The sentence, followed on a line of its own by each other target the user changed and where the choice keeps
// (`frame` before it is pressed) or kept (after) what it held.
LocalizedText withOtherEdits(LocalizedText sentence, const std::vector<ConflictedWrite::OtherEdit>& edits,
                             QStringView frame) {
  for (const ConflictedWrite::OtherEdit& edit : edits) {
    sentence = LocalizedText(u"%@\n%@"_s, {std::move(sentence),
                                            LocalizedText(frame.toString(), {shown(edit.target), shown(edit.copy)})});
  }
  return sentence;
}

constexpr QStringView kOtherEditAsked = u"%@ 也在之后被改动过：“放回原内容”会把它现在的内容另存为 %@";
constexpr QStringView kOtherEditKept = u"%@ 之前的内容另存为 %@";

}  // namespace

// The separators are translated with the sentence.
LocalizedText ConflictedWrite::names(const std::vector<std::string>& paths) {
  std::vector<LocalizedText::Argument> spelled;
  for (std::size_t index = 0; index < paths.size() && index < kNamesSpelledOut; ++index) {
    spelled.emplace_back(paths[index]);
  }
  LocalizedText joined = spelled.size() == 3   ? LocalizedText(u"%@、%@、%@"_s, spelled)
                         : spelled.size() == 2 ? LocalizedText(u"%@、%@"_s, spelled)
                                               : LocalizedText(u"%@"_s, spelled);
  if (paths.size() <= kNamesSpelledOut) return joined;
  return LocalizedText(u"%@ 等共 %@ 个"_s, {std::move(joined), QString::number(paths.size())});
}

LocalizedText ConflictedWrite::putBackSaying(const std::vector<std::string>& put, const std::vector<std::string>& gone) {
  if (gone.empty()) return LocalizedText(u"%@ 回到写入前的样子"_s, {names(put)});
  const LocalizedText left(u"%@ 所在的文件夹已不在，没有放回"_s, {names(gone)});
  if (put.empty()) return left;
  return LocalizedText(u"%@ 回到写入前的样子，%@"_s, {names(put), left});
}

namespace {


// What "保留现状" does to the whole operation, as the disk has it: what was written stays as it is now, a target
// the write would have left that the disk does not hold stays absent (never "as written"), and the files it
// never reached (or a rollback had put back already) stay as they were before it.
LocalizedText keeping(const ConflictedWrite& conflict) {
  const std::size_t rest = conflict.neverWritten + conflict.undone;
  const QString others = QString::number(rest);
  if (conflict.written.empty() && conflict.absent.empty()) {
    return LocalizedText(u"%@ 保持现在的样子"_s, {ConflictedWrite::names(conflict.goBack)});
  }
  if (conflict.absent.empty()) {
    if (rest == 0) return LocalizedText(u"%@ 保持现在的样子"_s, {ConflictedWrite::names(conflict.written)});
    if (conflict.undone == 0) {
      return LocalizedText(u"%@ 保持现在的样子（已写入），其余 %@ 个从未写入，保持写入前的样子"_s,
                           {ConflictedWrite::names(conflict.written), others});
    }
    return LocalizedText(u"%@ 保持现在的样子（已写入），其余 %@ 个从未写入或已放回，保持写入前的样子"_s,
                         {ConflictedWrite::names(conflict.written), others});
  }
  LocalizedText absent(u"%@ 保持现在的样子（不存在）"_s, {ConflictedWrite::names(conflict.absent)});
  if (!conflict.written.empty()) {
    LocalizedText written(u"%@ 保持现在的样子（已写入）"_s, {ConflictedWrite::names(conflict.written)});
    absent = LocalizedText(u"%@，%@"_s, {std::move(written), std::move(absent)});
  }
  if (rest == 0) return absent;
  if (conflict.undone == 0) {
    return LocalizedText(u"%@，其余 %@ 个从未写入，保持写入前的样子"_s, {std::move(absent), others});
  }
  return LocalizedText(u"%@，其余 %@ 个从未写入或已放回，保持写入前的样子"_s, {std::move(absent), others});
}

// The first folder on the way to `path` (or the path itself) that is a link: what the user replaced.
std::filesystem::path firstLinkOn(const std::filesystem::path& path) {
  const FileManager files;
  std::filesystem::path walked;
  for (const std::filesystem::path& part : path) {
    walked /= part;
    if (files.lstatInfo(walked).type == FileType::symlink) return walked;
  }
  return path;
}

// The file or folder a backup of the operation holds, as the write names it (".agents/skills/old"), rather
// than the backup's own path under the operation's identifier; a path elsewhere is shown whole.
QString backedUp(const std::filesystem::path& backup, const Uuid& operationID) {
  std::filesystem::path inside;
  bool below = false;
  std::filesystem::path previous;
  for (const std::filesystem::path& part : backup) {
    if (below) inside /= part;
    if (!below && part == "backup" && previous == operationID.string()) below = true;
    previous = part;
  }
  return below && !inside.empty() ? shown(inside) : shown(backup);
}

LocalizedText thisOne(bool isFolder) { return LocalizedText(isFolder ? u"这个文件夹"_s : u"这个文件"_s); }

bool namesSibling(const FileTransactionStep& step, const std::string& path) {
  for (const auto* sibling : {&step.temporaryPath, &step.displacedPath, &step.restorePath, &step.discardedPath}) {
    if (*sibling && **sibling == path) return true;
  }
  return false;
}

// Where the step's target lies: its project-state folder, or the transaction's root.
std::filesystem::path targetOf(const LumarcService& service, const FileTransactionJournal& journal,
                               const FileTransactionStep& step) {
  const Path root = step.scope ? ProjectStateLocation::folder(FileManager::resolve(service.paths().applicationSupportRoot()),
                                                              FileManager::resolve(journal.projectPath))
                               : Path(journal.projectPath);
  return root / step.relativePath;
}

// The step a path the recovery found unsafe belongs to: one of its siblings, its target, or a folder above it
// (the root included).
std::optional<std::string> stepOfUnsafePath(const LumarcService& service, const FileTransactionJournal& journal,
                                            const std::string& unsafe) {
  for (const FileTransactionStep& step : journal.steps) {
    if (namesSibling(step, unsafe)) return step.relativePath;
  }
  const std::string folder = unsafe.ends_with('/') ? unsafe : unsafe + "/";
  for (const FileTransactionStep& step : journal.steps) {
    const std::string target = FileManager::standardize(targetOf(service, journal, step)).string();
    if (target == unsafe || target.starts_with(folder)) return step.relativePath;
  }
  return std::nullopt;
}

// Whether `target` holds what it held before the write (nothing, for one the write would have created). Unknown
// is no: the step is then counted among those each choice concerns.
bool holdsWhatItHeld(const LumarcService& service, const std::filesystem::path& target,
                     const FileTransactionStep& step) {
  const FileTransactionExecutor executor(service.paths().operationsRoot(), service.paths().versionsRoot());
  std::optional<std::string> current;
  if (!ignoringOrdinaryErrors([&] { current = executor.currentContentHash(target); })) return false;
  return current == step.beforeHash;
}

// The first target the write reached that holds neither what it left nor what was there before: the one the
// user changed since. A target the write removed as planned, and one it never reached, are not it.
std::optional<std::filesystem::path> changedTarget(const LumarcService& service,
                                                   const FileTransactionJournal& journal,
                                                   const FileTransactionJournal& settled) {
  const FileTransactionExecutor executor(service.paths().operationsRoot(), service.paths().versionsRoot());
  for (const FileTransactionStep& step : settled.steps) {
    if (step.scope || step.state == FileTransactionStepState::pending ||
        step.state == FileTransactionStepState::rolledBack) {
      continue;
    }
    const std::filesystem::path target = targetOf(service, journal, step);
    std::optional<std::string> current;
    if (!ignoringOrdinaryErrors([&] { current = executor.currentContentHash(target); })) continue;
    if (current != step.expectedAfterApply() && current != step.beforeHash) return target;
  }
  return std::nullopt;
}

// The targets other than `relativePath` that hold neither what the write left nor what was there before (the
// user changed them too), with the copy "放回原内容" would keep of each.
std::vector<ConflictedWrite::OtherEdit> otherEditedTargets(const LumarcService& service,
                                                           const FileTransactionJournal& journal,
                                                           const FileTransactionJournal& settled,
                                                           const std::string& relativePath) {
  const FileTransactionExecutor executor(service.paths().operationsRoot(), service.paths().versionsRoot());
  std::vector<ConflictedWrite::OtherEdit> edits;
  for (const FileTransactionStep& step : settled.steps) {
    if (step.scope || step.relativePath == relativePath || step.state == FileTransactionStepState::pending ||
        step.state == FileTransactionStepState::rolledBack) {
      continue;
    }
    const std::filesystem::path target = targetOf(service, journal, step);
    std::optional<std::string> current;
    if (!ignoringOrdinaryErrors([&] { current = executor.currentContentHash(target); })) continue;
    if (!current || current == step.expectedAfterApply() || current == step.beforeHash) continue;
    std::optional<Path> copy;
    ignoringOrdinaryErrors([&] { copy = service.currentContentCopy(journal, step.relativePath); });
    if (copy) edits.push_back({step.relativePath, target, *copy});
  }
  return edits;
}

}  // namespace

std::optional<ConflictedWrite> ConflictedWrite::of(const LumarcService& service,
                                                   const RecoveryReport::Failure& failure) {
  std::string relativePath;
  std::optional<std::string> unsafePath;
  try {
    std::rethrow_exception(failure.error);
  } catch (const FileTransactionError& error) {
    if (error.kind() == FileTransactionError::Case::rollbackConflict) {
      relativePath = error.payload();
    } else if (error.kind() == FileTransactionError::Case::unsafeDestination) {
      unsafePath = error.payload();
    } else {
      return std::nullopt;
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (unsafePath) {
    // Keeping the files as they are writes to no target and follows no link, so it is offered for whatever
    // path of the operation was found unsafe: a copy it had left, a target, or a folder above one.
    std::optional<std::string> found;
    ignoringOrdinaryErrors([&] { found = stepOfUnsafePath(service, service.operation(failure.operationID), *unsafePath); });
    if (!found) return std::nullopt;
    relativePath = *found;
  }
  ConflictedWrite conflict;
  conflict.operationID = failure.operationID;
  conflict.relativePath = relativePath;
  return conflict.again(service);
}

ConflictedWrite ConflictedWrite::again(const LumarcService& service) const {
  ConflictedWrite conflict;
  conflict.operationID = operationID;
  conflict.relativePath = relativePath;
  conflict.file = relativePath;
  conflict.planTitle = planTitle;
  const std::filesystem::path operation = service.paths().operationsRoot() / operationID.string();
  conflict.original = operation / "backup" / relativePath;
  ignoringOrdinaryErrors([&] {
    const FileTransactionJournal journal = service.operation(operationID);
    ignoringOrdinaryErrors([&] { conflict.planTitle = PlanName::titleOf(service.plan(journal.planID)); });
    const FileTransactionJournal settled = service.settledOperation(journal);
    for (const FileTransactionStep& step : settled.steps) {
      // The program's own records of a project are no files of the user's.
      if (!step.scope) {
        conflict.touched.push_back(step.relativePath);
        if (step.state == FileTransactionStepState::pending) {
          ++conflict.neverWritten;
        } else if (step.state == FileTransactionStepState::rolledBack) {
          ++conflict.undone;
        } else if (step.state == FileTransactionStepState::staged &&
                   holdsWhatItHeld(service, targetOf(service, journal, step), step)) {
          // Its copy waits beside the target (or was taken away by a choice cut short), and the target holds
          // what it held: putting the original back has nothing to do there, so neither choice counts it as
          // written.
          ++conflict.neverWritten;
        } else {
          const bool missing = step.action != FileTransactionAction::remove &&
                               FileManager().lstatInfo(targetOf(service, journal, step)).type == FileType::missing;
          if (step.state == FileTransactionStepState::staged) {
            // The program never wrote it, though the target changed since (the user's own edit): putting the
            // original back still has something to do there, but it is never named as the program's write
            // staying "as it is now".
            ++conflict.neverWritten;
            if (!missing) conflict.goBack.push_back(step.relativePath);
          } else {
            conflict.goBack.push_back(step.relativePath);
            (missing ? conflict.absent : conflict.written).push_back(step.relativePath);
          }
        }
      }
      for (const std::string& copy : step.keptCopies.value_or(std::vector<std::string>{})) {
        if (FileManager().lstatInfo(Path(copy)).type != FileType::missing)
          conflict.copiesLeft.emplace_back(copy);
      }
      if (step.relativePath != relativePath) continue;
      conflict.file = targetOf(service, journal, step);
      if (!step.beforeHash) conflict.original.reset();
    }
    conflict.obstacle = service.originalBackObstacle(journal);
    conflict.currentCopy = service.currentContentCopy(journal, relativePath);
    if (!conflict.obstacle) conflict.otherEdits = otherEditedTargets(service, journal, settled, relativePath);
    if (conflict.obstacle && conflict.obstacle->kind == OriginalBackObstacle::Kind::backupChanged) {
      conflict.changed = changedTarget(service, journal, settled);
    }
  });
  std::erase_if(conflict.copiesLeft,
                [&](const std::filesystem::path& copy) { return copy == conflict.currentCopy; });
  // Where the journal could not be read again, the one file named is all that can be said.
  if (conflict.touched.empty()) conflict.touched.push_back(relativePath);
  if (conflict.goBack.empty()) conflict.goBack.push_back(relativePath);
  const FileManager files;
  const FileType type = files.lstatInfo(conflict.file).type;
  conflict.isFolder = type == FileType::directory || type == FileType::symlink ||
                      (conflict.original && files.lstatInfo(*conflict.original).type == FileType::directory);
  if (conflict.changed) {
    const FileType changedType = files.lstatInfo(*conflict.changed).type;
    conflict.changedIsFolder = changedType == FileType::directory || changedType == FileType::symlink;
  }
  if (type == FileType::missing) conflict.currentCopy.reset();
  if (!conflict.currentCopy && !conflict.obstacle && type != FileType::missing) {
    conflict.currentCopy = FileTransactionExecutor::currentContentCopy(conflict.file, operationID);
  }
  return conflict;
}

LocalizedText ConflictedWrite::question() const {
  const LocalizedText write = PlanName::theWrite(planTitle);
  const LocalizedText keeps = keeping(*this);
  if (obstacle) {
    switch (obstacle->kind) {
      case OriginalBackObstacle::Kind::unsafeSibling:
        return LocalizedText(
            u"%@中断了，无法自动完成或回滚：它留下的副本 %@ 已被换成链接或特殊文件，程序不会跟随或删除它。请核对后选择“保留现状”：%@，备份里没有的内容一概不删。"_s,
            {write, shown(obstacle->path), keeps});
      case OriginalBackObstacle::Kind::backupChanged:
        return LocalizedText(
            u"%@中断了，无法自动完成或回滚：%@ 在之后被改动过，而这次写入为 %@ 留的备份已缺失或被改动，原来的内容无法放回。请核对%@后选择“保留现状”：%@。"_s,
            {write, shown(changed.value_or(file)), backedUp(obstacle->path, operationID),
             thisOne(changed ? changedIsFolder : isFolder), keeps});
      case OriginalBackObstacle::Kind::unsafeTarget:
        return LocalizedText(
            u"%@中断了，无法自动完成或回滚：%@ 已被换成链接或不能再安全写入，程序不会跟随它。请核对后选择“保留现状”：%@，不跟随链接，备份里没有的内容一概不删。"_s,
            {write, shown(firstLinkOn(obstacle->path)), keeps});
    }
  }
  // A target that is gone has one state, said once where "保留现状" names it as absent; nothing of it is copied.
  if (FileManager().lstatInfo(file).type == FileType::missing) {
    return withCopiesLeft(
        withOtherEdits(
            LocalizedText(
                u"%@中断了，无法自动完成或回滚：它写过的文件在之后被删去或改动了。请核对后选择：“保留现状”让 %@；“放回原内容”把 %@ 放回写入前的样子。"_s,
                {write, keeps, names(goBack)}),
            otherEdits, kOtherEditAsked),
        copiesLeft);
  }
  const QString copy = currentCopy ? shown(*currentCopy) : QString();
  if (!original) {
    // Whether the interrupted write created it is not known (its copies may be gone); only that there was
    // none when it began.
    return withCopiesLeft(
        withOtherEdits(
            LocalizedText(
                u"%@中断了，无法自动完成或回滚：%@ 在之后被改动过，写入前它并不存在。请核对后选择：“保留现状”让 %@；“放回原内容”把 %@ 放回写入前的样子，%@现在的内容另存为 %@。"_s,
                {write, shown(file), keeps, names(goBack), thisOne(isFolder), copy}),
            otherEdits, kOtherEditAsked),
        copiesLeft);
  }
  return withCopiesLeft(
      withOtherEdits(
          LocalizedText(
              u"%@中断了，无法自动完成或回滚：%@ 在之后被改动过。请核对%@后选择：“保留现状”让 %@；“放回原内容”把 %@ 放回写入前的样子，%@现在的内容另存为 %@。"_s,
              {write, shown(file), thisOne(isFolder), keeps, names(goBack), thisOne(isFolder), copy}),
          otherEdits, kOtherEditAsked),
      copiesLeft);
}

LocalizedText ConflictedWrite::kept(const std::optional<std::filesystem::path>& originalCopy,
                                    const std::vector<std::filesystem::path>& left) const {
  const LocalizedText write = PlanName::theWrite(planTitle);
  const LocalizedText keeps = keeping(*this);
  // The copy that holds the original is named in the sentence itself, not once more among the others.
  std::vector<std::filesystem::path> others;
  std::copy_if(left.begin(), left.end(), std::back_inserter(others),
               [&](const std::filesystem::path& path) { return !originalCopy || path != *originalCopy; });
  if (!original) {
    return withCopiesLeft(LocalizedText(u"已保留现状，%@已结束：%@。"_s, {write, keeps}), others);
  }
  if (!originalCopy) {
    return withCopiesLeft(LocalizedText(u"已保留现状，%@已结束：%@；没有留下 %@ 写入前内容的副本。"_s,
                                        {write, keeps, shown(file)}),
                          others);
  }
  return withCopiesLeft(LocalizedText(u"已保留现状，%@已结束：%@；%@ 写入前的内容在 %@。"_s,
                                      {write, keeps, shown(file), shown(*originalCopy)}),
                        others);
}

LocalizedText ConflictedWrite::restored(const std::optional<std::filesystem::path>& copy,
                                        const std::vector<OtherEdit>& otherCopies,
                                        const std::vector<std::filesystem::path>& left,
                                        const std::vector<std::string>& folderGone) const {
  // The copies this choice made are named in the sentence itself, not once more among the others.
  std::vector<std::filesystem::path> others;
  std::copy_if(left.begin(), left.end(), std::back_inserter(others), [&](const std::filesystem::path& path) {
    return (!copy || path != *copy) && std::none_of(otherCopies.begin(), otherCopies.end(),
                                                    [&](const OtherEdit& edit) { return edit.copy == path; });
  });
  if (!folderGone.empty()) {
    std::vector<std::string> put;
    std::copy_if(goBack.begin(), goBack.end(), std::back_inserter(put), [&](const std::string& path) {
      return std::find(folderGone.begin(), folderGone.end(), path) == folderGone.end();
    });
    const LocalizedText done = putBackSaying(put, folderGone);
    return withCopiesLeft(
        withOtherEdits(copy ? LocalizedText(u"已放回原内容：%@；%@ 之前的内容另存为 %@。"_s, {done, shown(file), shown(*copy)})
                            : LocalizedText(u"已放回原内容：%@。"_s, {done}),
                       otherCopies, kOtherEditKept),
        others);
  }
  return withCopiesLeft(
      withOtherEdits(copy ? LocalizedText(u"已放回原内容：%@ 回到写入前的样子，%@ 之前的内容另存为 %@。"_s,
                                          {names(goBack), shown(file), shown(*copy)})
                          : LocalizedText(u"已放回原内容：%@ 回到写入前的样子。"_s, {names(goBack)}),
                     otherCopies, kOtherEditKept),
      others);
}

}  // namespace lumarc
