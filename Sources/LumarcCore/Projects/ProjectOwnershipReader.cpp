#include "LumarcCore/Projects/ProjectOwnershipReader.hpp"

#include <algorithm>
#include <vector>

#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"

namespace lumarc::ProjectOwnershipReader {

namespace {

// Keeps the entries of `kept` that `other` holds with the same value.
void intersect(std::map<std::string, std::string>& kept, const std::map<std::string, std::string>& other) {
  std::erase_if(kept, [&](const auto& entry) {
    const auto found = other.find(entry.first);
    return found == other.end() || found->second != entry.second;
  });
}

// The journals of the project; an unfinished one throws unless `passUnfinished`.
std::vector<FileTransactionJournal> projectJournals(const Path& projectRoot, const Path& operationsRoot,
                                                    const FileManager& fileManager, bool passUnfinished) {
  std::vector<FileTransactionJournal> journals;
  for (const std::string& name : fileManager.listNames(operationsRoot)) {
    const auto operationID = Uuid::parse(name);
    if (!operationID) continue;
    const Path journalPath = operationsRoot / operationID->string() / "journal.json";
    if (fileManager.statInfo(journalPath).type == FileType::missing) continue;
    FileTransactionJournal journal;
    try {
      journal = decodeFileTransactionJournal(fileManager.readFile(journalPath));
    } catch (const std::exception&) {
      continue;  // unreadable or not a journal: proves nothing
    }
    if (journal.projectPath != projectRoot.string()) continue;
    if (journal.state.isUnfinished()) {
      if (passUnfinished) continue;
      throw FileTransactionError::interruptedWrite((operationsRoot / name).string());
    }
    journals.push_back(std::move(journal));
  }
  return journals;
}

std::optional<ProjectOwnershipReceipt> agreedProof(const std::vector<FileTransactionJournal>& journals,
                                                   const std::string& lockHash) {
  std::vector<ProjectOwnershipReceipt> proofs;
  for (const FileTransactionJournal& journal : journals) {
    // A journal the user ended with "keep the files as they are" proves what it wrote as an applied one does:
    // its receipt counts only while the lock it names is the one in force (keeping the files writes that lock
    // and a receipt of what the disk still holds as written), and an entry only where the disk still holds
    // the hash it records (whoever reads the receipt compares), so what the user changed since is the user's.
    if (journal.state.provesWhatItWrote() && journal.ownershipReceipt &&
        journal.ownershipReceipt->lockHash == lockHash) {
      proofs.push_back(*journal.ownershipReceipt);
    }
  }
  if (proofs.empty()) return std::nullopt;

  ProjectOwnershipReceipt merged{lockHash, proofs.front().skillHashes,
                                 proofs.front().ruleHashes.value_or(std::map<std::string, std::string>{})};
  merged.ruleSeparators = proofs.front().ruleSeparators;
  merged.createdRuleFiles = proofs.front().createdRuleFiles;
  for (std::size_t index = 1; index < proofs.size(); ++index) {
    intersect(merged.skillHashes, proofs[index].skillHashes);
    intersect(*merged.ruleHashes, proofs[index].ruleHashes.value_or(std::map<std::string, std::string>{}));
    if (!proofs[index].ruleSeparators) merged.ruleSeparators.reset();
    if (merged.ruleSeparators) intersect(*merged.ruleSeparators, *proofs[index].ruleSeparators);
    if (!proofs[index].createdRuleFiles) merged.createdRuleFiles.reset();
    if (merged.createdRuleFiles) {
      const std::vector<std::string>& other = *proofs[index].createdRuleFiles;
      std::erase_if(*merged.createdRuleFiles, [&](const std::string& file) {
        return std::find(other.begin(), other.end(), file) == other.end();
      });
    }
  }
  return merged;
}

}  // namespace

std::optional<ProjectOwnershipReceipt> receipt(const Path& projectRoot,
                                               const std::optional<Path>& operationsRoot,
                                               const FileManager& fileManager) {
  if (!operationsRoot || fileManager.statInfo(*operationsRoot).type == FileType::missing) return std::nullopt;

  // Journals first: an unfinished one blocks the project whether or not it has a lock yet.
  const std::vector<FileTransactionJournal> journals =
      projectJournals(projectRoot, *operationsRoot, fileManager, false);
  const Path lockFile =
      ProjectLockStore(projectRoot, operationsRoot->parent_path(), fileManager).observedLockURL();
  if (fileManager.statInfo(lockFile).type == FileType::missing) return std::nullopt;
  return agreedProof(journals, fileManager.sha256OfFile(lockFile));
}

std::optional<ProjectOwnershipReceipt> receiptProving(const Path& projectRoot, const Path& operationsRoot,
                                                      const std::string& lockHash,
                                                      const FileManager& fileManager) {
  if (fileManager.statInfo(operationsRoot).type == FileType::missing) return std::nullopt;
  return agreedProof(projectJournals(projectRoot, operationsRoot, fileManager, true), lockHash);
}

}  // namespace lumarc::ProjectOwnershipReader
