#include <algorithm>
#include <array>
#include <utility>

#include "LumarcCore/Transactions/FileTransaction.hpp"

// Finishing a journal that was committed before its process died.

namespace lumarc {

std::optional<Path> FileTransactionExecutor::safeTarget(const FileTransactionStep& step,
                                                        const std::string& projectPath) const {
  try {
    return locateChecked(step.scope, step.relativePath, transactionRoot(projectPath)).target;
  } catch (const FileTransactionError&) {
    return std::nullopt;
  }
}

void FileTransactionExecutor::finishCommittedLocked(FileTransactionJournal journal,
                                                    const FinishCommitted& finishCommitted) const {
  // Every displaced sibling is judged before any is deleted, so that a conflict leaves the operation exactly
  // as the dead apply left it.
  std::vector<Path> displaced;
  for (const FileTransactionStep& step : journal.steps) {
    // A root or path that is no longer safe: nothing beside it is touched, and the commit stands.
    const std::optional<Path> target = safeTarget(step, journal.projectPath);
    if (!target) continue;
    settleBackup(journal, step, *target);
    // The old content lies moved aside, or at the staged copy's name when it was exchanged; the staged copy
    // may also still hold the new content (a step settled as applied by its siblings).
    const std::pair<const std::optional<std::string>*, std::array<std::optional<std::string>, 2>> siblings[] = {
        {&step.displacedPath, {step.beforeHash, std::nullopt}},
        {&step.temporaryPath, {step.beforeHash, step.afterHash}},
    };
    for (const auto& [path, contents] : siblings) {
      if (!*path) continue;
      const std::optional<std::string> hash = siblingHash(*path, *target);
      // Written to while it lay aside, by a program that had it open: the newest content of someone else,
      // which must not vanish into a hidden sibling unreported.
      if (hash && std::find(contents.begin(), contents.end(), hash) == contents.end()) {
        throw FileTransactionError::rollbackConflict(step.relativePath);
      }
      displaced.emplace_back(**path);  // also when missing: a delete cut short left a scratch copy to remove
    }
  }
  for (const Path& sibling : displaced) removeSibling(sibling);
  removeEmptyHoldingFolders(journal);
  // A holding folder whose removal was refused goes at a later start-up.
  noteCopiesLeft(journal);
  if (finishCommitted) finishCommitted(journal);
  journal.state = FileTransactionJournalState::applied;
  writeJournal(journal);
}

}  // namespace lumarc
