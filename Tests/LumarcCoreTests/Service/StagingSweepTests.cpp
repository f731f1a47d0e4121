#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc {
namespace {

using testing::readFile;
using testing::ServiceWorld;
using testing::writeFile;
namespace fs = std::filesystem;

constexpr const char* kSecret = "sekrit-7f3a";

MCPConfigurationDraft serverDraft(MCPHost host, const std::string& name) {
  MCPConfigurationDraft draft;
  draft.name = name;
  draft.host = host;
  draft.scope = MCPConfigurationScope::user;
  draft.transport = "stdio";
  draft.commandOrURL = "/usr/bin/" + name;
  draft.args = {"--serve"};
  return draft;
}

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class StagingSweepTest : public ServiceWorld {
 protected:
  StagingSweepTest() {
    fs::create_directories(home / ".codex");
    // A data root the user (or an older version) made readable by everyone.
    fs::create_directories(dataRoot);
    ::chmod(dataRoot.c_str(), 0755);
  }

  static fs::path configFile(const fs::path& home, MCPHost host) {
    return host == MCPHost::codex ? home / ".codex/config.toml" : home / ".claude/.claude.json";
  }
  static std::string privateContent(MCPHost host) {
    return host == MCPHost::codex ? std::string("[profile]\ntoken = \"") + kSecret + "\"\n"
                                  : std::string("{\"oauthAccount\": {\"accessToken\": \"") + kSecret + "\"}}\n";
  }

  // Every regular file under the data root that holds the host file's secret and is open to group or others.
  std::vector<std::string> exposedCopies() const {
    std::vector<std::string> exposed;
    for (const auto& entry : fs::recursive_directory_iterator(dataRoot)) {
      if (entry.is_symlink() || !entry.is_regular_file()) continue;
      if (readFile(entry.path()).find(kSecret) == std::string::npos) continue;
      if ((modeOf(entry.path()) & 077) != 0) exposed.push_back(entry.path().string());
    }
    return exposed;
  }
  bool staged(const StoredDeploymentPlan& stored) const { return fs::exists(dataRoot / "staging" / stored.id().string()); }

  StoredDeploymentPlan approved(const LumarcService& facade, const StoredDeploymentPlan& stored) {
    return facade.approve(stored.id(), stored.plan.digest);
  }
};

TEST_F(StagingSweepTest, HostCopiesStayPrivateAndOnlyStagingStillNeededSurvives) {
  for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    SCOPED_TRACE(std::string(toString(host)));
    const fs::path config = configFile(home, host);
    writeFile(config, privateContent(host), 0600);
    const std::string original = readFile(config);

    const LumarcService facade = service();
    EXPECT_EQ(modeOf(dataRoot), 0700u);

    const StoredDeploymentPlan applied = facade.makeMCPConfigPlan(std::nullopt, serverDraft(host, "alpha"),
                                                                  std::nullopt, false, false);
    const StoredDeploymentPlan left = facade.makeMCPConfigPlan(std::nullopt, serverDraft(host, "beta"),
                                                               std::nullopt, false, false);
    approved(facade, applied);
    const ApplyServiceResult result = facade.apply(applied.id(), applied.plan.digest);
    EXPECT_EQ(exposedCopies(), std::vector<std::string>{});
    EXPECT_EQ(modeOf(config), 0600u);

    // Once applied, the journal's backups are all a rollback reads: the staging folder goes, the pending
    // plan's stays.
    facade.sweepStaging();
    EXPECT_FALSE(staged(applied));
    EXPECT_TRUE(staged(left));
    facade.rollback(result.operationID);
    EXPECT_EQ(readFile(config), original);
    EXPECT_EQ(modeOf(config), 0600u);

    // Expired unapplied, the left plan's folder goes before the next plan is made; the new one stays.
    now += 601;
    const StoredDeploymentPlan next = facade.makeMCPConfigPlan(std::nullopt, serverDraft(host, "gamma"),
                                                               std::nullopt, false, false);
    EXPECT_FALSE(staged(left));
    EXPECT_TRUE(staged(next));
    EXPECT_EQ(exposedCopies(), std::vector<std::string>{});
    EXPECT_EQ(modeOf(dataRoot), 0700u);

    fs::remove(config);
    ::chmod(dataRoot.c_str(), 0755);
  }
}

