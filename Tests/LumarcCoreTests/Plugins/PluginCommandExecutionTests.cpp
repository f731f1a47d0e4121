#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "LumarcCore/Plugins/PluginLifecycleManager.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCoreTests/Plugins/PluginLifecycleTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using A = PluginLifecycleAction;
using testing::writeProgram;

constexpr auto kTimeLimit = std::chrono::seconds(1);
constexpr auto kGrace = std::chrono::seconds(1);

// Whether a process is gone: no longer listed, or a zombie nobody reaps.
bool hasEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, command, state;
  return !(stat >> pidText >> command >> state) || state == "Z";
}

class PluginCommandExecutionTest : public testing::PluginLifecycleTest {
 protected:
  PluginCommandExecutionTest() {
    writeIndex(false);
    fs::copy_file(home.path() / ".claude/plugins/installed_plugins.json", temp / "disabled-index.json");
    writeIndex(true);
    fs::create_directories(temp / "tmp");
  }

  PluginLifecycleManager runningManager() {
    HostCommandRunner runner;
    runner.timeLimit = kTimeLimit;
    runner.terminationGrace = kGrace;
    runner.temporaryFolder = temp / "tmp";
    return manager(runner.runner());
  }

  // What the stand-in does to disable org/tool@m the way the host would.
  std::string disableTool() const {
    return "/bin/cp '" + (temp / "disabled-index.json").string() + "' '" +
           (home.path() / ".claude/plugins/installed_plugins.json").string() + "'";
  }

  StoredDeploymentPlan planDisable(const std::string& standIn) {
    writeIndex(true);
    writeProgram(claude, standIn);
    return manager().makePlan(request(MCPHost::claudeCode, "org/tool@m", A::disable));
  }

  Path record(const char* name) const { return temp / "record" / name; }
};

TEST_F(PluginCommandExecutionTest, OutcomesFollowExitStatusTimeLimitAndReadBack) {
  fs::create_directories(temp / "record");
  const std::string recordCall = "printf '%s\\0' \"$@\" > '" + record("argv").string() + "'\n/bin/pwd > '" +
                                 record("pwd").string() + "'\nprintf '%s|%s' \"$HOME\" \"$PATH\" > '" +
                                 record("environment").string() + "'\n";
  const std::string grandchild = record("grandchild").string();
  const struct {
    const char* what;
    std::string standIn;
    std::string_view state;
    bool planConsumed;
    bool succeeded;
    std::optional<std::int32_t> exitCode;
  } rows[] = {
      {"exit 0 with the change", recordCall + disableTool(), "applied", true, true, 0},
      {"exit 0 without it", "exit 0", "applied-verification-pending", true, true, 0},
      {"exit 1 without it", "exit 1", "failed", false, false, 1},
      {"exit 2 with it", disableTool() + "\nexit 2", "applied-after-nonzero-exit", true, true, 2},
      {"past the time limit, after the change", disableTool() + "\n/bin/sleep 30", "uncertain-interrupted",
       true, false, 15},
      {"ignoring TERM, with a grandchild holding the output",
       "trap '' TERM\n(/bin/sleep 30) &\necho $! > '" + grandchild + "'\n/bin/sleep 30",
       "uncertain-interrupted", true, false, 9},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const StoredDeploymentPlan plan = planDisable(row.standIn);
    const PluginLifecycleManager lifecycle = runningManager();
    const auto start = std::chrono::steady_clock::now();
    const PluginLifecycleExecution execution = lifecycle.execute(plan);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kTimeLimit + kGrace + std::chrono::seconds(1));

    EXPECT_EQ(execution.state, row.state);
    EXPECT_EQ(execution.planConsumed, row.planConsumed);
    EXPECT_EQ(execution.succeeded, row.succeeded);
    const PluginLifecycleOperation journal = lifecycle.loadOperation(execution.operationID);
    EXPECT_EQ(execution.journalPath,
              (dataRoot / "operations" / execution.operationID.string() / "plugin-operation.json").string());
    EXPECT_EQ(journal.state, execution.state);
    EXPECT_EQ(journal.message, execution.message);
    EXPECT_EQ(journal.exitCode, row.exitCode);
    EXPECT_EQ(journal.timedOut, row.state == "uncertain-interrupted");
    EXPECT_EQ(journal.planID, plan.plan.id);
    EXPECT_EQ(journal.planDigest, plan.plan.digest);
    EXPECT_EQ(journal.before.digest(), plan.plan.metadata->at("pluginBeforeDigest"));
    ASSERT_TRUE(journal.after);
    EXPECT_EQ(journal.after->enabled, row.standIn.find("/bin/cp") != std::string::npos ? false : true);
    EXPECT_TRUE(fs::is_empty(temp / "tmp"));
  }

  using namespace std::string_literals;
  const std::string home = FileManager::resolve(this->home.path()).string();
  EXPECT_EQ(testing::readFile(record("argv")), "plugin\0disable\0org/tool@m\0--scope\0user\0--json\0"s);
  EXPECT_EQ(testing::readFile(record("pwd")), home + "\n");
  EXPECT_EQ(testing::readFile(record("environment")),
            home + "|" + programs.path().string() + ":/usr/bin:/bin");
  pid_t leftover = 0;
  std::ifstream(grandchild) >> leftover;
  ASSERT_GT(leftover, 0);
  for (int waited = 0; waited < 200 && !hasEnded(leftover); ++waited) ::usleep(10'000);
  EXPECT_TRUE(hasEnded(leftover));
}

