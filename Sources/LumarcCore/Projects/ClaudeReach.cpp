#include "LumarcCore/Projects/ClaudeReach.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "LumarcCore/Projects/ClaudeImports.hpp"
#include "LumarcCore/Support/PlatformError.hpp"

namespace lumarc::ClaudeReach {

namespace {

// A rules file is read up to this size for whether it is empty and what it imports: rules are meant for a
// model's context.
constexpr std::uint64_t kReadLimit = 1u << 20;
// A rules folder is read this many folders deep and up to this many files.
constexpr int kRulesFolderDepth = 8;
constexpr std::size_t kRulesFolderFiles = 512;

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

// The `.md` files of a `.claude/rules` folder and of the folders in it, in a stable order.
void collectRulesFiles(const Path& folder, int depth, const FileManager& fileManager, std::vector<Path>& found) {
  if (depth == 0 || found.size() >= kRulesFolderFiles) return;
  std::vector<DirectoryEntry> entries;
  try {
    entries = fileManager.listEntries(folder);
  } catch (const PlatformError&) {
    return;
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& one, const DirectoryEntry& other) { return one.name < other.name; });
  for (const DirectoryEntry& entry : entries) {
    if (found.size() >= kRulesFolderFiles) return;
    const Path path = folder / entry.name;
    if (entry.type == FileType::directory) {
      collectRulesFiles(path, depth - 1, fileManager, found);
    } else if (entry.name.ends_with(".md") && entry.type != FileType::directory) {
      found.push_back(path);
    }
  }
}

struct Outcome {
  std::set<Path> read;            // every file whose text is read, by its resolved path
  std::set<Path> agentsInPlace;   // the AGENTS.md files read in place of a CLAUDE.md
  std::set<Path> imported;        // the files read through an import
  std::set<Path> importedByUser;  // those the user's own CLAUDE.md leads to, in every project
  std::set<Path> importedByRules;  // those only the project's rules folders lead to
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
      const std::set<Path> importedBefore = outcome.imported;
      const Path userFile = *userFolder / std::string(kRulesFileName);
      if (std::optional<std::string> found = text(userFile); holdsRules(found)) {
        outcome.read.insert(resolvedQuietly(userFile));
        follow(userFile, *found, ClaudeImports::kImportDepth, outcome);
      }
      readRulesFolder(*userFolder / "rules", outcome);
      for (const Path& file : outcome.imported) {
        if (!importedBefore.contains(file)) outcome.importedByUser.insert(file);
      }
    }
    for (const auto& [file, content] : claudeFiles) {
      outcome.read.insert(resolvedQuietly(file));
      follow(file, content, ClaudeImports::kImportDepth, outcome);
    }
    // The rules folders of the project folder and of every folder above it are read whole, beside the files
    // above: they never keep Claude Code from reading AGENTS.md.
    const std::set<Path> importedBefore = outcome.imported;
    for (const Path& folder : foldersUp(reading_.projectRoot)) {
      if (userFolder && resolvedQuietly(folder / ".claude") == *userFolder) continue;
      readRulesFolder(folder / ".claude" / "rules", outcome);
    }
    for (const Path& file : outcome.imported) {
      if (!importedBefore.contains(file)) outcome.importedByRules.insert(file);
    }
    return outcome;
  }

 private:
  // A rules file that names `paths` in its front matter is read only when Claude Code works on those files,
  // never at the start of a session; what it imports is read at the start all the same (measured with Claude
  // Code 2.1.328).
  void readRulesFolder(const Path& folder, Outcome& outcome) const {
    std::vector<Path> files;
    collectRulesFiles(folder, kRulesFolderDepth, fileManager_, files);
    for (const Path& file : files) {
      const std::optional<std::string> found = text(file);
      if (!holdsRules(found)) continue;
      if (!ClaudeImports::readOnlyForPaths(*found)) outcome.read.insert(resolvedQuietly(file));
      follow(file, *found, ClaudeImports::kImportDepth, outcome);
    }
  }

  void follow(const Path& file, const std::string& content, int depth, Outcome& outcome) const {
    if (depth == 0) return;
    for (const std::string& word : ClaudeImports::imports(content)) {
      Path target;
      if (word.starts_with("~/")) {
        if (!reading_.home) continue;
        target = FileManager::standardize(*reading_.home / word.substr(2));
      } else if (word.starts_with("~")) {
        continue;  // another user's home
      } else {
        target = FileManager::standardize(Path(word).is_absolute() ? Path(word) : file.parent_path() / word);
      }
      if (!ClaudeImports::readableByImport(target.filename().string())) continue;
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
    notes.push_back(note(agentsName, now.agentsInPlace.contains(agents)     ? kCodexRulesReachClaudeNote
                                     : now.importedByUser.contains(agents)  ? kUserImportCarriesCodexRulesNote
                                     : now.importedByRules.contains(agents) ? kRulesImportCarriesCodexRulesNote
                                     : now.imported.contains(agents)        ? kImportCarriesCodexRulesNote
                                                                            : kLinkCarriesCodexRulesNote));
  }
  if (rulesFor.claudeCode && !rulesFor.codex && agents == claude && isLink(projectAgents, fileManager)) {
    notes.push_back(note(std::string(kRulesFileName), kLinkCarriesClaudeRulesNote));
  }
  if (rulesFor.codex && rulesFor.claudeCode && agents != claude && now.imported.contains(agents) &&
      now.read.contains(claude)) {
    if (now.importedByUser.contains(agents)) {
      notes.push_back(note(agentsName, kUserImportReadTwiceNote));
    } else if (now.importedByRules.contains(agents)) {
      notes.push_back(note(agentsName, kRulesImportReadTwiceNote));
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
