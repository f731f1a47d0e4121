// The read side: the path-safety test, the ownership hash, the state file with its proof against applied
// journals, and the draft file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/Transactions/ManagedSkillLink.hpp"
#include "LumarcCoreTests/UserLevel/GlobalTestSupport.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::codeThrownBy;
using testing::GlobalWorld;
using testing::readFile;
using testing::selectionOf;
using testing::writeFile;

// A journal of the Codex host in `state`, written straight into the operations folder.
void writeCodexJournal(const GlobalWorld& world, const std::string& state) {
  // No steps are added, so this journal proves no state file; what matters to the tests is its
  // state and the globalHost entry.
  FileTransactionJournal journal;
  journal.operationID = Uuid::random();
  journal.projectPath = world.home.string();
  journal.planID = Uuid::random();
  journal.state = state;
  journal.metadata = std::map<std::string, std::string>{{"globalHost", "codex"}};
  writeFile(world.dataRoot / "operations" / journal.operationID.string() / "journal.json",
            encodeFileTransactionJournal(journal));
}

// Every test starts from an applied Codex deployment of one skill and one fragment, which leaves a
// state file and the journal that proves it. Claude Code has neither at that point.
class GlobalStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.addSkill("team/alpha", "alpha");
    world.deploy(MCPHost::codex, selectionOf({"team/alpha"}, {"base"}));
  }
  GlobalWorld world;
};

// Loading accepts the state file when an applied journal records the hash of exactly these bytes.
// The test breaks each side of that match in turn: first the file, then the journal.
TEST_F(GlobalStateTest, AStateWrittenByAnAppliedPlanLoadsAndOneChangedByteDoesNot) {
  const auto state = world.manager().loadState(MCPHost::codex);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->selection, selectionOf({"team/alpha"}, {"base"}));
  // One entry for the skill folder and one for the rules file holding the fragment.
  EXPECT_EQ(state->managed.size(), 2u);
  EXPECT_TRUE(state->managed.contains((world.skillsRoot(MCPHost::codex) / "alpha").string()));
  EXPECT_EQ(world.manager().loadState(MCPHost::claudeCode), std::nullopt);

  const fs::path stateFile = world.stateFile(MCPHost::codex);
  const std::string original = readFile(stateFile);
  // Both edits leave valid JSON, a trailing space and a changed letter inside a string, so the
  // refusal has to come from the bytes and not from parsing.
  for (const std::string& edited : {original + " ", std::string(original).replace(original.find("alpha"), 5, "alphb")}) {
    writeFile(stateFile, edited);
    EXPECT_EQ(codeThrownBy([&] { world.manager().loadState(MCPHost::codex); }), "GLOBAL_STATE_CORRUPT");
    EXPECT_EQ(codeThrownBy([&] { world.manager().inspect(MCPHost::codex); }), "GLOBAL_STATE_CORRUPT");
    // No draft has been saved, so draft falls back to the state and meets the same refusal.
    EXPECT_EQ(codeThrownBy([&] { world.manager().draft(MCPHost::codex); }), "GLOBAL_STATE_CORRUPT");
  }
  // Putting the bytes back is enough to load again: a refusal leaves no lasting mark.
  writeFile(stateFile, original);
  EXPECT_TRUE(world.manager().loadState(MCPHost::codex));

  // Without the journal that proves it, the same bytes prove nothing.
  fs::remove_all(world.dataRoot / "operations");
  EXPECT_EQ(codeThrownBy([&] { world.manager().loadState(MCPHost::codex); }), "GLOBAL_STATE_CORRUPT");
}

