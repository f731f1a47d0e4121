#include "LumarcCore/Projects/ClaudeReach.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "LumarcCore/Support/PlatformError.hpp"

namespace lumarc::ClaudeReach {

namespace {

// A rules file is read up to this size for whether it is empty and what it imports: rules are meant for a
// model's context.
constexpr std::uint64_t kReadLimit = 1u << 20;
// Claude Code follows imports this many steps deep.
constexpr int kImportDepth = 5;

// The files of each folder whose content keeps Claude Code from reading AGENTS.md.
constexpr std::array<std::string_view, 3> kClaudeFiles = {"CLAUDE.md", "CLAUDE.local.md", ".claude/CLAUDE.md"};
constexpr std::string_view kUserLevelFile = ".claude/CLAUDE.md";

Path resolvedQuietly(const Path& path) {
  try {
    return FileManager::resolve(path);
  } catch (const PlatformError&) {
    return FileManager::standardize(path);
  }
}

std::optional<std::string> textOnDisk(const Path& file, const FileManager& fileManager) {
  try {
    if (fileManager.statInfo(file).type != FileType::regular) return std::nullopt;
    return fileManager.readPrefix(file, kReadLimit);
  } catch (const PlatformError&) {
    return std::nullopt;
  }
}

// The length of the white space other than ASCII that JavaScript trims, where `text` starts with one: a no-break
// space, the byte-order mark, and the other Unicode spaces and line separators.
std::size_t wideSpaceLength(std::string_view text) {
  constexpr std::array<std::string_view, 18> kSpaces = {
      "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
      "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
      "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE3\x80\x80", "\xEF\xBB\xBF"};
  for (std::string_view space : kSpaces) {
    if (text.starts_with(space)) return space.size();
  }
  return text.starts_with("\xE2\x81\x9F") ? 3 : 0;
}

bool holdsRules(const std::optional<std::string>& text) { return text && !readsAsEmpty(*text); }

// The folders from `projectRoot` up to the file system's root: Claude Code reads the AGENTS.md of each, past a
// repository's root too.
std::vector<Path> foldersUp(const Path& projectRoot) {
  std::vector<Path> folders;
  for (Path folder = projectRoot;; folder = folder.parent_path()) {
    folders.push_back(folder);
    if (folder == folder.parent_path()) break;
  }
  return folders;
}

// The columns of white space a line starts with (a tab to the next multiple of four), and where its text
// starts.
std::pair<std::size_t, std::size_t> indentOf(std::string_view line) {
  std::size_t columns = 0;
  std::size_t at = 0;
  for (; at < line.size() && (line[at] == ' ' || line[at] == '\t'); ++at) {
    columns = line[at] == ' ' ? columns + 1 : (columns / 4 + 1) * 4;
  }
  return {columns, at};
}

bool opensListItem(std::string_view body) {
  const auto spaceAt = [&](std::size_t at) {
    return at < body.size() && (body[at] == ' ' || body[at] == '\t');
  };
  if (!body.empty() && (body[0] == '-' || body[0] == '*' || body[0] == '+') && spaceAt(1)) return true;
  std::size_t digits = 0;
  while (digits < body.size() && digits < 9 && body[digits] >= '0' && body[digits] <= '9') ++digits;
  return digits > 0 && digits < body.size() && (body[digits] == '.' || body[digits] == ')') &&
         spaceAt(digits + 1);
}

// The `@path` imports of a file's text: a word starting with "@" at a line's start or after white space,
// outside fenced and indented code blocks, code spans and HTML comments. A line indented four columns is code
// where it cannot go on with a paragraph or a list item: first in the file, after a blank line outside a
// list, after a heading, or after more code.
std::vector<std::string> imports(std::string_view text) {
  std::vector<std::string> found;
  std::string fence;
  bool inComment = false;
  bool afterBlank = true;
  bool afterHeadingOrCode = false;
  bool inList = false;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t lineEnd = std::min(text.find('\n', start), text.size());
    std::string line(text.substr(start, lineEnd - start));
    start = lineEnd + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t from = 0;
    if (inComment) {
      const std::size_t close = line.find("-->");
      if (close == std::string::npos) continue;
      inComment = false;
      from = close + 3;
    }
    const auto [columns, textAt] = indentOf(line);
    const std::string_view body = columns > 3 ? std::string_view() : std::string_view(line).substr(textAt);
    if (!fence.empty()) {
      if (body.starts_with(fence)) fence.clear();
      continue;
    }
    if (from == 0) {
      if (textAt == line.size()) {
        afterBlank = true;
        continue;
      }
      if (columns > 3 && ((afterBlank && !inList) || afterHeadingOrCode)) {
        afterBlank = false;
        afterHeadingOrCode = true;
        continue;  // an indented code block
      }
      if (body.starts_with("```") || body.starts_with("~~~")) {
        fence = std::string(body.substr(0, 3));
        continue;
      }
      if (opensListItem(body)) {
        inList = true;
      } else if (afterBlank && columns == 0) {
        inList = false;
      }
      afterHeadingOrCode = body.starts_with("#");
      afterBlank = false;
    }
    bool inCode = false;
    for (std::size_t at = from; at < line.size(); ++at) {
      if (line[at] == '`') inCode = !inCode;
      if (!inCode && line.compare(at, 4, "<!--") == 0) {
        const std::size_t close = line.find("-->", at + 4);
        if (close == std::string::npos) {
          inComment = true;
          break;
        }
        at = close + 2;
        continue;
      }
      if (inCode || line[at] != '@' || (at > 0 && line[at - 1] != ' ' && line[at - 1] != '\t')) continue;
      const std::size_t end = line.find_first_of(" \t`", at + 1);
      const std::string word = line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
      if (!word.empty()) found.push_back(word);
    }
  }
  return found;
}

struct Outcome {
  std::set<Path> read;            // every file whose text is read, by its resolved path
  std::set<Path> agentsInPlace;   // the AGENTS.md files read in place of a CLAUDE.md
  std::set<Path> imported;        // the files read through an import
  std::set<Path> importedByUser;  // those the user's own CLAUDE.md leads to, in every project
};

class Reader {
 public:
  Reader(const Reading& reading, RulesFileTexts texts, const FileManager& fileManager)
      : reading_(reading), texts_(std::move(texts)), fileManager_(fileManager) {}