// The journal keeps the cut, redacted texts; it says what each stream printed and what of it was kept, and
// its fingerprint covers every byte printed, so two outputs that differ only past what is kept differ in it.
TEST_F(PluginCommandExecutionTest, TheJournalKeepsOnlyCutAndRedactedOutput) {
  const std::string stderrPrinted = "GH_TOKEN=sekrit-4\n";
  const struct {
    const char* what;
    std::string standIn;
    std::string sanitizedStdout;
    std::string printed;     // the whole stdout, as the program printed it
    std::int64_t bytesKept;  // of it
  } rows[] = {
      {"70,000 bytes", "/usr/bin/head -c 70000 /dev/zero | /usr/bin/tr '\\0' a", std::string(32768, 'a'),
       std::string(70000, 'a'), 65536},
      {"70,000 bytes, the last one another", "/usr/bin/head -c 69999 /dev/zero | /usr/bin/tr '\\0' a; printf b",
       std::string(32768, 'a'), std::string(69999, 'a') + "b", 65536},
      {"not UTF-8", "printf 'x\\377y'", "<非 UTF-8 输出>", "x\377y", 3},
      {"credentials",
       "echo 'Authorization: Bearer sekrit-1'; echo 'https://me:sekrit-2@example.com'; echo "
       "'API_KEY=sekrit-3'",
       "Authorization: <redacted>\nhttps://me:<redacted>@example.com\nAPI_KEY=<redacted>\n",
       "Authorization: Bearer sekrit-1\nhttps://me:sekrit-2@example.com\nAPI_KEY=sekrit-3\n", 80},
  };
  std::set<std::string> fingerprints;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const PluginLifecycleManager lifecycle = runningManager();
    const PluginLifecycleExecution execution =
        lifecycle.execute(planDisable(row.standIn + "\necho 'GH_TOKEN=sekrit-4' >&2"));
    const PluginLifecycleOperation journal = lifecycle.loadOperation(execution.operationID);
    EXPECT_EQ(journal.sanitizedStdout, row.sanitizedStdout);
    EXPECT_EQ(journal.sanitizedStderr, "GH_TOKEN=<redacted>\n");
    const PluginCommandStream stdoutRead{static_cast<std::int64_t>(row.printed.size()), row.bytesKept,
                                         Sha256::hex(row.printed)};
    const PluginCommandStream stderrRead{18, 18, Sha256::hex(stderrPrinted)};
    EXPECT_EQ(journal.stdoutRead, stdoutRead);
    EXPECT_EQ(journal.stderrRead, stderrRead);
    EXPECT_EQ(journal.stdoutRead->cut(), row.bytesKept < static_cast<std::int64_t>(row.printed.size()));
    EXPECT_EQ(journal.outputSHA256, Sha256::hex(stdoutRead.sha256 + "\n" + stderrRead.sha256));
    fingerprints.insert(journal.outputSHA256);
    EXPECT_EQ(testing::readFile(execution.journalPath).find("sekrit"), std::string::npos);
  }
  EXPECT_EQ(fingerprints.size(), std::size(rows));
}

