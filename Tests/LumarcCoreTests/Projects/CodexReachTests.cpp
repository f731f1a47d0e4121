/*
 * Checks which rules and skills Codex will really read, and which notes warn the user when it
 * won't. The tests build small trees in a temporary directory: a Codex folder with an optional
 * config.toml, a project, and sometimes a git root above it. They then compare the result of a
 * CodexReach call with an expected value. Most are tables of rows, each run in a fresh directory,
 * so rows share nothing. The texts a plan would write are passed as arguments and not put on disk,
 * so the disk shows the state before the change.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "LumarcCore/Projects/CodexReach.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using testing::TemporaryDirectory;
using testing::writeFile;
namespace fs = std::filesystem;

// `before` bytes of the user's text, then the managed block.
std::string rulesText(std::size_t before, const std::string& id = "project-rules") {
  // The block starts at offset before + 1, after the line break, and nothing follows the end
  // marker. The size of the text is therefore also the offset just past the block, which the edge
  // cases below rely on when they set a limit to the exact byte.
  return std::string(before, 'u') + "\n" + ManagedBlocks::beginMarker(id, 1) + "\nRules.\n" +
         ManagedBlocks::endMarker(id);
}

// An expected note is the file's label directly followed by a constant tail, so these four helpers
// differ in the tail alone.
std::string pastLimit(const std::string& file) { return file + std::string(CodexReach::kPastLimitNote); }
std::string hidden(const std::string& file) { return file + std::string(CodexReach::kHiddenByOverrideNote); }
std::string rulesCut(const std::string& file) { return file + std::string(CodexReach::kRulesCutByLimitNote); }
std::string endMarkerCut(const std::string& file) { return file + std::string(CodexReach::kEndMarkerPastLimitNote); }

// Calls projectDocLimit without a project folder, so the user's config.toml is the one source of
// the limit here.
TEST(CodexReachTest, TheLimitComesFromCodexsConfigurationOrItsDefault) {
  struct Row {
    const char* label;
    // nullopt means the file isn't written at all, which differs from a file that lacks the key.
    std::optional<std::string> config;
    std::int64_t limit;
  };
  // A value that can't be used gives the default of 32,768 bytes (32 * 1024), not zero: -1, the
  // string "100" and a file that fails to parse all end there. Zero itself is a valid setting and
  // is kept. After the header [profiles.a] the key belongs to that table, so its 5 is ignored.
  const std::vector<Row> rows = {
      {"no config.toml", std::nullopt, 32'768},
      {"not set", "model = \"x\"\n", 32'768},
      {"set", "project_doc_max_bytes = 100\n", 100},
      {"zero reads nothing", "project_doc_max_bytes = 0\n", 0},
      {"negative", "project_doc_max_bytes = -1\n", 32'768},
      {"not an integer", "project_doc_max_bytes = \"100\"\n", 32'768},
      {"inside a table is another key", "[profiles.a]\nproject_doc_max_bytes = 5\n", 32'768},
      {"not TOML", "project_doc_max_bytes = = 5\n", 32'768},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    TemporaryDirectory codex;
    if (row.config) writeFile(codex / "config.toml", *row.config);
    EXPECT_EQ(CodexReach::projectDocLimit(codex.path(), FileManager()), row.limit);
  }
}

// project_doc_fallback_filenames, read as Codex reads it: the names in order, the first a folder holds is
// read where it has no AGENTS.md (an empty AGENTS.md counts as one).
TEST(CodexReachTest, AFallbackNameIsReadWhereTheProjectHasNoAgentsFile) {
  // One change to the project: files is what is on disk before it, after is what it writes.
  struct Row {
    const char* title;
    std::string settings;
    std::map<std::string, std::string> files;  // of the project
    // Keyed by file name. A nullopt text stands for a file the change removes, as in the row where
    // AGENTS.md goes away.
    CodexReach::ProjectFileTexts after;
    bool claudeRulesOnly;
    std::vector<std::string> notes;
  };
  const auto note = [](const char* name, std::string_view tail) {
    return std::string(name) + std::string(tail);
  };
  const std::string fallback = "project_doc_fallback_filenames = [\"CLAUDE.md\"]\n";
  // The notes depend on which file Codex reads before and after the change. In the last row
  // NOTES.md is on disk and is listed ahead of CLAUDE.md, so the new CLAUDE.md isn't the file read
  // and no note is due, though the fallback names it.
  const std::vector<Row> rows = {
      {"rules for Claude Code alone reach Codex",
       fallback,
       {},
       {{"CLAUDE.md", "Rules.\n"}},
       true,
       {note("CLAUDE.md", CodexReach::kFallbackCarriesClaudeRulesNote)}},
      {"not without the key", "", {}, {{"CLAUDE.md", "Rules.\n"}}, true, {}},
      {"not beside an AGENTS.md, even an empty one",
       fallback,
       {{"AGENTS.md", ""}},
       {{"CLAUDE.md", "Rules.\n"}},
       true,
       {}},
      {"an AGENTS.md created stops Codex reading the user's CLAUDE.md",
       fallback,
       {{"CLAUDE.md", "Tabs.\n"}},
       {{"AGENTS.md", "Rules.\n"}},
       false,
       {note("CLAUDE.md", CodexReach::kStopsReadingFallbackNote)}},
      {"its removal makes Codex read it again",
       fallback,
       {{"CLAUDE.md", "Tabs.\n"}, {"AGENTS.md", "Rules.\n"}},
       {{"AGENTS.md", std::nullopt}},
       false,
       {note("CLAUDE.md", CodexReach::kReadsFallbackAgainNote)}},
      {"the first name listed that the folder holds",
       "project_doc_fallback_filenames = [\" \", \".claude/NOTES.md\", \" NOTES.md \", \"CLAUDE.md\"]\n",
       {{"NOTES.md", "Notes.\n"}, {".claude/NOTES.md", "Notes.\n"}},
       {{"CLAUDE.md", "Rules.\n"}},
       true,
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    TemporaryDirectory temporary;
    const fs::path project = temporary / "project";
    // Needed for the rows that list no files, where no write below would create the folder.
    fs::create_directories(project);
    writeFile(temporary / "codex/config.toml", row.settings);
    for (const auto& [name, text] : row.files) writeFile(project / name, text);
    EXPECT_EQ(CodexReach::fallbackNotes(project, row.after, row.claudeRulesOnly, "project-rules", temporary / "codex",
                                        FileManager()),
              row.notes);
  }
}

// Codex's settings in the layers it reads them (measured with Codex 0.169.0): the user's config.toml, then the
// .codex/config.toml of each folder from the git root down to the project, each where the user's file trusts
// that folder, or else the git root.
TEST(CodexReachTest, ATrustedProjectsOwnSettingsComeAfterTheUsers) {
  struct Row {
    const char* title;
    std::string user;                          // the user's config.toml; "$ROOT" is the repository's path
    std::map<std::string, std::string> files;  // under the repository
    std::string project;                       // the project folder, under the repository
    std::vector<std::string> fallbacks;
    std::int64_t limit;
  };
  // The path is a quoted TOML key because it holds slashes and may hold dots. Rows that also set
  // top-level keys put them before this text: after the table header they would belong to the
  // project's table.
  const std::string trustRoot = "[projects.\"$ROOT\"]\ntrust_level = \"trusted\"\n";
  const std::string fallback = "project_doc_fallback_filenames = [\"CLAUDE.md\"]\n";
  // Layers merge key by key. In the third row the project's file sets just the limit, so 20
  // replaces the user's 10 while the user's NOTES.md stays. Trust given to the git root covers app
  // below it unless app is marked untrusted, but trust given to app doesn't reach up to the root's
  // own layer.
  const std::vector<Row> rows = {
      {"the user's alone", fallback + "project_doc_max_bytes = 10\n", {{".git/HEAD", ""}}, ".", {"CLAUDE.md"}, 10},
      {"a trusted project's own",
       trustRoot,
       {{".git/HEAD", ""}, {".codex/config.toml", fallback + "project_doc_max_bytes = 20\n"}},
       ".",
       {"CLAUDE.md"},
       20},
      {"the project's over the user's",
       "project_doc_max_bytes = 10\nproject_doc_fallback_filenames = [\"NOTES.md\"]\n" + trustRoot,
       {{".git/HEAD", ""}, {".codex/config.toml", "project_doc_max_bytes = 20\n"}},
       ".",
       {"NOTES.md"},
       20},
      {"not an untrusted project's", "", {{".git/HEAD", ""}, {".codex/config.toml", fallback}}, ".", {}, 32'768},
      {"not one marked untrusted",
       "[projects.\"$ROOT\"]\ntrust_level = \"untrusted\"\n",
       {{".git/HEAD", ""}, {".codex/config.toml", fallback}},
       ".",
       {},
       32'768},
      {"a folder below the trusted git root",
       trustRoot,
       {{".git/HEAD", ""}, {"app/.codex/config.toml", fallback}},
       "app",
       {"CLAUDE.md"},
       32'768},
      {"the git root's layer under a folder trusted alone",
       "[projects.\"$ROOT/app\"]\ntrust_level = \"trusted\"\n",
       {{".git/HEAD", ""}, {".codex/config.toml", fallback}},
       "app",
       {},
       32'768},
      {"a folder trusted alone, its own layer",
       "[projects.\"$ROOT/app\"]\ntrust_level = \"trusted\"\n",
       {{".git/HEAD", ""}, {"app/.codex/config.toml", fallback}},
       "app",
       {"CLAUDE.md"},
       32'768},
      {"a folder marked untrusted below a trusted git root",
       trustRoot + "[projects.\"$ROOT/app\"]\ntrust_level = \"untrusted\"\n",
       {{".git/HEAD", ""}, {"app/.codex/config.toml", fallback}},
       "app",
       {},
       32'768},
      {"a trusted project without git", trustRoot, {{".codex/config.toml", fallback}}, ".", {"CLAUDE.md"}, 32'768},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    TemporaryDirectory temporary;
    // Resolved first, so that the path written into the trust tables holds no symlinks; on macOS
    // the temporary folder lies behind one.
    const fs::path repository = fs::canonical(temporary.path()) / "repository";
    fs::create_directories(repository / row.project);
    std::string user = row.user;
    // Replaces each "$ROOT" (5 characters), since a row can name it twice. The search restarts at
    // the front every time, so the loop ends only because the repository's path doesn't contain
    // "$ROOT" itself.
    for (std::size_t at = user.find("$ROOT"); at != std::string::npos; at = user.find("$ROOT")) {
      user.replace(at, 5, repository.string());
    }
    writeFile(temporary / "codex/config.toml", user);
    for (const auto& [name, text] : row.files) writeFile(repository / name, text);
    const fs::path project = (repository / row.project).lexically_normal();
    // For "." the normalized path ends in a slash, as "/t/repository/." becomes "/t/repository/",
    // and its filename is empty. Taking the parent then drops just the slash and gives the
    // repository folder itself.
    const fs::path projectFolder = project.filename().empty() ? project.parent_path() : project;
    EXPECT_EQ(CodexReach::fallbackFileNames(temporary / "codex", FileManager(), projectFolder), row.fallbacks);
    EXPECT_EQ(CodexReach::projectDocLimit(temporary / "codex", FileManager(), projectFolder), row.limit);
  }
}

// Under the fallback, rules for Claude Code alone reach Codex only within its limit, counted from the git root.
TEST(CodexReachTest, RulesPastCodexsLimitUnderTheFallbackDoNotReachIt) {
  // Same layout as rulesText: the block starts at before + 1. With 30 bytes in front and a limit
  // of 20, the cut falls in the user's text and none of the block is read.
  const auto block = [](std::size_t before) {
    return std::string(before, 'u') + "\n" + ManagedBlocks::beginMarker("claude-rules", 1) + "\nRules.\n" +
           ManagedBlocks::endMarker("claude-rules");
  };
  const std::string carries = "CLAUDE.md" + std::string(CodexReach::kFallbackCarriesClaudeRulesNote);
  struct Row {
    const char* title;
    std::string settings;
    std::string above;  // the repository root's CLAUDE.md, above the project
    std::size_t before;
    std::vector<std::string> notes;
  };
  const std::string fallback = "project_doc_fallback_filenames = [\"CLAUDE.md\"]\n";
  // The root's CLAUDE.md uses up the limit first: 300 bytes against 200 leave nothing for the
  // project's file, while 50 leave 150, enough to reach the rules after 10 bytes of user text.
  const std::vector<Row> rows = {
      {"within the limit", fallback + "project_doc_max_bytes = 200\n", "", 10, {carries}},
      {"past the limit in the project's own file", fallback + "project_doc_max_bytes = 20\n", "", 30, {}},
      {"the root's file above fills the limit", fallback + "project_doc_max_bytes = 200\n", std::string(300, 'r'), 0,
       {}},
      {"the root's file above leaves room", fallback + "project_doc_max_bytes = 200\n", std::string(50, 'r'), 10,
       {carries}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    TemporaryDirectory temporary;
    const fs::path repository = temporary / "repository";
    // An empty .git folder is enough to mark the git root from which the count starts.
    fs::create_directories(repository / ".git");
    fs::create_directories(repository / "app");
    if (!row.above.empty()) writeFile(repository / "CLAUDE.md", row.above);
    writeFile(temporary / "codex/config.toml", row.settings);
    EXPECT_EQ(CodexReach::fallbackNotes(repository / "app", {{"CLAUDE.md", block(row.before)}}, true, "claude-rules",
                                        temporary / "codex", FileManager()),
              row.notes);
  }
}

TEST(CodexReachTest, CountsTheRulesFilesCodexJoinsFromTheGitRootDown) {
  TemporaryDirectory temp;
  const fs::path repository = temp / "repository";
  fs::create_directories(repository / ".git");
  writeFile(repository / "AGENTS.md", std::string(10, 'r'));
  writeFile(repository / "a/AGENTS.md", std::string(100, 'a'));
  writeFile(repository / "a/AGENTS.override.md", std::string(5, 'o'));  // read instead of a/AGENTS.md
  fs::create_directories(repository / "a/b/project");
  // 10 bytes from the root plus 5 from the override in a; the 100 bytes of a/AGENTS.md don't
  // count, and a/b has no file. Nothing is added for joining the files.
  EXPECT_EQ(CodexReach::bytesJoinedBefore(repository / "a/b/project", FileManager()), 15);
  EXPECT_EQ(CodexReach::bytesJoinedBefore(repository, FileManager()), 0);  // the project is the git root

  fs::create_directories(temp / "plain/project");
  // Larger than the whole default limit, so counting it by mistake would show at once.
  writeFile(temp / "plain/AGENTS.md", std::string(50'000, 'p'));
  EXPECT_EQ(CodexReach::bytesJoinedBefore(temp / "plain/project", FileManager()), 0);  // no git root above
}

// The steps share one directory and build on each other: the config.toml, the .git folder and the
// override each change the outcome of later calls, so their order matters.
TEST(CodexReachTest, ProjectRulesPastTheLimitOrBesideAnOverrideAreNoted) {
  TemporaryDirectory temp;
  const fs::path project = temp / "project";
  const fs::path codex = temp / "codex";
  fs::create_directories(project);
  fs::create_directories(codex);
  const FileManager files;
  // Takes the text of AGENTS.md as an argument; the file is never written in the project. The
  // folders are read anew on each call, so a changed config.toml takes effect with the next one.
  const auto notes = [&](const std::string& text) {
    return CodexReach::projectRuleNotes(project, "AGENTS.md", text, "project-rules", codex, files);
  };

  EXPECT_TRUE(notes(rulesText(1'000)).empty());
  // 40 * 1024 is 40,960, so the block starts beyond the default 32,768.
  EXPECT_EQ(notes(rulesText(40 * 1024)), std::vector<std::string>{pastLimit("AGENTS.md")});
  const std::string atTheEdge = rulesText(0);
  // Padded to exactly 32,768 bytes, the last byte of the end marker is still read. One byte more,
  // in the next check, cuts that marker.
  EXPECT_TRUE(notes(std::string(32'768 - atTheEdge.size(), 'u') + atTheEdge).empty());
  // Cut in its end marker only, the block's rules all reach Codex.
  EXPECT_EQ(notes(std::string(32'769 - atTheEdge.size(), 'u') + atTheEdge),
            std::vector<std::string>{endMarkerCut("AGENTS.md")});
  EXPECT_TRUE(notes("no block here").empty());
  // The text is past the limit, but it has no block with this id, so there is nothing to report.
  EXPECT_TRUE(CodexReach::projectRuleNotes(project, "AGENTS.md", rulesText(40 * 1024), "other", codex, files).empty());

  // The limit Codex's configuration sets, and what Codex joins in front.
  writeFile(codex / "config.toml", "project_doc_max_bytes = 200\n");
  EXPECT_EQ(notes(rulesText(300)), std::vector<std::string>{pastLimit("AGENTS.md")});
  // Without a Codex folder the 200 set above isn't applied, and the text just noted gives no note.
  EXPECT_TRUE(CodexReach::projectRuleNotes(project, "AGENTS.md", rulesText(300), "project-rules", std::nullopt, files)
                  .empty());
  // Where the limit cuts the block: before its rules Codex sees none, within them it reads those before the
  // limit, after them (the line break before the end marker, the marker itself) it reads them all.
  const std::string block = rulesText(0);
  const std::size_t rules = block.find("Rules.");
  // "Rules." and its line break take 7 bytes, so this is rules + 7. A limit of endMarker - 2 reads
  // "Rules" without the full stop and counts as cut; endMarker - 1 reads "Rules." whole and loses
  // only what follows the rules.
  const std::size_t endMarker = block.find(ManagedBlocks::endMarker("project-rules"));
  for (const auto& [limit, expected] : std::vector<std::pair<std::size_t, std::string>>{
           {rules - 1, pastLimit("AGENTS.md")},
           {rules, pastLimit("AGENTS.md")},
           {rules + 3, rulesCut("AGENTS.md")},
           {endMarker - 2, rulesCut("AGENTS.md")},
           {endMarker - 1, endMarkerCut("AGENTS.md")},
           {endMarker, endMarkerCut("AGENTS.md")},
           {block.size() - 1, endMarkerCut("AGENTS.md")},
       }) {
    SCOPED_TRACE(limit);
    writeFile(codex / "config.toml", "project_doc_max_bytes = " + std::to_string(limit) + "\n");
    EXPECT_EQ(notes(block), std::vector<std::string>{expected});
  }
  writeFile(codex / "config.toml", "project_doc_max_bytes = " + std::to_string(block.size()) + "\n");
  EXPECT_TRUE(notes(block).empty());
  // Brings back the default limit. The 32,000 bytes at the new git root then leave 768, so the
  // 1,000 bytes of user text that fitted at the start now push the block past the limit.
  fs::remove(codex / "config.toml");
  fs::create_directories(temp / ".git");
  writeFile(temp / "AGENTS.md", std::string(32'000, 'g'));
  EXPECT_EQ(notes(rulesText(1'000)), std::vector<std::string>{pastLimit("AGENTS.md")});

  // An override beside it hides the whole file, even an empty one.
  writeFile(project / "AGENTS.override.md", "");
  // The override's note stands alone: with the whole file hidden, no limit note is added.
  EXPECT_EQ(notes(rulesText(10)), std::vector<std::string>{hidden("AGENTS.md")});
}

// Unlike the project's override, which hides AGENTS.md even when empty, one in the Codex folder
// counts only if it holds more than white space.
TEST(CodexReachTest, AnOverrideInTheCodexHomeHidesTheUserLevelRulesUnlessBlank) {
  TemporaryDirectory codex;
  EXPECT_EQ(CodexReach::userRuleNote(codex.path(), FileManager()), std::nullopt);
  writeFile(codex / "AGENTS.override.md", " \n\t\n");
  EXPECT_EQ(CodexReach::userRuleNote(codex.path(), FileManager()), std::nullopt);
  writeFile(codex / "AGENTS.override.md", "Mine.\n");
  // This note starts with the full path, where the project's notes use the bare file name.
  EXPECT_EQ(CodexReach::userRuleNote(codex.path(), FileManager()), hidden((codex / "AGENTS.md").string()));
}

TEST(CodexReachTest, SkillsCodexSkipsOrNamesAfterAHashAreNoted) {
  struct Row {
    const char* label;
    std::string document;
    bool byLink;
    std::string_view note;  // empty: none
  };
  // A second colon and space inside an unquoted value isn't valid YAML, hence "with: colon". A
  // missing or empty name is noted only for a linked skill; the same header in a copied one gives
  // nothing. A document with no header at all gives no note even when linked.
  const std::vector<Row> rows = {
      {"sound", "---\nname: s\ndescription: d\n---\nBody\n", true, {}},
      {"byte-order mark", "\xEF\xBB\xBF---\nname: s\ndescription: d\n---\nBody\n", false,
       CodexReach::kByteOrderMarkNote},
      {"not YAML", "---\nname: s\ndescription: with: colon\n---\nBody\n", false, CodexReach::kNotYamlNote},
      {"no name, linked", "---\ndescription: d\n---\nBody\n", true, CodexReach::kLinkedWithoutNameNote},
      {"empty name, linked", "---\nname: ''\ndescription: d\n---\nBody\n", true, CodexReach::kLinkedWithoutNameNote},
      {"no name, copied", "---\ndescription: d\n---\nBody\n", false, {}},
      {"no header", "# Title\n", true, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    TemporaryDirectory skill;
    writeFile(skill / "SKILL.md", row.document);
    std::vector<std::string> expected;
    // The leading "s" is the first argument of skillNotes, so the note has a label even where the
    // header has no name.
    if (!row.note.empty()) expected.push_back("s" + std::string(row.note));
    EXPECT_EQ(CodexReach::skillNotes("s", skill.path(), row.byLink, FileManager()), expected);
  }
  // A folder without a SKILL.md gives no notes, not an error.
  TemporaryDirectory empty;
  EXPECT_TRUE(CodexReach::skillNotes("s", empty.path(), true, FileManager()).empty());
}

}  // namespace
}  // namespace lumarc
