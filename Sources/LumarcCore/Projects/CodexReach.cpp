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

// The size of the rules file Codex reads in `folder`, 0 for none.
std::int64_t rulesFileBytes(const Path& folder, const FileManager& fileManager) {
  for (std::string_view name : {kOverrideFileName, kRulesFileName}) {
    const FileInfo info = statQuietly(folder / std::string(name), fileManager);
    if (info.type == FileType::regular) return info.size;
  }
  return 0;
}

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

std::int64_t projectDocLimit(const Path& codexRoot, const FileManager& fileManager) {
  const std::optional<std::string> config = readBounded(codexRoot / "config.toml", kConfigByteLimit, fileManager);
  if (!config) return kDefaultProjectDocMaxBytes;
  try {
    const toml::table table = toml::parse(*config);
    const std::optional<std::int64_t> limit = table["project_doc_max_bytes"].value<std::int64_t>();
    if (limit && *limit >= 0) return *limit;
  } catch (const toml::parse_error&) {  // NOLINT(bugprone-empty-catch): Codex itself then refuses to start
  }
  return kDefaultProjectDocMaxBytes;
}

std::int64_t bytesJoinedBefore(const Path& projectRoot, const FileManager& fileManager) {
  if (statQuietly(projectRoot / ".git", fileManager).type != FileType::missing) return 0;
  std::vector<Path> above;
  for (Path folder = projectRoot.parent_path();; folder = folder.parent_path()) {
    above.push_back(folder);
    if (statQuietly(folder / ".git", fileManager).type != FileType::missing) break;
    if (folder == folder.parent_path()) return 0;  // no git root: Codex reads the working folder alone
  }
  std::int64_t bytes = 0;
  for (const Path& folder : above) bytes += rulesFileBytes(folder, fileManager);
  return bytes;
}

std::vector<std::string> projectRuleNotes(const Path& projectRoot, std::string_view shownName, std::string_view text,
                                          std::string_view blockID, const std::optional<Path>& codexRoot,
                                          const FileManager& fileManager) {
  const std::optional<BlockBytes> block = blockBytes(text, blockID);
  if (!block) return {};
  if (isFile(projectRoot / std::string(kOverrideFileName), fileManager)) return {note(shownName, kHiddenByOverrideNote)};
  const std::int64_t limit = codexRoot ? projectDocLimit(*codexRoot, fileManager) : kDefaultProjectDocMaxBytes;
  // How many bytes of this file Codex reads.
  const std::int64_t read = limit - bytesJoinedBefore(projectRoot, fileManager);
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
