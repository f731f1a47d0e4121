#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "LumarcCoreTests/TestSupport/RealHosts.hpp"
#include "LumarcCoreTests/Transactions/SkillFolderScenario.hpp"

// What the real hosts load while a skill update is cut short and after the user's choice: exactly the skills
// that stand in the skills folders under their own names, never a staged, set-aside, restore or kept copy of one
// (Claude Code loads hidden folders too, Codex visible ones at any depth). Project and user level.

namespace lumarc::testing {
namespace {

const std::set<std::string> kOwnNames = {"kept", "fresh", "old", "linked"};

struct Level {
  SkillLayout layout;
  bool userLevel;
};

class RealHostsSkillCopies : public ::testing::TestWithParam<Level> {
 protected:
  fs::path home(const TransactionWorld& world) const { return world.temporary / "home"; }
  fs::path root(const TransactionWorld& world) const { return world.temporary / GetParam().layout.root; }
  // Where the hosts start: the project, or an empty folder for the user level.
  fs::path workingDirectory(const TransactionWorld& world) const {
    return GetParam().userLevel ? world.temporary / "elsewhere" : world.project;
  }
  DeploymentPlan scenario(TransactionWorld& world) const { return skillScenario(world, root(world), GetParam().layout); }

  RealHostRun run(const TransactionWorld& world) const {
    fs::create_directories(workingDirectory(world));
    fs::create_directories(home(world) / ".claude");
    if (!fs::exists(home(world) / ".codex/config.toml")) writeFile(home(world) / ".codex/config.toml", codexOfflineSettings());
    return {.host = RealHost::codex, .arguments = {}, .home = home(world), .codexHome = home(world) / ".codex",
            .claudeConfigDir = home(world) / ".claude", .workingDirectory = workingDirectory(world),
            .extraEnvironment = {}};
  }

  // The plan's skill folders that stand in a skills folder now (links followed): what each host should list, by
  // folder name (Claude Code) or declared name (Codex). `skills`: where the plan writes that host's skills.
  static std::multiset<std::string> planned(const fs::path& root, const DeploymentPlan& plan, const std::string& skills,
                                            bool byDeclaredName) {
    std::multiset<std::string> names;
    for (const PlannedChange& change : plan.changes) {
      const fs::path entry(root / change.relativePath);
      if (entry.parent_path() != root / skills || !fs::exists(entry / "SKILL.md")) continue;
      const std::string folder = entry.filename().string();
      if (!byDeclaredName) {
        names.insert(folder);
        continue;
      }
      const std::string document = readFile(entry / "SKILL.md");
      const std::size_t at = document.find("name: ");
      names.insert(document.substr(at + 6, document.find('\n', at) - at - 6));
    }
    return names;
  }