// A journal in the middle of an operation, or one that failed without being rolled back, blocks
// its host. The three states that end in a rollback or recovery do not.
TEST_F(GlobalStateTest, UnfinishedJournalsOfTheHostRequireRecovery) {
  const struct {
    const char* state;
    const char* outcome;
  } cases[] = {{"applying", "RECOVERY_REQUIRED"}, {"failed", "RECOVERY_REQUIRED"},
               {"rolling-back", "RECOVERY_REQUIRED"}, {"rolled-back", "(nothing thrown)"},
               {"failed-rolled-back", "(nothing thrown)"}, {"recovered", "(nothing thrown)"}};
  for (const auto& expected : cases) {
    // A new world for each row, so that a blocking journal from one row cannot decide the next.
    GlobalWorld fresh;  // no state file at all
    writeCodexJournal(fresh, expected.state);
    EXPECT_EQ(codeThrownBy([&] { fresh.manager().loadState(MCPHost::codex); }), expected.outcome) << expected.state;
    // The journal names codex in globalHost, so the other host must not be held up by it.
    EXPECT_EQ(codeThrownBy([&] { fresh.manager().loadState(MCPHost::claudeCode); }), "(nothing thrown)");
  }
  // Unlike the rows above, this world has a proven state file, and the unfinished journal still
  // takes precedence over it.
  writeCodexJournal(world, "applying");
  try {
    world.manager().loadState(MCPHost::codex);
    ADD_FAILURE() << "an unfinished operation must block";
  } catch (const FileTransactionError& error) {
    EXPECT_EQ(error, FileTransactionError::interruptedWrite((world.dataRoot / "operations").string()));
  }
}

TEST_F(GlobalStateTest, AStateOfOtherLocationsOrKeysIsCorrupt) {
  const fs::path stateFile = world.stateFile(MCPHost::codex);
  const auto manager = world.manager();
  const GlobalConfigurationState loaded = *manager.loadState(MCPHost::codex);
  // Works on a copy of loaded, so edits do not pile up from one call to the next. Each call adds a
  // journal under a new id, and the earlier ones stay in the operations folder.
  auto rewrite = [&](const std::function<void(GlobalConfigurationState&)>& edit) {
    GlobalConfigurationState state = loaded;
    edit(state);
    // Give the edited bytes a proof, so that only the content can make them corrupt.
    FileTransactionJournal journal;
    journal.operationID = Uuid::random();
    journal.projectPath = world.home.string();
    journal.state = "applied";
    journal.metadata = std::map<std::string, std::string>{{"globalHost", "codex"}};
    // Encoded once and used twice: the journal step must carry the hash of the very bytes that go
    // into the state file.
    const std::string bytes = GlobalConfigurationManager::encode(state);
    journal.steps.emplace_back(world.relative(stateFile), "update", std::nullopt, SkillAssetCopier::sha256(bytes),
                               "applied");
    writeFile(world.dataRoot / "operations" / journal.operationID.string() / "journal.json",
              encodeFileTransactionJournal(journal));
    writeFile(stateFile, bytes);
  };
  const std::string skills = world.skillsRoot(MCPHost::codex).string();
  // In order: an unknown schema version, the other host, a rules path that is not this host's, and
  // three managed keys that are no direct child of the skills root with a valid name: a relative
  // one, one ending in a newline and one two levels deep. The right side of each assignment is
  // evaluated first, so begin() still refers to an entry that was there before the new key.
  const std::function<void(GlobalConfigurationState&)> edits[] = {
      [](GlobalConfigurationState& s) { s.schemaVersion = 2; },
      [](GlobalConfigurationState& s) { s.host = MCPHost::claudeCode; },
      [](GlobalConfigurationState& s) { s.rulesPath += ".bak"; },
      [](GlobalConfigurationState& s) { s.managed["alpha"] = s.managed.begin()->second; },
      [&](GlobalConfigurationState& s) { s.managed[skills + "/alpha\n"] = s.managed.begin()->second; },
      [&](GlobalConfigurationState& s) { s.managed[skills + "/a/b"] = s.managed.begin()->second; },
  };
  for (const auto& edit : edits) {
    rewrite(edit);
    EXPECT_EQ(codeThrownBy([&] { manager.loadState(MCPHost::codex); }), "GLOBAL_STATE_CORRUPT");
  }
  // Written back unedited, the state loads although the journals of the six refused versions are
  // still there.
  rewrite([](GlobalConfigurationState&) {});
  EXPECT_NO_THROW(manager.loadState(MCPHost::codex));

  // Codex's rules file moves with CODEX_HOME: the recorded state no longer describes this host.
  world.environment.set("CODEX_HOME", (world.temp / "other-codex").string());
  // The bytes and their journal are unchanged; what no longer fits is the recorded rules path,
  // compared with where the rules file would be now.
  EXPECT_EQ(codeThrownBy([&] { world.manager().loadState(MCPHost::codex); }), "GLOBAL_STATE_CORRUPT");
}

