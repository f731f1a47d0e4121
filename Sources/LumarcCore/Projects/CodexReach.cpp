#include "LumarcCore/Projects/CodexReach.hpp"

#include <toml++/toml.h>

#include <algorithm>

#include "LumarcCore/Library/SkillDocumentHeader.hpp"
#include "LumarcCore/Library/SkillHeaderYaml.hpp"
#include "LumarcCore/Support/RegularFileRead.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"

namespace lumarc::CodexReach {
namespace {

constexpr int kBlockSchema = 1;

std::optional<std::string> readBounded(const Path& file, std::uint64_t maxBytes, const FileManager& fileManager) {
  try {
    return readRegularFile(fileManager, file, maxBytes);
  } catch (const std::exception&) {
    return std::nullopt;  // missing, not a regular file, too large or unreadable
  }
}

FileInfo statQuietly(const Path& path, const FileManager& fileManager) {
  try {
    return fileManager.statInfo(path);
  } catch (const std::exception&) {
    return FileInfo{};
  }
}

bool isFile(const Path& path, const FileManager& fileManager) {
  return statQuietly(path, fileManager).type == FileType::regular;
}

// The names Codex looks for in each folder, in order: the first the folder holds is its rules file.
std::vector<std::string> candidateNames(const std::vector<std::string>& fallbacks) {
  std::vector<std::string> names = {std::string(kOverrideFileName), std::string(kRulesFileName)};
  for (const std::string& name : fallbacks) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

// The size of the rules file Codex reads in `folder`, 0 for none.
std::int64_t rulesFileBytes(const Path& folder, const FileManager& fileManager,
                            const std::vector<std::string>& fallbacks) {
  for (const std::string& name : candidateNames(fallbacks)) {
    const FileInfo info = statQuietly(folder / name, fileManager);
    if (info.type == FileType::regular) return info.size;
  }
  return 0;
}

std::optional<toml::table> configTable(const Path& file, const FileManager& fileManager) {
  const std::optional<std::string> config = readBounded(file, kConfigByteLimit, fileManager);
  if (!config) return std::nullopt;
  try {
    return toml::parse(*config);
  } catch (const toml::parse_error&) {  // NOLINT(bugprone-empty-catch): Codex itself then refuses to start
  }
  return std::nullopt;
}

// The nearest folder at or above `folder` that holds ".git".
std::optional<Path> gitRoot(const Path& folder, const FileManager& fileManager) {
  for (Path at = folder;; at = at.parent_path()) {
    if (statQuietly(at / ".git", fileManager).type != FileType::missing) return at;
    if (at == at.parent_path()) return std::nullopt;
  }
}

// The trust the user's config.toml records for `folder` (`[projects."<folder>"] trust_level`), if any.
std::optional<bool> recordedTrust(const toml::table& user, const Path& folder) {
  const toml::table* projects = user["projects"].as_table();
  if (!projects) return std::nullopt;
  for (const std::string& key : {folder.string(), FileManager::standardize(folder).string()}) {
    const toml::table* project = (*projects)[key].as_table();
    if (!project) continue;
    const std::optional<std::string> level = (*project)["trust_level"].value<std::string>();
    if (level) return *level == "trusted";
  }
  return std::nullopt;
}

// Codex's settings in the layers it reads them, later ones over earlier ones: the user's config.toml, then the
// `.codex/config.toml` of each folder from the project's git root (else the project folder) down to the project
// folder. A folder's layer is read only where the folder is trusted: by its own entry in the user's
// config.toml, else by the git root's (measured with Codex 0.169).
std::vector<toml::table> settingsLayers(const Path& codexRoot, const std::optional<Path>& projectRoot,
                                        const FileManager& fileManager) {
  std::vector<toml::table> layers;
  const std::optional<toml::table> user = configTable(codexRoot / "config.toml", fileManager);
  if (user) layers.push_back(*user);
  if (!projectRoot || !user) return layers;
  const std::optional<Path> root = gitRoot(*projectRoot, fileManager);
  std::vector<Path> folders;
  for (Path at = *projectRoot;; at = at.parent_path()) {
    folders.insert(folders.begin(), at);
    if (!root || at == *root || at == at.parent_path()) break;
  }
  const bool rootTrusted = root && recordedTrust(*user, *root).value_or(false);
  for (const Path& folder : folders) {
    if (!recordedTrust(*user, folder).value_or(rootTrusted)) continue;
    if (std::optional<toml::table> layer = configTable(folder / ".codex" / "config.toml", fileManager)) {
      layers.push_back(std::move(*layer));
    }
  }
  return layers;
}

// The project folder's files as a plan leaves them.
class ProjectFolder {
 public:
  ProjectFolder(const Path& root, const ProjectFileTexts& texts, const FileManager& fileManager)
      : root_(root), texts_(texts), fileManager_(fileManager) {}

  bool holds(const std::string& name) const {
    const auto given = texts_.find(name);
    if (given != texts_.end()) return given->second.has_value();
    return isFile(root_ / name, fileManager_);
  }

  bool holdsText(const std::string& name) const {
    const auto given = texts_.find(name);
    const std::optional<std::string> content =
        given != texts_.end() ? given->second : readBounded(root_ / name, kConfigByteLimit, fileManager_);
    return content && !text::trimWhitespaceAndNewlines(*content).empty();
  }

  // The file Codex reads in the folder, by its name.
  std::optional<std::string> readByCodex(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
      if (holds(name)) return name;
    }
    return std::nullopt;
  }

 private:
  const Path& root_;
  const ProjectFileTexts& texts_;
  const FileManager& fileManager_;
};

// Where block `id` lies in the text's bytes: where its rules begin (after the begin marker's line), where they
// end (the line break before the end marker is not theirs), and just past the end marker.
struct BlockBytes {
  std::size_t rules = 0;
  std::size_t rulesEnd = 0;
  std::size_t end = 0;
};

std::optional<BlockBytes> blockBytes(std::string_view text, std::string_view id) {
  const std::string beginMarker = ManagedBlocks::beginMarker(id, kBlockSchema);
  const std::size_t begin = text.find(beginMarker);
  if (begin == std::string_view::npos) return std::nullopt;
  const std::string end = ManagedBlocks::endMarker(id);
  const std::size_t at = text.find(end, begin);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t lineEnd = text.find('\n', begin);
  const std::size_t rules = lineEnd == std::string_view::npos ? at : std::min(lineEnd + 1, at);
  std::size_t rulesEnd = at;
  if (rulesEnd > rules && text[rulesEnd - 1] == '\n') --rulesEnd;
  if (rulesEnd > rules && text[rulesEnd - 1] == '\r') --rulesEnd;
  return BlockBytes{rules, rulesEnd, at + end.size()};
}

std::string note(std::string_view name, std::string_view text) { return std::string(name) + std::string(text); }

}  // namespace

std::int64_t projectDocLimit(const Path& codexRoot, const FileManager& fileManager,
                             const std::optional<Path>& projectRoot) {
  std::int64_t limit = kDefaultProjectDocMaxBytes;
  for (const toml::table& layer : settingsLayers(codexRoot, projectRoot, fileManager)) {
    const std::optional<std::int64_t> value = layer["project_doc_max_bytes"].value<std::int64_t>();
    if (value && *value >= 0) limit = *value;
  }
  return limit;
}

std::vector<std::string> fallbackFileNames(const Path& codexRoot, const FileManager& fileManager,
                                           const std::optional<Path>& projectRoot) {
  const toml::array* listed = nullptr;
  const std::vector<toml::table> layers = settingsLayers(codexRoot, projectRoot, fileManager);
  for (const toml::table& layer : layers) {
    if (const toml::array* names = layer["project_doc_fallback_filenames"].as_array()) listed = names;
  }
  if (!listed) return {};
  std::vector<std::string> names;
  for (const toml::node& item : *listed) {
    const std::optional<std::string> value = item.value<std::string>();
    if (!value) continue;
    std::string name = text::trimWhitespaceAndNewlines(*value);
    // A name with a folder in it (".claude/CLAUDE.md") is never read (measured with Codex 0.169).
    if (name.empty() || name.find('/') != std::string::npos) continue;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::string> fallbackNotes(const Path& projectRoot, const ProjectFileTexts& after,
                                       bool claudeRulesOnly, std::string_view claudeBlockID,
                                       const std::optional<Path>& codexRoot, const FileManager& fileManager) {
  if (!codexRoot) return {};
  const std::vector<std::string> fallbacks = fallbackFileNames(*codexRoot, fileManager, projectRoot);
  if (fallbacks.empty()) return {};
  // How many bytes of the project folder's own file Codex reads: none where the folders above fill its limit.
  const std::int64_t budget =
      projectDocLimit(*codexRoot, fileManager, projectRoot) - bytesJoinedBefore(projectRoot, fileManager, fallbacks);
  if (budget <= 0) return {};
  const std::vector<std::string> names = candidateNames(fallbacks);
  const ProjectFileTexts unchanged;
  const ProjectFolder was(projectRoot, unchanged, fileManager);
  const ProjectFolder then(projectRoot, after, fileManager);
  const std::optional<std::string> before = was.readByCodex(names);
  const std::optional<std::string> now = then.readByCodex(names);
  const auto isFallback = [&](const std::optional<std::string>& name) {
    return name && std::find(fallbacks.begin(), fallbacks.end(), *name) != fallbacks.end();
  };
  std::vector<std::string> notes;
  if (before != now && isFallback(before) && then.holdsText(*before))
    notes.push_back(note(*before, kStopsReadingFallbackNote));
  if (before != now && isFallback(now) && was.holdsText(*now))
    notes.push_back(note(*now, kReadsFallbackAgainNote));
  const std::string claudeFile = "CLAUDE.md";
  const auto written = after.find(claudeFile);
  if (claudeRulesOnly && now == claudeFile && isFallback(now) && written != after.end() && written->second &&
      then.holdsText(claudeFile)) {
    // The rules reach Codex only where its limit leaves room for them.
    const std::optional<BlockBytes> block = blockBytes(*written->second, claudeBlockID);
    if (!block || budget > static_cast<std::int64_t>(block->rules)) {
      notes.push_back(note(claudeFile, kFallbackCarriesClaudeRulesNote));
    }
  }
  return notes;
}

std::int64_t bytesJoinedBefore(const Path& projectRoot, const FileManager& fileManager,
                               const std::vector<std::string>& fallbacks) {
  if (statQuietly(projectRoot / ".git", fileManager).type != FileType::missing) return 0;
  std::vector<Path> above;
  for (Path folder = projectRoot.parent_path();; folder = folder.parent_path()) {
    above.push_back(folder);
    if (statQuietly(folder / ".git", fileManager).type != FileType::missing) break;
    if (folder == folder.parent_path()) return 0;  // no git root: Codex reads the working folder alone
  }
  std::int64_t bytes = 0;
  for (const Path& folder : above) bytes += rulesFileBytes(folder, fileManager, fallbacks);
  return bytes;
}

std::vector<std::string> projectRuleNotes(const Path& projectRoot, std::string_view shownName, std::string_view text,
                                          std::string_view blockID, const std::optional<Path>& codexRoot,
                                          const FileManager& fileManager) {
  const std::optional<BlockBytes> block = blockBytes(text, blockID);
  if (!block) return {};
  if (isFile(projectRoot / std::string(kOverrideFileName), fileManager)) return {note(shownName, kHiddenByOverrideNote)};
  const std::int64_t limit =
      codexRoot ? projectDocLimit(*codexRoot, fileManager, projectRoot) : kDefaultProjectDocMaxBytes;
  // How many bytes of this file Codex reads.
  const std::vector<std::string> fallbacks =
      codexRoot ? fallbackFileNames(*codexRoot, fileManager, projectRoot) : std::vector<std::string>{};
  const std::int64_t read = limit - bytesJoinedBefore(projectRoot, fileManager, fallbacks);
  if (read >= static_cast<std::int64_t>(block->end)) return {};
  if (read <= static_cast<std::int64_t>(block->rules)) return {note(shownName, kPastLimitNote)};
  if (read < static_cast<std::int64_t>(block->rulesEnd)) return {note(shownName, kRulesCutByLimitNote)};
  return {note(shownName, kEndMarkerPastLimitNote)};
}

std::optional<std::string> userRuleNote(const Path& codexRoot, const FileManager& fileManager) {
  const std::optional<std::string> override =
      readBounded(codexRoot / std::string(kOverrideFileName), kConfigByteLimit, fileManager);
  if (!override || text::trimWhitespaceAndNewlines(*override).empty()) return std::nullopt;
  return note((codexRoot / std::string(kRulesFileName)).string(), kHiddenByOverrideNote);
}

std::vector<std::string> skillNotes(std::string_view shownName, const Path& skillFolder, bool byLink,
                                    const FileManager& fileManager) {
  const std::optional<std::string> document =
      readBounded(skillFolder / "SKILL.md", skillDocumentByteLimit, fileManager);
  if (!document || !text::isValidUtf8(*document)) return {};
  const PreparedSkillDocument prepared = prepareSkillDocument(*document);
  if (prepared.hadByteOrderMark) return {note(shownName, kByteOrderMarkNote)};
  const std::optional<std::string> header = skillHeaderText(prepared.text);
  if (!header) return {};
  const std::optional<SkillHeaderFields> fields = readSkillHeaderYaml(*header);
  if (!fields) return {note(shownName, kNotYamlNote)};
  if (byLink && (!fields->name || fields->name->empty())) return {note(shownName, kLinkedWithoutNameNote)};
  return {};
}

}  // namespace lumarc::CodexReach