  // The text of `file` as the plan leaves it: a project's file the plan writes or removes (also where a link
  // leads to it), else as it lies on disk.
  std::optional<std::string> text(const Path& file) const {
    for (const Path& at : {FileManager::standardize(file), resolvedQuietly(file)}) {
      if (!FileManager::isStrictlyInside(at, reading_.projectRoot)) continue;
      const auto given = texts_.find(at.lexically_relative(reading_.projectRoot).generic_string());
      if (given != texts_.end()) return given->second;
    }
    return textOnDisk(file, fileManager_);
  }

  Outcome outcome() const {
    Outcome outcome;
    const std::optional<Path> userFolder =
        reading_.claudeRoot ? std::optional(resolvedQuietly(*reading_.claudeRoot)) : std::nullopt;
    std::vector<std::pair<Path, std::string>> claudeFiles;
    for (Path folder = reading_.projectRoot;; folder = folder.parent_path()) {
      for (std::string_view name : kClaudeFiles) {
        if (name == kUserLevelFile && userFolder && resolvedQuietly(folder / ".claude") == *userFolder) continue;
        const Path file = folder / std::string(name);
        if (std::optional<std::string> found = text(file); holdsRules(found)) claudeFiles.emplace_back(file, *found);
      }
      if (folder == folder.parent_path()) break;
    }
    if (claudeFiles.empty()) {
      for (const Path& folder : foldersUp(reading_.projectRoot)) {
        const Path agents = folder / std::string(kAgentsFileName);
        std::optional<std::string> found = text(agents);
        if (!holdsRules(found)) continue;
        outcome.agentsInPlace.insert(resolvedQuietly(agents));
        claudeFiles.emplace_back(agents, std::move(*found));
      }
    }
    // The user's own file is read in every project, whatever the project holds, and so is what it imports.
    if (userFolder) {
      const Path userFile = *userFolder / std::string(kRulesFileName);
      if (std::optional<std::string> found = text(userFile); holdsRules(found)) {
        outcome.read.insert(resolvedQuietly(userFile));
        const std::set<Path> importedBefore = outcome.imported;
        follow(userFile, *found, kImportDepth, outcome);
        for (const Path& file : outcome.imported) {
          if (!importedBefore.contains(file)) outcome.importedByUser.insert(file);
        }
      }
    }
    for (const auto& [file, content] : claudeFiles) {
      outcome.read.insert(resolvedQuietly(file));
      follow(file, content, kImportDepth, outcome);
    }
    return outcome;
  }

 private:
  void follow(const Path& file, const std::string& content, int depth, Outcome& outcome) const {
    if (depth == 0) return;
    for (const std::string& word : imports(content)) {
      Path target;
      if (word.starts_with("~/")) {
        if (!reading_.home) continue;
        target = FileManager::standardize(*reading_.home / word.substr(2));
      } else if (word.starts_with("~")) {
        continue;  // another user's home
      } else {
        target = FileManager::standardize(Path(word).is_absolute() ? Path(word) : file.parent_path() / word);
      }
      const std::optional<std::string> imported = text(target);
      if (!holdsRules(imported)) continue;
      const Path resolved = resolvedQuietly(target);
      if (!outcome.imported.insert(resolved).second) continue;
      outcome.read.insert(resolved);
      follow(target, *imported, depth - 1, outcome);
    }
  }

  const Reading& reading_;
  RulesFileTexts texts_;
  const FileManager& fileManager_;
};

bool isLink(const Path& file, const FileManager& fileManager) {
  try {
    return fileManager.typeOf(file) == FileType::symlink;
  } catch (const PlatformError&) {
    return false;
  }
}

// Whether two names are hard links to one file (neither a symbolic link).
bool sameFile(const Path& first, const Path& second, const FileManager& fileManager) {
  try {
    const FileInfo one = fileManager.lstatInfo(first);
    const FileInfo other = fileManager.lstatInfo(second);
    return one.type == FileType::regular && other.type == FileType::regular && one.device == other.device &&
           one.inode == other.inode;
  } catch (const PlatformError&) {
    return false;
  }
}

std::string note(const std::string& name, std::string_view tail) { return name + std::string(tail); }

}  // namespace