TEST_F(GlobalStateTest, TheDraftFileComesFirstAndFallsBackToTheSelection) {
  const auto manager = world.manager();
  EXPECT_EQ(manager.draft(MCPHost::codex), selectionOf({"team/alpha"}, {"base"}));
  // With neither a draft file nor a state, the result is an empty draft and not an error.
  EXPECT_EQ(manager.draft(MCPHost::claudeCode), GlobalConfigurationDraft{});

  // The ids are deliberately out of alphabetical order, so the comparison also shows that the
  // chosen order survives saving.
  const GlobalConfigurationDraft edited = selectionOf({"team/beta", "team/alpha"}, {}, SkillInstallMethod::copy);
  manager.saveDraft(edited, MCPHost::codex);
  EXPECT_EQ(manager.draft(MCPHost::codex), edited);
  EXPECT_EQ(readFile(world.dataRoot / "global/codex-draft.json"), GlobalConfigurationManager::encode(edited));

  // A draft that is there but lacks instructionIDs is reported; falling back to the selection
  // would silently drop the user's edits.
  writeFile(world.dataRoot / "global/codex-draft.json", R"({"skillIDs":[]})");
  EXPECT_EQ(codeThrownBy([&] { manager.draft(MCPHost::codex); }), "GLOBAL_STATE_CORRUPT");
}

TEST(GlobalDraftTest, ALinkedStateFolderIsRefused) {
  GlobalWorld world;
  fs::create_directories(world.dataRoot);
  fs::create_directories(world.temp / "elsewhere");
  // The link sits at the state folder itself, so a write that followed it would land in elsewhere,
  // which the last line checks is still empty.
  fs::create_directory_symlink(world.temp / "elsewhere", world.dataRoot / "global");
  const auto manager = world.manager();
  EXPECT_EQ(codeThrownBy([&] { manager.saveDraft(GlobalConfigurationDraft{}, MCPHost::codex); }), "PATH_SYMLINK");
  EXPECT_EQ(codeThrownBy([&] { manager.draft(MCPHost::codex); }), "PATH_SYMLINK");
  EXPECT_TRUE(fs::is_empty(world.temp / "elsewhere"));
}

TEST(GlobalPathSafetyTest, PathsMustBePlainAndInsideTheirRoot) {
  GlobalWorld world;
  const fs::path root = world.home;
  fs::create_directories(root / "real/inner");
  fs::create_directory_symlink(root / "real", root / "linked");
  fs::create_symlink(root / "real/inner", root / "real/own-link");
  const auto manager = world.manager();
  // Paths are judged as written: real/../real/file would end up inside the root and is refused all
  // the same. Missing components are accepted. A link on the way to the target gives PATH_SYMLINK,
  // while a link as the last component gives PATH_OUTSIDE_ROOT unless it is a managed version
  // link. The entry with x appended to the root catches a comparison by plain text prefix.
  const struct {
    std::string path;
    const char* outcome;
  } cases[] = {
      {(root / "real/inner/file").string(), "(nothing thrown)"},
      {(root / "missing/deeper").string(), "(nothing thrown)"},
      {root.string(), "PATH_OUTSIDE_ROOT"},
      {(world.temp / "outside").string(), "PATH_OUTSIDE_ROOT"},
      {root.string() + "x/file", "PATH_OUTSIDE_ROOT"},
      {root.string() + "/real/../real/file", "PATH_OUTSIDE_ROOT"},
      {root.string() + "/./real", "PATH_OUTSIDE_ROOT"},
      {"relative/path", "PATH_OUTSIDE_ROOT"},
      {root.string() + "/bad\xff" + "name", "PATH_OUTSIDE_ROOT"},
      {(root / "linked/inner").string(), "PATH_SYMLINK"},
      {(root / "real/own-link").string(), "PATH_OUTSIDE_ROOT"},  // a link that is no managed version link
  };
  for (const auto& expected : cases) {
    EXPECT_EQ(codeThrownBy([&] { manager.check(expected.path, root); }), expected.outcome) << expected.path;
  }
  // The root / already ends in its separator; a check that appended another would look for // and
  // refuse every path.
  EXPECT_EQ(codeThrownBy([&] { manager.check(root / "x", "/"); }), "(nothing thrown)");
}