TEST_F(PluginCommandExecutionTest, AMissingOrReplacedProgramIsNeverStarted) {
  const std::string marker = (temp / "ran").string();
  const struct {
    const char* what;
    std::function<void()> afterPlanning;
    std::string message;
  } rows[] = {
      {"removed", [&] { fs::remove(claude); }, "宿主 CLI 不存在或不可执行。"},
      {"no longer executable",
       [&] { fs::permissions(claude, fs::perms::owner_read | fs::perms::owner_write); },
       "宿主 CLI 不存在或不可执行。"},
      {"replaced by another file", [&] { writeProgram(claude, "/usr/bin/touch '" + marker + "'\n# other"); },
       "宿主 CLI 在生成计划后发生变化，拒绝运行未经确认的程序。"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const StoredDeploymentPlan plan = planDisable("/usr/bin/touch '" + marker + "'");
    row.afterPlanning();
    const PluginLifecycleManager lifecycle = runningManager();
    EXPECT_EQ(testing::outcomeOf([&] { lifecycle.execute(plan); }),
              "PLUGIN_COMMAND_LAUNCH_FAILED|宿主命令无法启动：" + claude.string());
    EXPECT_FALSE(fs::exists(marker));
    const auto operation = fs::directory_iterator(dataRoot / "operations")->path().filename().string();
    const PluginLifecycleOperation journal = lifecycle.loadOperation(*Uuid::parse(operation));
    EXPECT_EQ(journal.state, "failed-before-launch");
    EXPECT_EQ(journal.message, row.message);
    EXPECT_FALSE(journal.exitCode);
    EXPECT_FALSE(journal.after);
    EXPECT_TRUE(journal.finishedAt);
    fs::remove_all(dataRoot / "operations");
  }
}

TEST_F(PluginCommandExecutionTest, APlanThatNoLongerMatchesIsRefusedBeforeAnythingIsWritten) {
  const std::string marker = (temp / "ran").string();
  const struct {
    const char* what;
    std::function<void(StoredDeploymentPlan&)> tamper;
    std::string code;
  } rows[] = {
      {"staged command changed by one byte",
       [](StoredDeploymentPlan& plan) {
         const Path file = Path(plan.stagingPath) / plan.plan.changes[0].relativePath;
         testing::writeFile(file, testing::readFile(file) + " ");
       },
       "PLUGIN_STAGED_COMMAND_INVALID"},
      {"arguments in the metadata differ",
       [](StoredDeploymentPlan& plan) { (*plan.plan.metadata)["pluginArguments"] = "[]"; },
       "PLUGIN_STAGED_COMMAND_INVALID"},
      {"executable in the metadata differs",
       [](StoredDeploymentPlan& plan) { (*plan.plan.metadata)["pluginExecutable"] = "/bin/sh"; },
       "PLUGIN_STAGED_COMMAND_INVALID"},
      {"staging outside the staging root",
       [&](StoredDeploymentPlan& plan) { plan.stagingPath = (dataRoot / "staging/../elsewhere").string(); },
       "PLUGIN_STAGED_COMMAND_INVALID"},
      {"command file outside its staging folder",
       [](StoredDeploymentPlan& plan) { plan.plan.changes[0].relativePath = "../x/plugins/a.json"; },
       "PLUGIN_STAGED_COMMAND_INVALID"},
      {"no before-digest",
       [](StoredDeploymentPlan& plan) { plan.plan.metadata->erase("pluginBeforeDigest"); },
       "PLUGIN_STATE_STALE"},
      {"plugin disabled in the host meanwhile", [&](StoredDeploymentPlan&) { writeIndex(false); },
       "PLUGIN_STATE_STALE"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    StoredDeploymentPlan plan = planDisable("/usr/bin/touch '" + marker + "'");
    row.tamper(plan);
    EXPECT_EQ(testing::codeThrownBy([&] { runningManager().execute(plan); }), row.code);
    EXPECT_FALSE(fs::exists(dataRoot / "operations"));
    EXPECT_FALSE(fs::exists(marker));
  }
}

TEST_F(PluginCommandExecutionTest, AFailedReadBackLeavesAnUncertainOutcomeNotAnApplyingJournal) {
  // The stand-in uninstalls the plugin and leaves two cached versions behind: nobody can tell which is meant.
  const std::string standIn =
      "/bin/cp '" + (temp / "index-without-tool.json").string() + "' '" +
      (home.path() / ".claude/plugins/installed_plugins.json").string() + "'\n/bin/mkdir -p '" +
      (home.claudeCache() / "m/tool/2/.claude-plugin").string() + "'\necho '{\"name\": \"org/tool\"}' > '" +
      (home.claudeCache() / "m/tool/2/.claude-plugin/plugin.json").string() + "'";
  home.installIndex(indexExtra);
  fs::copy_file(home.path() / ".claude/plugins/installed_plugins.json", temp / "index-without-tool.json");
  writeIndex(true);
  writeProgram(claude, standIn);
  const StoredDeploymentPlan plan =
      manager().makePlan(request(MCPHost::claudeCode, "org/tool@m", A::uninstall));

  const PluginLifecycleManager lifecycle = runningManager();
  const PluginLifecycleExecution execution = lifecycle.execute(plan);
  EXPECT_EQ(execution.state, "uncertain-interrupted");
  EXPECT_TRUE(execution.planConsumed);  // the command ran: it must not run a second time
  EXPECT_FALSE(execution.succeeded);
  const PluginLifecycleOperation journal = lifecycle.loadOperation(execution.operationID);
  EXPECT_EQ(journal.state, "uncertain-interrupted");
  EXPECT_EQ(journal.exitCode, 0);
  EXPECT_FALSE(journal.after);
  EXPECT_EQ(journal.message,
            "宿主命令已结束，但回读插件状态失败（同一范围和插件 id 存在多个缓存版本，请指定 "
            "manifestDigest：org/tool@m）；"
            "结果不确定，请先在宿主中核对插件实际状态，再决定是否重试。");
}

// A program that stops or kills its supervisor (its parent) cannot hold the apply past the time limit plus
// twice the grace, and what it did is uncertain even when the read-back shows the target state.
TEST_F(PluginCommandExecutionTest, AProgramThatStopsOrKillsItsSupervisorLeavesAnUncertainOutcome) {
  const struct {
    const char* what;
    const char* signal;
    bool timedOut;
  } rows[] = {
      {"stops its supervisor", "STOP", true},
      {"kills its supervisor", "KILL", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const StoredDeploymentPlan plan =
        planDisable(disableTool() + "\nkill -" + row.signal + " $PPID\n/bin/sleep 30");
    const PluginLifecycleManager lifecycle = runningManager();
    const auto start = std::chrono::steady_clock::now();
    const PluginLifecycleExecution execution = lifecycle.execute(plan);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kTimeLimit + 2 * kGrace + std::chrono::seconds(1));

    EXPECT_EQ(execution.state, "uncertain-interrupted");
    EXPECT_TRUE(execution.planConsumed);  // the command ran: it must not run a second time
    EXPECT_FALSE(execution.succeeded);
    const PluginLifecycleOperation journal = lifecycle.loadOperation(execution.operationID);
    EXPECT_EQ(journal.state, "uncertain-interrupted");
    EXPECT_EQ(journal.timedOut, row.timedOut);
    EXPECT_EQ(journal.exitCode, -1);  // its end was not seen
    // Which sentence depends on whether the system offers a cgroup of the run; both say the outcome is uncertain.
    EXPECT_TRUE(journal.message.starts_with("宿主命令的监管进程被停止或结束；")) << journal.message;
    EXPECT_NE(journal.message.find("结果不确定"), std::string::npos) << journal.message;
  }
}

TEST_F(PluginCommandExecutionTest, AnUninstallWhoseReadBackFindsNothingIsApplied) {
  home.installIndex(indexExtra);
  fs::copy_file(home.path() / ".claude/plugins/installed_plugins.json", temp / "index-without-tool.json");
  writeIndex(true);
  writeProgram(claude, "/bin/cp '" + (temp / "index-without-tool.json").string() + "' '" +
                           (home.path() / ".claude/plugins/installed_plugins.json").string() +
                           "'\n/bin/rm -r '" + toolFolder.string() + "'");
  const StoredDeploymentPlan plan =
      manager().makePlan(request(MCPHost::claudeCode, "org/tool@m", A::uninstall));
  const PluginLifecycleManager lifecycle = runningManager();
  const PluginLifecycleExecution execution = lifecycle.execute(plan);
  EXPECT_EQ(execution.state, "applied");
  EXPECT_EQ(
      lifecycle.loadOperation(execution.operationID).after,
      PluginLifecycleObservation::absent(MCPHost::claudeCode, "org/tool@m", PluginLifecycleScope::user));
}

}  // namespace
}  // namespace lumarc
