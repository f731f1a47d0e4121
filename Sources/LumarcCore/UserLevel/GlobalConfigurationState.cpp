/*
 * Reads one host's user-level configuration back from disk and refuses a state file that the
 * operation journals do not bear out. The loader first gathers the host's journals and stops at an
 * unfinished one, then takes the state file only if its shape, its paths and the hash of its bytes
 * all fit. The draft is the user's pending selection; without a draft file it falls back on the
 * selection of that proven state, and without either on an empty draft. Nothing is cached here, so
 * a call sees the disk as it stands.
 */
#include <utility>

#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationError.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"

// The host's journals, the state file with its proof, and the draft file.

namespace lumarc {

namespace {

template <class Record>
Record decodeOrCorrupt(std::string_view bytes) {
  // Both kinds of failure end as corruptState, so callers meet one error for undecodable content.
  // The caller reads the file before this is entered, so a failed read keeps its own error.
  try {
    return json::parse(bytes).get<Record>();
  } catch (const JsonDecodeError&) {
    throw GlobalConfigurationError::corruptState();
  } catch (const Json::exception&) {
    throw GlobalConfigurationError::corruptState();
  }
}

bool isManagedKey(const std::string& key, const GlobalConfigurationState& state) {
  if (key == state.rulesPath) return true;
  // The slash keeps a sibling folder apart: with skillsPath "/h/skills", the key "/h/skills-old/a"
  // does not match, while "/h/skills/a" leaves "a" for the name check.
  const std::string prefix = state.skillsPath + "/";
  return key.starts_with(prefix) &&
         GlobalConfigurationManager::isSkillFolderName(std::string_view(key).substr(prefix.size()));
}

}  // namespace

// As the executor loads a journal: by the identifier's canonical text, "corrupt" only for content that does not
// decode (a journal the disk cannot give back is a platform failure).
FileTransactionJournal GlobalConfigurationManager::loadJournal(const Uuid& operationID) const {
  const Path path = operationsRoot() / operationID.string() / "journal.json";
  // Asked before the read, so an absent journal is reported as an unknown operation and not as a
  // failed read.
  if (fileManager.typeOf(path) == FileType::missing) {
    throw FileTransactionError::operationNotFound(operationID.string());
  }
  const std::string bytes = fileManager.readFile(path);
  try {
    return decodeFileTransactionJournal(bytes);
  } catch (const std::exception&) {
    throw FileTransactionError::journalCorrupt(path.string());
  }
}

std::vector<FileTransactionJournal> GlobalConfigurationManager::journals(MCPHost host) const {
  const Path operations = operationsRoot();
  if (!fileManager.exists(operations)) return {};
  const std::string root = locations.transactionRoot(host).string();
  std::vector<FileTransactionJournal> kept;
  for (const std::string& name : fileManager.listNames(operations)) {
    const std::optional<Uuid> operationID = Uuid::parse(name);
    // Stray entries are passed over, but a journal that is there and does not decode throws from
    // loadJournal and ends the whole listing.
    if (!operationID || !fileManager.exists(operations / name / "journal.json")) continue;
    FileTransactionJournal journal = loadJournal(*operationID);
    if (!journal.metadata || journal.metadata->empty()) continue;
    const auto globalHost = journal.metadata->find("globalHost");
    if (globalHost == journal.metadata->end() || globalHost->second != toString(host)) continue;
    // Steps hold paths relative to the root, so a journal written against another root would name
    // other files here.
    if (journal.projectPath != root) continue;
    kept.push_back(std::move(journal));
  }
  return kept;
}

std::optional<GlobalConfigurationState> GlobalConfigurationManager::loadState(MCPHost host) const {
  const Path stateFile = locations.stateURL(host);
  const Path root = locations.transactionRoot(host);
  check(stateFile, root);
  const std::vector<FileTransactionJournal> hostJournals = journals(host);
  // This comes before the check for the state file, so an unfinished operation is reported even
  // when it never got as far as writing one.
  for (const FileTransactionJournal& journal : hostJournals) {
    if (FileTransactionJournalState::isUnfinished(journal.state)) {
      throw FileTransactionError::interruptedWrite(operationsRoot().string());
    }
  }
  // No state file is not an error: planning then starts from an empty state.
  if (!fileManager.exists(stateFile)) return std::nullopt;

  const std::string bytes = fileManager.readFile(stateFile);
  const auto state = decodeOrCorrupt<GlobalConfigurationState>(bytes);
  if (state.schemaVersion != 1 || state.host != host || state.skillsPath != locations.skillsRoot(host).string() ||
      state.rulesPath != locations.rulesURL(host).string()) {
    throw GlobalConfigurationError::corruptState();
  }
  for (const auto& [key, resource] : state.managed) {
    if (!isManagedKey(key, state)) throw GlobalConfigurationError::corruptState();
  }

  // Only bytes that an applied operation of this host wrote count (or one whose files the user kept as they
  // are): a state file edited by hand, or written by an operation that never finished, proves nothing.
  const std::string relativePath = rootRelativePath(stateFile, root);
  const std::string written = SkillAssetCopier::sha256(bytes);
  for (const FileTransactionJournal& journal : hostJournals) {
    if (!journal.state.provesWhatItWrote()) continue;
    // A match in any proving journal will do, not just the newest. The hash is taken over the raw
    // bytes, so the same JSON with one more space is refused.
    for (const FileTransactionStep& step : journal.steps) {
      if (step.relativePath == relativePath && step.afterHash == written) return state;
    }
  }
  throw GlobalConfigurationError::corruptState();
}

GlobalConfigurationDraft GlobalConfigurationManager::draft(MCPHost host) const {
  const Path draftFile = locations.draftURL(host);
  check(draftFile, locations.transactionRoot(host));
  // An existing draft wins without loadState being called, so an interrupted operation does not
  // keep the user from their draft.
  if (fileManager.exists(draftFile)) return decodeOrCorrupt<GlobalConfigurationDraft>(fileManager.readFile(draftFile));
  if (std::optional<GlobalConfigurationState> state = loadState(host)) return state->selection;
  return GlobalConfigurationDraft{};
}

void GlobalConfigurationManager::saveDraft(const GlobalConfigurationDraft& draft, MCPHost host) const {
  const Path draftFile = locations.draftURL(host);
  check(draftFile, locations.transactionRoot(host));
  // Encoded first, so a draft that cannot be encoded throws before a folder or file is touched.
  const std::string bytes = encode(draft);
  fileManager.createDirectories(draftFile.parent_path());
  fileManager.writeAtomically(draftFile, bytes);
}

}  // namespace lumarc