// hash picks its method by what it finds: a folder gives its content hash, a file the hash of its
// bytes, a managed link a hash of the link itself. A missing path gives nullopt, which callers can
// tell apart from a refused one.
TEST(GlobalPathSafetyTest, OwnershipHashesOfFilesFoldersAndManagedLinks) {
  GlobalWorld world;
  const auto manager = world.manager();
  const fs::path skills = world.skillsRoot(MCPHost::claudeCode);
  writeFile(skills / "plain/SKILL.md", "plain\n");
  writeFile(skills / "linked-inside/SKILL.md", "x\n");
  fs::create_symlink("SKILL.md", skills / "linked-inside/alias.md");
  writeFile(world.rulesFile(MCPHost::claudeCode), "rules\n");
  ::mkfifo((skills / "pipe").c_str(), 0644);

  EXPECT_EQ(manager.hash(skills / "plain"), SkillAssetCopier::analyze(skills / "plain", FileManager()).contentHash);
  EXPECT_EQ(manager.hash(world.rulesFile(MCPHost::claudeCode)), SkillAssetCopier::sha256("rules\n"));
  EXPECT_EQ(manager.hash(skills / "missing"), std::nullopt);
  try {
    manager.hash(skills / "linked-inside");
    ADD_FAILURE() << "a link inside a folder must be refused";
  } catch (const DeploymentError& error) {
    // The error names the link relative to the hashed folder, not by its full path.
    EXPECT_EQ(error, DeploymentError::symlinkDetected("alias.md"));
  }
  // Opening a pipe that has no writer would block, so the kind of file has to be checked before
  // reading.
  EXPECT_EQ(codeThrownBy([&] { manager.hash(skills / "pipe"); }), "PATH_OUTSIDE_ROOT") << "a pipe is never read";
  EXPECT_EQ(codeThrownBy([&] { manager.hash(world.home); }), "PATH_OUTSIDE_ROOT");
  EXPECT_EQ(codeThrownBy([&] { manager.hash(world.temp / "elsewhere"); }), "PATH_OUTSIDE_ROOT");

  // prepare returns a version folder under versions for this content hash. A link to it is what
  // counts as managed, in contrast to own-link in the test above.
  const fs::path pinned = ManagedSkillLink::prepare(skills / "plain", *manager.hash(skills / "plain"),
                                                    world.dataRoot / "versions");
  fs::create_symlink(pinned, skills / "managed");
  // The last component of the version folder's path goes into the link's hash, so the link does
  // not hash like the folder it points to.
  EXPECT_EQ(manager.hash(skills / "managed"), ManagedSkillLink::linkHash(pinned, pinned.filename().string()));
  EXPECT_NO_THROW(manager.check(skills / "managed", world.home));
}

TEST(GlobalPathSafetyTest, TheSkillsRootMustBeAFolderOrMissingWhereComposed) {
  GlobalWorld world;
  const auto manager = world.manager();
  EXPECT_NO_THROW(manager.validateSkillsRoot(MCPHost::codex)) << "a missing skills root is fine";

  fs::create_directories(world.home / ".agents");
  // An existence test that follows links reports a dangling link as missing, and missing is
  // allowed; this link must be refused nevertheless.
  fs::create_symlink(world.temp / "nowhere", world.home / ".agents/skills");
  EXPECT_EQ(codeThrownBy([&] { manager.validateSkillsRoot(MCPHost::codex); }), "PATH_OUTSIDE_ROOT") << "dangling";

  fs::remove(world.home / ".agents/skills");
  writeFile(world.home / ".agents/skills", "a file");
  EXPECT_EQ(codeThrownBy([&] { manager.validateSkillsRoot(MCPHost::codex); }), "PATH_OUTSIDE_ROOT");

  // A skills root reached through a link resolves to its target, which must lie inside the transaction root.
  fs::remove(world.home / ".agents/skills");
  // The target lies below home, so it stays inside the transaction root and the linked skills root
  // is accepted.
  fs::create_directories(world.home / "dotfiles/skills");
  fs::create_directory_symlink(world.home / "dotfiles/skills", world.home / ".agents/skills");
  EXPECT_EQ(world.manager().locations.skillsRoot(MCPHost::codex), world.home / "dotfiles/skills");
  EXPECT_NO_THROW(world.manager().validateSkillsRoot(MCPHost::codex));
}

}  // namespace
}  // namespace lumarc
