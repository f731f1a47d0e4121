#include "LumarcCore/Projects/ClaudeReach.hpp"

#include <array>

#include "LumarcCore/Support/PlatformError.hpp"

namespace lumarc::ClaudeReach {

namespace {

// A rules file is read up to this size for whether it is empty: rules are meant for a model's context.
constexpr std::uint64_t kReadLimit = 1u << 20;

// The files of the project folder whose content keeps Claude Code from reading AGENTS.md.
constexpr std::array<std::string_view, 3> kProjectRulesFiles = {"CLAUDE.md", ".claude/CLAUDE.md",
                                                                "CLAUDE.local.md"};
// Those of the folders above it. A home folder's .claude/CLAUDE.md is the user-level file, which does not
// count, so that name is looked for in the project folder alone.
constexpr std::array<std::string_view, 2> kAncestorRulesFiles = {"CLAUDE.md", "CLAUDE.local.md"};

std::optional<std::string> textOnDisk(const Path& file, const FileManager& fileManager) {
  try {
    if (fileManager.statInfo(file).type != FileType::regular) return std::nullopt;
    return fileManager.readPrefix(file, kReadLimit);
  } catch (const PlatformError&) {
    return std::nullopt;
  }
}

std::optional<std::string> projectText(const Path& projectRoot, std::string_view name,
                                       const RulesFileTexts& texts, const FileManager& fileManager) {
  const auto given = texts.find(std::string(name));
  if (given != texts.end()) return given->second;
  return textOnDisk(projectRoot / std::string(name), fileManager);
}

bool holdsRules(const std::optional<std::string>& text) {
  return text && !readsAsEmpty(*text);
}

}  // namespace

bool readsAsEmpty(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      ++at;
      continue;
    }
    if (!text.substr(at).starts_with("<!--")) return false;
    const std::size_t close = text.find("-->", at + 4);
    if (close == std::string_view::npos) return true;  // an unclosed comment runs to the end
    at = close + 3;
  }
  return true;
}

bool readsProjectAgentsFile(const Path& projectRoot, const RulesFileTexts& texts,
                            const FileManager& fileManager) {
  if (!holdsRules(projectText(projectRoot, kAgentsFileName, texts, fileManager))) return false;
  for (std::string_view name : kProjectRulesFiles) {
    if (holdsRules(projectText(projectRoot, name, texts, fileManager))) return false;
  }
  for (Path folder = projectRoot.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    for (std::string_view name : kAncestorRulesFiles) {
      if (holdsRules(textOnDisk(folder / std::string(name), fileManager))) return false;
    }
    if (folder == folder.root_path()) break;
  }
  return true;
}

std::vector<std::string> projectRuleNotes(const Path& projectRoot, const RulesFileTexts& after,
                                          bool codexRulesOnly, const FileManager& fileManager) {
  const std::string agents(kAgentsFileName);
  const bool before = readsProjectAgentsFile(projectRoot, {}, fileManager);
  const bool then = readsProjectAgentsFile(projectRoot, after, fileManager);
  std::vector<std::string> notes;
  if (before && !then && holdsRules(projectText(projectRoot, kAgentsFileName, after, fileManager))) {
    notes.push_back(agents + std::string(kStopsReadingAgentsNote));
  }
  // "Again" only of an AGENTS.md that was there to be read before.
  if (!before && then && holdsRules(textOnDisk(projectRoot / agents, fileManager))) {
    notes.push_back(agents + std::string(kReadsAgentsAgainNote));
  }
  if (then && codexRulesOnly) notes.push_back(agents + std::string(kCodexRulesReachClaudeNote));
  return notes;
}

}  // namespace lumarc::ClaudeReach