TEST_F(StagingSweepTest, ANewHostFileIsStagedPrivate) {
  for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    SCOPED_TRACE(std::string(toString(host)));
    const LumarcService facade = service();
    const StoredDeploymentPlan stored =
        facade.makeMCPConfigPlan(std::nullopt, serverDraft(host, "alpha"), std::nullopt, false, false);
    const fs::path stagedFile = fs::path(stored.stagingPath) / stored.plan.changes.at(0).relativePath;
    EXPECT_EQ(modeOf(stagedFile), 0600u);
    approved(facade, stored);
    facade.apply(stored.id(), stored.plan.digest);
    EXPECT_EQ(modeOf(configFile(home, host)), 0600u);
  }
}

// An apply cut short at every point leaves a journal that recovery still deals with once the plan has
// expired: the sweep keeps the staging folder while a journal names the plan unfinished, and without that
// folder (gone by hand) recovery still rolls back, or finishes, the transaction.
TEST_F(StagingSweepTest, AnInterruptedApplyStillRecoversAfterItsStagingIsSwept) {
  const fs::path config = configFile(home, MCPHost::claudeCode);
  bool completed = false;
  for (std::uint64_t crashAt = 1; !completed && crashAt < 60; ++crashAt) {
    SCOPED_TRACE(crashAt);
    writeFile(config, privateContent(MCPHost::claudeCode), 0600);
    const std::string original = readFile(config);

    LumarcService::Components components;
    components.executor = FileTransactionExecutor(dataRoot / "operations", dataRoot / "versions",
                                                  FileManager(FaultInjector::crashingAt(crashAt)));
    const LumarcService crashing = service(std::move(components));
    const StoredDeploymentPlan stored = crashing.makeMCPConfigPlan(std::nullopt, serverDraft(MCPHost::claudeCode, "alpha"),
                                                                   std::nullopt, false, false);
    approved(crashing, stored);
    try {
      crashing.apply(stored.id(), stored.plan.digest);
      completed = true;
    } catch (const SimulatedCrash&) {
    }
    if (completed) break;

    now += 601;
    const LumarcService restarted = service();
    bool unfinished = false;
    if (fs::exists(dataRoot / "operations")) {
      for (const auto& entry : fs::directory_iterator(dataRoot / "operations")) {
        if (!fs::exists(entry.path() / "journal.json")) continue;
        unfinished = unfinished || decodeFileTransactionJournal(readFile(entry.path() / "journal.json")).state.isUnfinished();
      }
    }
    restarted.sweepStaging();
    EXPECT_EQ(staged(stored), unfinished);
    fs::remove_all(dataRoot / "staging" / stored.id().string());
    EXPECT_NO_THROW(restarted.recoverPendingOperations());
    // Cut short before its end the transaction is rolled back; cut short after it (while the ownership is
    // recorded) it stays applied. Either way nothing is left unfinished.
    bool applied = false;
    if (fs::exists(dataRoot / "operations")) {
      for (const auto& entry : fs::directory_iterator(dataRoot / "operations")) {
        const std::optional<Uuid> operationID = Uuid::parse(entry.path().filename().string());
        if (!operationID || !fs::exists(entry.path() / "journal.json")) continue;
        const FileTransactionJournalState state = restarted.operation(*operationID).state;
        EXPECT_FALSE(state.isUnfinished());
        applied = applied || state == FileTransactionJournalState::applied;
      }
    }
    if (!applied) {
      EXPECT_EQ(readFile(config), original);
    }
    fs::remove_all(dataRoot);
    fs::remove(config);
  }
  EXPECT_TRUE(completed);
}

TEST_F(StagingSweepTest, AnAppliedUserLevelPlanKeepsOnlyTheRulesItsUndoReads) {
  const SkillEntry skill = addPersonalSkill("mine");
  const LumarcService facade = service();
  const StoredDeploymentPlan stored =
      facade.makeGlobalPlan(MCPHost::claudeCode, GlobalConfigurationDraft{{skill.id}, {"base-zh"}, std::nullopt}, false);
  approved(facade, stored);
  const ApplyServiceResult result = facade.apply(stored.id(), stored.plan.digest);

  facade.sweepStaging();
  std::vector<std::string> kept;
  for (const auto& entry : fs::recursive_directory_iterator(stored.stagingPath)) {
    if (!entry.is_directory()) kept.push_back(fs::relative(entry.path(), stored.stagingPath).string());
  }
  EXPECT_EQ(kept.size(), 1u);
  EXPECT_NE(kept.at(0).find("CLAUDE.md"), std::string::npos);

  // Undo takes back the rules the plan wrote and the skill it placed.
  const StoredDeploymentPlan undo = facade.globalConfiguration().makeUndoPlan(MCPHost::claudeCode, result.operationID);
  approved(facade, undo);
  facade.apply(undo.id(), undo.plan.digest);
  EXPECT_FALSE(fs::exists(home / ".claude/skills/mine"));

  // Undone, the operation can no longer be undone, and nothing of its plan is kept.
  facade.sweepStaging();
  EXPECT_FALSE(fs::exists(stored.stagingPath));
}