bool readsAsEmpty(std::string_view text) {
  // Claude Code drops the HTML comments that open a line (after at most three spaces, or after another comment)
  // and trims the rest as JavaScript does: a byte-order mark or a no-break space is white space to it, yet one
  // in front of a comment makes the comment text.
  std::size_t indent = 0;
  bool afterComment = false;
  bool commentIsText = false;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == '\n') {
      indent = 0;
      afterComment = commentIsText = false;
      ++at;
    } else if (c == ' ') {
      ++indent;
      ++at;
    } else if (c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      commentIsText = true;
      ++at;
    } else if (text.substr(at).starts_with("<!--")) {
      if (commentIsText || (!afterComment && indent > 3)) return false;
      const std::size_t close = text.find("-->", at + 4);
      if (close == std::string_view::npos) return true;  // an unclosed comment runs to the end
      at = close + 3;
      afterComment = true;
    } else if (const std::size_t length = wideSpaceLength(text.substr(at)); length > 0) {
      commentIsText = true;
      at += length;
    } else {
      return false;
    }
  }
  return true;
}

std::set<Path> filesRead(const Reading& reading, const RulesFileTexts& texts, const FileManager& fileManager) {
  return Reader(reading, texts, fileManager).outcome().read;
}

bool readsProjectAgentsFile(const Path& projectRoot, const RulesFileTexts& texts, const FileManager& fileManager,
                            const std::optional<Path>& claudeRoot) {
  const Reading reading{projectRoot, claudeRoot};
  return Reader(reading, texts, fileManager)
      .outcome()
      .agentsInPlace.contains(resolvedQuietly(projectRoot / std::string(kAgentsFileName)));
}

std::vector<std::string> projectRuleNotes(const Reading& reading, const RulesFileTexts& after, RulesFor rulesFor,
                                          const FileManager& fileManager) {
  const Reader was(reading, {}, fileManager);
  const Reader then(reading, after, fileManager);
  const Outcome before = was.outcome();
  const Outcome now = then.outcome();
  const Path projectAgents = reading.projectRoot / std::string(kAgentsFileName);
  const Path projectClaude = reading.projectRoot / std::string(kRulesFileName);
  std::vector<std::string> notes;
  for (const Path& folder : foldersUp(reading.projectRoot)) {
    const Path agents = folder / std::string(kAgentsFileName);
    const Path resolved = resolvedQuietly(agents);
    const bool own = folder == reading.projectRoot;
    const std::string name = own ? std::string(kAgentsFileName) : agents.string();
    const bool readBefore = before.read.contains(resolved);
    const bool readAfter = now.read.contains(resolved);
    if (readBefore && !readAfter && holdsRules(then.text(agents))) {
      notes.push_back(note(name, own ? kStopsReadingAgentsNote : kStopsReadingOuterAgentsNote));
    }
    // "Again" only of an AGENTS.md that was there to be read before.
    if (!readBefore && readAfter && holdsRules(was.text(agents))) notes.push_back(note(name, kReadsAgentsAgainNote));
  }
  const Path agents = resolvedQuietly(projectAgents);
  const Path claude = resolvedQuietly(projectClaude);
  const std::string agentsName(kAgentsFileName);
  if (rulesFor.codex && !rulesFor.claudeCode && now.read.contains(agents)) {
    notes.push_back(note(agentsName, now.agentsInPlace.contains(agents)    ? kCodexRulesReachClaudeNote
                                     : now.importedByUser.contains(agents) ? kUserImportCarriesCodexRulesNote
                                     : now.imported.contains(agents)       ? kImportCarriesCodexRulesNote
                                                                           : kLinkCarriesCodexRulesNote));
  }
  if (rulesFor.claudeCode && !rulesFor.codex && agents == claude && isLink(projectAgents, fileManager)) {
    notes.push_back(note(std::string(kRulesFileName), kLinkCarriesClaudeRulesNote));
  }
  if (rulesFor.codex && rulesFor.claudeCode && agents != claude && now.imported.contains(agents) &&
      now.read.contains(claude)) {
    if (now.importedByUser.contains(agents)) {
      notes.push_back(note(agentsName, kUserImportReadTwiceNote));
    } else {
      notes.push_back(note(std::string(kRulesFileName), kReadTwiceNote));
    }
  }
  const auto writes = [&](std::string_view name) {
    const auto found = after.find(std::string(name));
    return found != after.end() && found->second.has_value();
  };
  if ((writes(kAgentsFileName) || writes(kRulesFileName)) &&
      sameFile(projectAgents, projectClaude, fileManager)) {
    notes.push_back(
        note(std::string(writes(kRulesFileName) ? kRulesFileName : kAgentsFileName), kHardLinkPartedNote));
  }
  return notes;
}

}  // namespace lumarc::ClaudeReach
