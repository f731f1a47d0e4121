#include <algorithm>

#include "LumarcCore/MCP/ClaudeJson.hpp"
#include "LumarcCore/MCP/CodexText.hpp"
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/MCP/MCPEditTexts.hpp"
#include "LumarcCore/Records/TargetPathError.hpp"
#include "LumarcCore/Support/Concat.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/Text.hpp"

// The two edits from which every MCP plan starts: the new content of one configuration file for one server,
// with the hashes before and after. The file itself is only read.

namespace lumarc {
namespace {

// Throws unsafePath with the file's path as given unless its standardised form lies strictly inside the root.
void ensureInside(const Path& file, const Path& root) {
  std::string prefix = FileManager::standardize(root).string();
  if (!prefix.ends_with('/')) prefix.push_back('/');
  if (!FileManager::standardize(file).string().starts_with(prefix)) {
    throw MCPConfigurationError::unsafePath(file.string());
  }
}

// Rewriting a file that is not UTF-8 line by line would replace the user's bytes elsewhere in it with U+FFFD.
void requireRewritableCodexText(std::string_view bytes, const MCPConfigurationTarget& target) {
  if (!text::isValidUtf8(bytes)) {
    throw MCPConfigurationError::configCorrupt(
        concat("Codex 配置不是有效的 UTF-8 文本：", target.configPath()));
  }
}

std::string joined(const std::vector<std::string>& issues, std::string_view separator) {
  std::string text;
  for (std::size_t index = 0; index < issues.size(); ++index) {
    if (index > 0) text += separator;
    text += issues[index];
  }
  return text;
}

// The nearest folder at or above the missing `root` in which the plan's transaction can create it (links
// followed). Throws rootMissing naming what stands in the way: an entry that is no folder, or a folder this
// user may not write in (the apply would fail there after the user approved).
Path nearestWritableFolder(const FileManager& fileManager, const Path& root) {
  Path folder = root;
  while (fileManager.lstatInfo(folder).type == FileType::missing && folder.has_relative_path())
    folder = folder.parent_path();
  if (!fileManager.isDirectoryFollowingLinks(folder)) {
    throw MCPConfigurationError::rootMissing(
        concat(root.string(), "（", folder.string(), " 不是文件夹，无法在它下面创建 Codex 的配置文件夹）"));
  }
  if (!fileManager.mayWriteInFolder(folder)) {
    throw MCPConfigurationError::rootMissing(
        concat(root.string(), "（没有在 ", folder.string(), " 中创建文件夹的权限，无法创建 Codex 的配置文件夹）"));
  }
  return folder;
}

MCPConfigEditResult editResult(const MCPConfigurationTarget& target, std::string serverName,
                               std::string content, const std::optional<std::string>& before) {
  MCPConfigEditResult result{target, std::move(serverName), std::move(content), std::nullopt, {}, kMCPEditAdd,
                             {}};
  result.afterHash = Sha256::hex(result.content);
  if (before) {
    result.beforeHash = Sha256::hex(*before);
    result.action = *before == result.content ? kMCPEditNoop : kMCPEditUpdate;
  }
  return result;
}

}  // namespace

MCPConfigEditResult MCPConfigurationManager::makeEdit(const MCPConfigurationTarget& target,
                                                      const MCPConfigurationDraft& draft) const {
  const MCPConfigurationDraft normalized = draft.normalized();
  if (const std::vector<std::string> issues = normalized.validationIssues(); !issues.empty()) {
    throw MCPConfigurationError::invalidDraft(joined(issues, "；"));
  }
  if (normalized.host != target.host || normalized.scope != target.scope || isUnreadByHost(target)) {
    throw MCPConfigurationError::unsupportedTarget(
        concat(toString(normalized.host), "/", toString(normalized.scope)));
  }
  Path root = FileManager::standardize(Path(target.rootPath));
  MCPConfigurationTarget planned = target;
  if (!fileManager_.isDirectoryFollowingLinks(root)) {
    // A new Codex user has no Codex folder yet: the plan creates it with the file, and its transaction works
    // from the nearest folder above that exists (a transaction's root must exist).
    const bool codexFolder = target.host == MCPHost::codex && target.scope == MCPConfigurationScope::user &&
                             root == FileManager::standardize(codexRoot_);
    if (!codexFolder) throw MCPConfigurationError::rootMissing(root.string());
    const Path existing = nearestWritableFolder(fileManager_, root);
    planned.rootPath = existing.string();
    planned.relativePath = concat(root.lexically_relative(existing).string(), "/", target.relativePath);
    root = existing;
  }
  // Appended as text, so that a relative path starting with "/" stays below the root.
  const Path file(root.string() + "/" + planned.relativePath);
  ensureInside(file, root);
  const bool exists = fileManager_.statInfo(file).type != FileType::missing;
  if (exists && fileManager_.lstatInfo(file).type == FileType::symlink) {
    throw TargetPathError::linked(file.string(), fileManager_.readLink(file));
  }
  const std::optional<std::string> before = exists ? std::optional(readHostFile(file)) : std::nullopt;

  std::string content;
  if (target.host == MCPHost::codex) {
    if (before) requireRewritableCodexText(*before, target);
    content = updateCodex(before.value_or(""), normalized, target);
  } else if (!before) {
    content = updateClaudeJSON(std::nullopt, normalized, target, /*managed=*/false);
  } else {
    Json document = claudejson::parseExact(*before, target.configPath());
    const bool managed = ownsClaudeEntry(document, target.configPath(), normalized.name);
    content = claudeContentWithEntry(std::move(document), *before, normalized, target, managed);
  }
  return editResult(planned, normalized.name, std::move(content), before);
}

MCPConfigEditResult MCPConfigurationManager::makeExistingEdit(
    const MCPConfigurationTarget& target, const MCPObservedServer& server,
    const std::optional<MCPConfigurationDraft>& draft, bool replaceArguments) const {
  if (server.configPath != target.configPath() || server.host != target.host ||
      server.scope != target.scope) {
    throw MCPConfigurationError::configConflict(server.name);
  }
  // The entry must still be exactly what the user saw; its content is produced from these same bytes.
  const InspectionRead fresh = read(target);
  const std::vector<MCPObservedServer>& current = fresh.inspection.servers;
  if (std::find(current.begin(), current.end(), server) == current.end() || !fresh.bytes) {
    throw MCPConfigurationError::configConflict(server.name);
  }
  // In a file the host no longer reads, an entry can only go: an edit there would change nothing it loads.
  if (draft && isUnreadByHost(target)) throw MCPConfigurationError::unsupportedTarget(target.configPath());
  if (draft && (draft->name != server.name || draft->host != server.host || draft->scope != server.scope ||
                !editIssues(server, *draft).empty())) {
    throw MCPConfigurationError::invalidDraft(kExistingDraftText);
  }
  const Path file(server.configPath);
  ensureInside(file, Path(target.rootPath));
  if (fileManager_.lstatInfo(file).type == FileType::symlink)
    throw TargetPathError::linked(file.string(), fileManager_.readLink(file));

  // The checks above judged the normalised draft; its values are the ones written, as for a new entry.
  std::optional<MCPConfigurationDraft> normalized;
  if (draft) normalized = draft->normalized();
  const std::string& bytes = *fresh.bytes;
  std::string content;
  std::vector<std::string> notes;
  if (target.host == MCPHost::codex) {
    requireRewritableCodexText(bytes, target);
    content = existingCodexContent(bytes, target, server, normalized, replaceArguments, notes);
  } else {
    content = existingClaudeContent(bytes, target, server, normalized, replaceArguments, notes);
  }
  MCPConfigEditResult result = editResult(target, server.name, std::move(content), bytes);
  result.notes = std::move(notes);
  return result;
}

}  // namespace lumarc
