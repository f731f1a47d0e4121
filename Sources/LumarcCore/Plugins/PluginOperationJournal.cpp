/*
 * Keeps each plugin operation as one JSON file in a folder named after its UUID, and closes the
 * entries whose run never recorded an outcome. write and loadOperation both take the location from
 * journalPath, and recovery goes through both of them.
 */
#include "LumarcCore/Plugins/PluginLifecycleManager.hpp"

// The plugin operation journal: written, read back, and marked after an interruption.

namespace lumarc {

namespace {

constexpr std::string_view kInterruptedMessage =
    "应用启动时发现未完成的 Plugin 命令；为避免重复副作用，没有自动重试。";

}  // namespace

Path PluginLifecycleManager::journalPath(const Uuid& operationID) const {
  return operationsRoot_ / operationID.string() / journalFileName;
}

void PluginLifecycleManager::write(const PluginLifecycleOperation& operation) const {
  const Path path = journalPath(operation.operationID);
  fileManager_.createDirectories(path.parent_path());
  fileManager_.writeAtomically(path, pluginOperationBytes(operation));
}

PluginLifecycleOperation PluginLifecycleManager::loadOperation(const Uuid& operationID) const {
  const Path path = journalPath(operationID);
  // Absence is tested before reading, so it gets its own error; a failed read or decode falls out
  // of the try block and becomes operationCorrupt.
  if (fileManager_.typeOf(path) == FileType::missing)
    throw PluginLifecycleError::operationNotFound(operationID.string());
  try {
    return decodePluginOperation(fileManager_.readFile(path));
  } catch (const PlatformError&) {
  } catch (const JsonDecodeError&) {
  }
  throw PluginLifecycleError::operationCorrupt(path.string());
}

// Call this while no plugin command is running: a live run's journal also says "applying" and
// would be marked.
std::vector<Uuid> PluginLifecycleManager::recoverInterruptedOperations(
    const std::set<Uuid>& transactionOperations) const {
  if (!fileManager_.exists(operationsRoot_)) return {};
  std::vector<Uuid> marked;
  for (const std::string& name : fileManager_.listNames(operationsRoot_)) {
    if (name.starts_with('.')) continue;
    const std::optional<Uuid> operationID = Uuid::parse(name);
    if (!operationID || transactionOperations.contains(*operationID)) continue;
    PluginLifecycleOperation operation;
    try {
      operation = loadOperation(*operationID);
    } catch (const PluginLifecycleError&) {
      continue;  // a file transaction's folder, or a journal nobody can read: not this recovery's to mark
    } catch (const PlatformError&) {
      continue;
    }
    // A marked journal no longer counts as unfinished, so a second pass leaves it and its finish
    // time alone.
    if (!PluginOperationState::isUnfinished(operation.state)) continue;
    operation.state = PluginOperationState::uncertainInterrupted;
    operation.finishedAt = clock_();
    operation.message = kInterruptedMessage;
    write(operation);
    // Added only once write has returned, so the list names journals already stored as marked.
    marked.push_back(*operationID);
  }
  return marked;
}

}  // namespace lumarc
