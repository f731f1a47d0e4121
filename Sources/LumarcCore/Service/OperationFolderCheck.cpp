/*
 * Sorts operation folders by the record they hold and cleans up what interrupted writes left.
 * Folders of journals that ended before this run are set aside first; each remaining one is then
 * treated as a journal folder, a plugin folder or a folder without a record. Cleaning beside a
 * readable record is best effort, while a folder that cannot be judged or removed is reported. The
 * index of unchecked folders is read at the start and cleared only after the loop, so a check that
 * throws midway leaves it for the next run.
 */
#include "LumarcCore/Service/OperationFolderCheck.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Support/TransactionFolderLock.hpp"

namespace lumarc {

namespace {

constexpr std::string_view kJournalFileName = "journal.json";

// What FileManager::writeAtomically leaves of `record` when its process dies before the rename.
bool isAtomicWriteLeftover(const std::string& name, std::string_view record) {
  // For "journal.json" this matches names such as ".journal.json.x1.tmp", but not "journal.json"
  // itself.
  const std::string prefix = "." + std::string(record) + ".";
  return name.starts_with(prefix) && name.ends_with(".tmp");
}

// Removes what cut-short writes of the folder's records left, where its holder is not at work in it.
void removeAtomicWriteLeftovers(const FileManager& fileManager, const Path& folder) {
  std::vector<std::string> leftovers;
  for (const std::string& entry : fileManager.listNames(folder)) {
    if (isAtomicWriteLeftover(entry, kJournalFileName) ||
        isAtomicWriteLeftover(entry, PluginLifecycleManager::journalFileName)) {
      leftovers.push_back(entry);
    }
  }
  // The lock is taken only when there is something to remove, so a clean folder costs one listing.
  if (leftovers.empty()) return;
  const std::optional<TransactionFolderLock> lock = TransactionFolderLock::tryAcquire(folder);
  if (!lock) return;
  // The names were listed before the lock was held, so an entry may have gone in the meantime.
  for (const std::string& entry : leftovers) fileManager.removeIfPresent(folder / entry);
}

}  // namespace

OperationFolderCheck checkOperationFolders(const FileTransactionExecutor& executor,
                                           const PluginLifecycleManager& plugins, const DataRootLock& held,
                                           const RecoveryReport& transactions) {
  OperationFolderCheck check;
  const FileManager& fileManager = executor.fileManager();
  const Path& operations = executor.operationsRoot();
  // The lock passed in must be the one guarding the data root that contains this operations
  // folder.
  held.requireGuarding(operations.parent_path());
  const std::vector<Uuid>& unreadableJournals = transactions.unreadable;
  const std::vector<Uuid> unchecked = executor.uncheckedOperations();
  std::set<Uuid> endedBefore;
  for (const RecoveryReport::JournalRead& journal : transactions.read) {
    if (!transactions.actedOn(journal.operationID) &&
        std::find(unchecked.begin(), unchecked.end(), journal.operationID) == unchecked.end()) {
      endedBefore.insert(journal.operationID);
    }
  }

  for (const std::string& name : executor.operationFolderNames()) {
    const std::optional<Uuid> operationID = Uuid::parse(name);
    // Only the identifier's own spelling is accepted; a name that parses but prints differently is
    // left alone, as are names that are no identifier.
    if (!operationID || operationID->string() != name || endedBefore.contains(*operationID)) continue;
    const Path folder = operations / name;
    // Links are not followed, so a symbolic link named like an operation is skipped.
    if (fileManager.lstatInfo(folder).type != FileType::directory) continue;
    // Whatever lies under the record's name counts as a record, even if it is no regular file. If
    // both records exist, the journal decides.
    const bool hasJournal = fileManager.lstatInfo(folder / kJournalFileName).type != FileType::missing;
    const bool hasPluginRecord =
        fileManager.lstatInfo(folder / PluginLifecycleManager::journalFileName).type != FileType::missing;
    if (hasJournal) {
      if (std::find(unreadableJournals.begin(), unreadableJournals.end(), *operationID) !=
          unreadableJournals.end()) {
        check.unreadable.push_back(folder);
      } else {
        ignoringOrdinaryErrors([&] { removeAtomicWriteLeftovers(fileManager, folder); });
      }
      continue;
    }
    if (hasPluginRecord) {
      // The loaded operation is not used; loading it only shows whether the record can be read.
      if (!ignoringOrdinaryErrors([&] { plugins.loadOperation(*operationID); })) {
        check.unreadable.push_back(folder);
      } else {
        ignoringOrdinaryErrors([&] { removeAtomicWriteLeftovers(fileManager, folder); });
      }
      continue;
    }
    // No record: removed when nothing but a record's unfinished write lies there.
    bool onlyLeftovers = false;
    // An empty folder passes, since no entry contradicts it. If listing fails, the flag stays
    // false and the folder is reported instead of removed.
    ignoringOrdinaryErrors([&] {
      bool leftovers = true;
      for (const std::string& entry : fileManager.listNames(folder)) {
        leftovers = leftovers && (isAtomicWriteLeftover(entry, kJournalFileName) ||
                                  isAtomicWriteLeftover(entry, PluginLifecycleManager::journalFileName));
      }
      onlyLeftovers = leftovers;
    });
    if (!onlyLeftovers) {
      check.unreadable.push_back(folder);
      continue;
    }
    // Declared outside the lambda so that the lock is still held while the folder is removed.
    std::optional<TransactionFolderLock> lock;
    ignoringOrdinaryErrors([&] { lock = TransactionFolderLock::tryAcquire(folder); });
    if (!lock) continue;  // another holder is at work in it
    if (ignoringOrdinaryErrors([&] { fileManager.removeItem(folder); })) {
      check.removed.push_back(*operationID);
    } else {
      check.unreadable.push_back(folder);
    }
  }
  // Every folder the index named was looked into above, or is gone.
  for (const Uuid& operationID : unchecked) ignoringOrdinaryErrors([&] { executor.forgetUnchecked(operationID); });
  return check;
}

}  // namespace lumarc