  // Both hosts list exactly the skills the plan names that stand in the folders now, each once.
  void expectHostsListOnlyPlannedSkills(const TransactionWorld& world, const DeploymentPlan& plan,
                                        const std::string& moment) {
    SCOPED_TRACE(moment);
    EXPECT_TRUE(onlyPlannedSkills(root(world), plan)) << "on disk";
    const std::optional<CodexPromptInput> codex = codexPromptInput(run(world));
    ASSERT_TRUE(codex.has_value());
    std::multiset<std::string> listed;
    for (const CodexPromptInput::Skill& skill : codex->skills) {
      if (kOwnNames.contains(skill.name)) listed.insert(skill.name);
    }
    EXPECT_EQ(listed, planned(root(world), plan, GetParam().layout.codexFolder, true)) << codex->output.substr(0, 3000);

    const std::optional<ClaudeInitRecord> claude = claudeInitRecord(run(world));
    ASSERT_TRUE(claude.has_value());
    std::multiset<std::string> loaded;
    for (const std::string& skill : claude->skills) {
      // Its own skills aside: ours by name, or anything hidden or named as a copy.
      if (kOwnNames.contains(skill) || skill.starts_with(".") || skill.find(".current-") != std::string::npos ||
          skill.find("lumarc") != std::string::npos) {
        loaded.insert(skill);
      }
    }
    EXPECT_EQ(loaded, planned(root(world), plan, GetParam().layout.claudeFolder, false)) << claude->output.substr(0, 3000);
  }
};

// How many folders holding a SKILL.md lie, as the program's copies, anywhere below the root.
std::size_t copiesHoldingSkills(const fs::path& root) {
  std::size_t copies = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if ((name.starts_with(".lumarc") || name.find(".current-") != std::string::npos) &&
        fs::exists(entry.path() / "SKILL.md")) {
      ++copies;
    }
  }
  return copies;
}

TEST_P(RealHostsSkillCopies, AfterACutAndAfterAChoiceTheHostsListExactlyThePlannedSkills) {
  LUMARC_REQUIRE_REAL_HOSTS();
  // The cut of the apply that leaves the most copies of skills on disk: where the hosts would see them, if they
  // lay in the skills folders.
  const auto worstCut = [&](const std::function<std::uint64_t(std::uint64_t)>& copiesAt, std::uint64_t count) {
    std::uint64_t worst = 1;
    std::uint64_t most = 0;
    for (std::uint64_t at = 1; at <= count; ++at) {
      const std::uint64_t copies = copiesAt(at);
      if (copies > most) {
        most = copies;
        worst = at;
      }
    }
    EXPECT_GT(most, 0u);
    return worst;
  };
  const auto applyCount = [&] {
    TransactionWorld world;
    const DeploymentPlan plan = scenario(world);
    const auto counter = FaultInjector::counting();
    world.executor(FileManager(counter)).apply(plan, world.staging);
    return counter->operationCount();
  }();
  const std::uint64_t applyCut = worstCut(
      [&](std::uint64_t at) {
        TransactionWorld world;
        const DeploymentPlan plan = scenario(world);
        EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(at))).apply(plan, world.staging),
                     SimulatedCrash);
        return copiesHoldingSkills(root(world));
      },
      applyCount);

  {
    TransactionWorld world;
    const DeploymentPlan plan = scenario(world);
    EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(applyCut))).apply(plan, world.staging),
                 SimulatedCrash);
    // The holding folders carry the program's `.gitignore` beside the copies: neither host loads anything
    // more.
    std::size_t marked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root(world))) {
      marked += entry.path().filename() == ".gitignore" &&
                entry.path().parent_path().filename() == ".lumarc" && readFile(entry.path()) == "*\n";
    }
    EXPECT_GT(marked, 0u);
    expectHostsListOnlyPlannedSkills(world, plan, "the apply cut at operation " + std::to_string(applyCut));
  }

  // A finished apply whose journal failed, a skill edited since: the original put back, that choice cut where
  // it leaves the most copies, then made again.
  const auto conflicted = [&](TransactionWorld& world, const DeploymentPlan& plan) {
    const Uuid id = world.executor().apply(plan, world.staging).operationID;
    FileTransactionJournal journal = world.journal(id);
    journal.state = "failed";
    writeFile(world.operations / id.string() / "journal.json", encodeFileTransactionJournal(journal));
    writeFile(root(world) / GetParam().layout.claudeFolder / "kept/SKILL.md", skillDocument("kept", "edited"));
    fs::create_directories(world.dataRoot);
    const DataRootLock lock(world.dataRoot);
    EXPECT_FALSE(world.executor().recoverPendingOperationsReport(lock).failures.empty());
    return id;
  };
  const auto choiceCount = [&] {
    TransactionWorld world;
    const DeploymentPlan plan = scenario(world);
    const Uuid id = conflicted(world, plan);
    const DataRootLock lock(world.dataRoot);
    const auto counter = FaultInjector::counting();
    world.executor(FileManager(counter)).putOriginalBack(id, lock);
    return counter->operationCount();
  }();
  const std::uint64_t choiceCut = worstCut(
      [&](std::uint64_t at) {
        TransactionWorld world;
        const DeploymentPlan plan = scenario(world);
        const Uuid id = conflicted(world, plan);
        const DataRootLock lock(world.dataRoot);
        EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(at))).putOriginalBack(id, lock),
                     SimulatedCrash);
        return copiesHoldingSkills(root(world));
      },
      choiceCount);
  TransactionWorld world;
  const DeploymentPlan plan = scenario(world);
  const Uuid id = conflicted(world, plan);
  {
    const DataRootLock lock(world.dataRoot);
    EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(choiceCut))).putOriginalBack(id, lock),
                 SimulatedCrash);
  }
  expectHostsListOnlyPlannedSkills(world, plan, "the choice cut at operation " + std::to_string(choiceCut));
  {
    const DataRootLock lock(world.dataRoot);
    EXPECT_EQ(world.executor().putOriginalBack(id, lock).state, "rolled-back");
  }
  EXPECT_EQ(readFile(FileTransactionExecutor::currentContentCopy(root(world) / GetParam().layout.claudeFolder / "kept", id) /
                     "SKILL.md"),
            skillDocument("kept", "edited"));
  expectHostsListOnlyPlannedSkills(world, plan, "after the choice");
}

// A project, a home, and a home whose skills folders are links to folders of other names in a dotfiles checkout.
INSTANTIATE_TEST_SUITE_P(
    Levels, RealHostsSkillCopies,
    ::testing::Values(Level{kProjectLayout, false}, Level{SkillLayout{"UserLevel", "home"}, true},
                      Level{SkillLayout{"UserLevelLinkedToDotfiles", "home", "dotfiles/agent-skills",
                                        "dotfiles/claude-skills", true},
                            true}),
    [](const ::testing::TestParamInfo<Level>& info) { return std::string(info.param.layout.name); });

}  // namespace
}  // namespace lumarc::testing