// Two operations in a row: the older one cannot be undone while the newer one stands, and the sweep lets its
// staging folder go; undoing the newer one makes it undoable again, and its undo reads the rules text it
// wrote from the copy kept with the operation.
TEST_F(StagingSweepTest, AnOlderUserLevelOperationCanStillBeUndoneAfterTheNewerOneIsUndone) {
  const SkillEntry skill = addPersonalSkill("mine");
  const LumarcService facade = service();
  const auto applyDraft = [&](GlobalConfigurationDraft draft) {
    const StoredDeploymentPlan stored = facade.makeGlobalPlan(MCPHost::claudeCode, std::move(draft), false);
    approved(facade, stored);
    return facade.apply(stored.id(), stored.plan.digest).operationID;
  };
  const auto undo = [&](const auto& operationID) {
    const StoredDeploymentPlan plan = facade.globalConfiguration().makeUndoPlan(MCPHost::claudeCode, operationID);
    approved(facade, plan);
    facade.apply(plan.id(), plan.plan.digest);
  };
  const auto first = applyDraft(GlobalConfigurationDraft{{skill.id}, {"base-zh"}, std::nullopt});
  const std::string rulesWritten = readFile(home / ".claude/CLAUDE.md");
  const auto second = applyDraft(GlobalConfigurationDraft{{}, {}, std::nullopt});
  facade.sweepStaging();

  undo(second);
  facade.sweepStaging();
  EXPECT_TRUE(fs::exists(home / ".claude/skills/mine")) << "the second operation had removed it";
  EXPECT_EQ(readFile(home / ".claude/CLAUDE.md"), rulesWritten);
  undo(first);
  EXPECT_FALSE(fs::exists(home / ".claude/skills/mine"));
  EXPECT_FALSE(fs::exists(home / ".claude/CLAUDE.md")) << "there was none before the first operation";
}

TEST_F(StagingSweepTest, AnAppliedProjectPlansStagingIsSweptAndRollbackStillRestores) {
  const SkillEntry skill = addPersonalSkill("mine");
  const ProjectRegistration project = registerProject("app");
  writeFile(fs::path(project.canonicalPath) / "AGENTS.md", "# Mine\n");
  const LumarcService facade = service();
  const StoredDeploymentPlan stored =
      facade.makePlan(project.id, {skill.id}, {"base-zh"}, std::nullopt, "project-rules", SkillInstallMethod::copy);
  approved(facade, stored);
  const ApplyServiceResult result = facade.apply(stored.id(), stored.plan.digest);
  facade.sweepStaging();
  EXPECT_FALSE(staged(stored));
  facade.rollback(result.operationID);
  EXPECT_EQ(readFile(fs::path(project.canonicalPath) / "AGENTS.md"), "# Mine\n");
  EXPECT_FALSE(fs::exists(fs::path(project.canonicalPath) / ".agents/skills/mine"));
}

TEST_F(StagingSweepTest, FoldersOfNoKnownPlanAreLeftUntilTheyAreADayOld) {
  const LumarcService facade = service();
  const fs::path young = dataRoot / "staging" / Uuid::random().string();
  const fs::path old = dataRoot / "staging" / Uuid::random().string();
  const fs::path foreign = dataRoot / "staging" / "not-a-plan";
  for (const fs::path& folder : {young, old, foreign}) writeFile(folder / "file", "x");
  const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(25);
  fs::last_write_time(old, stamp);
  fs::last_write_time(foreign, stamp);
  now = systemNow().time_since_epoch().count();
  facade.sweepStaging();
  EXPECT_TRUE(fs::exists(young));  // perhaps a plan still being made
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(fs::exists(foreign));
}

}  // namespace
}  // namespace lumarc
