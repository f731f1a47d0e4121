// The edits' checks and refusals, ownership of Claude Code entries, and one apply of an edit through the file
// transaction. What a successful edit writes is shown by the golden files (MCPGoldenFileTests.cpp).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "LumarcCore/Records/TargetPathError.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/MCP/MCPTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::mcpDraft;
using testing::mcpOutcome;
using testing::readFile;
using testing::TreeSnapshot;
using testing::writeFile;

// Outcomes are compared as "code|message"; the tests append the server's name to this text.
const std::string kConflict = "MCP_CONFIG_CONFLICT|已有同名 MCP Server 且不属于管理器，拒绝覆盖：";
const std::string kUnsafe = "PATH_OUTSIDE_ROOT|MCP 配置路径不安全：";
// A configuration file that is a link is named with where it points.
std::string linkedOutcome(const fs::path& link, const fs::path& target) {
  const TargetPathError error = TargetPathError::linked(link.string(), target.string());
  // The expected text is built from the error type itself, in the same "code|message" form as the
  // other outcomes, so it follows that type's wording.
  return error.code() + "|" + error.message();
}

// Supplies valid user-scope stdio drafts for both hosts. A test overrides only the name or command
// it is about, so a refusal can be traced to that one value.
class MCPEntryEditTest : public testing::MCPFixture {
 protected:
  MCPConfigurationDraft claudeDraft(std::string name = "docs", std::string command = "uvx") {
    return mcpDraft(std::move(name), MCPHost::claudeCode, MCPConfigurationScope::user, "stdio",
                    std::move(command));
  }
  MCPConfigurationDraft codexDraft(std::string name = "docs", std::string command = "uvx") {
    return mcpDraft(std::move(name), MCPHost::codex, MCPConfigurationScope::user, "stdio",
                    std::move(command));
  }
};

// Each case differs from a valid request in what its label says, and must give exactly that
// refusal while the folder tree stays as it was.
TEST_F(MCPEntryEditTest, MakeEditRefusesBeforeReadingAnything) {
  writeFile(temp / "elsewhere.json", "{}");
  // The link leads to an existing file with valid JSON, so what gets refused is the link itself
  // and not a missing or broken file.
  fs::create_symlink(temp / "elsewhere.json", project / ".mcp.json");
  // The space and "!" break the name rule and the command is empty, so one draft carries two
  // issues and shows that both are reported, joined in one message.
  MCPConfigurationDraft twoIssues = claudeDraft("bad name!", "");
  const MCPConfigurationTarget user = claudeUserTarget();
  // The broken targets are copies of the valid one with a single field changed.
  MCPConfigurationTarget missingRoot = user;
  missingRoot.rootPath = (temp / "no-such-home").string();
  MCPConfigurationTarget climbing = user;
  climbing.relativePath = "../x.json";
  const MCPConfigurationDraft projectDraft =
      mcpDraft("docs", MCPHost::claudeCode, MCPConfigurationScope::project, "stdio", "uvx");
  struct Case {
    const char* why;
    MCPConfigurationTarget target;
    MCPConfigurationDraft draft;
    std::string outcome;
  };
  // The literal with U+FDD0 and d83d is split in two because a \x escape takes in all the hex
  // digits that follow it: written together, \x90d83d would be a single escape that is too large.
  // Before a plain x, as in the next case, no split is needed.
  for (const Case& example : {
           Case{"two issues, in the order the checks give them", user, twoIssues,
                "MCP_CONFIG_DRAFT_INVALID|MCP "
                "配置草稿无效：名称只能包含字母、数字、点、下划线或连字符。；请填写启动命令。"},
           Case{
               "a name Codex keeps for its own server", codexTarget(), codexDraft("computer-use"),
               "MCP_CONFIG_DRAFT_INVALID|MCP 配置草稿无效：Codex 保留这个名称给它自己的服务，请换一个名称。"},
           Case{
               "another name Codex keeps for itself", codexTarget(), codexDraft("node_repl"),
               "MCP_CONFIG_DRAFT_INVALID|MCP 配置草稿无效：Codex 保留这个名称给它自己的服务，请换一个名称。"},
           Case{"two token variables for one Codex HTTP server", codexTarget(),
                mcpDraft("remote", MCPHost::codex, MCPConfigurationScope::user, "streamable-http",
                         "https://mcp.example.com", {}, {"B_TOKEN", "A_TOKEN"}),
                "MCP_CONFIG_DRAFT_INVALID|MCP 配置草稿无效：Codex 的 HTTP 连接只能指定一个令牌环境变量。"},
           Case{"U+FDD0 and four hex digits for Claude Code", user,
                mcpDraft("docs", MCPHost::claudeCode, MCPConfigurationScope::user, "stdio", "uvx",
                         {"\xEF\xB7\x90"
                          "d83d"}),
                "MCP_CONFIG_DRAFT_INVALID|MCP 配置草稿无效：命令、地址或参数中有 Unicode "
                "非字符，请删除后重试。"},
           Case{"U+FDD0 and other text for Claude Code", user, claudeDraft("docs", "uvx\xEF\xB7\x90x"),
                "MCP_CONFIG_DRAFT_INVALID|MCP 配置草稿无效：命令、地址或参数中有 Unicode "
                "非字符，请删除后重试。"},
           Case{"U+FFFF for Codex", codexTarget(), codexDraft("docs", "uvx\xEF\xBF\xBF"),
                "MCP_CONFIG_DRAFT_INVALID|MCP 配置草稿无效：命令、地址或参数中有 Unicode "
                "非字符，请删除后重试。"},
           Case{"a Codex draft for a Claude Code file", user, codexDraft(),
                "MCP_CONFIG_TARGET_UNSUPPORTED|不支持的 MCP 配置目标：codex/user"},
           Case{"no root folder", missingRoot, claudeDraft(),
                "MCP_CONFIG_ROOT_MISSING|MCP 配置根目录不存在：" + missingRoot.rootPath},
           Case{"a path climbing out of the root", climbing, claudeDraft(),
                kUnsafe + home.string() + "/../x.json"},
           Case{"a configuration file that is a link", claudeProjectTarget(), projectDraft,
                linkedOutcome(project / ".mcp.json", temp / "elsewhere.json")},
       }) {
    // Taken anew for each case, so a file left behind is blamed on the case that wrote it.
    const TreeSnapshot before = TreeSnapshot::of(temp.path());
    EXPECT_EQ(mcpOutcome([&] { manager(true).makeEdit(example.target, example.draft); }), example.outcome)
        << example.why;
    EXPECT_EQ(TreeSnapshot::of(temp.path()), before) << example.why;
  }
}

// A new user's Codex folder is made by the plan's transaction; where it cannot be made, the plan is refused
// when it is made, with the reason named, and nothing is written.
TEST_F(MCPEntryEditTest, ACodexFolderThatCannotBeMadeIsRefusedWhenPlanning) {
  // Plans an edit for a Codex folder that does not exist yet and returns the outcome, checking on
  // the way that planning alone changed nothing on disk.
  const auto outcomeFor = [&](const fs::path& codexFolder) {
    const MCPConfigurationManager newUser(std::nullopt, dataRoot, {{"CODEX_HOME", codexFolder.string()}}, home);
    const TreeSnapshot before = TreeSnapshot::of(temp.path());
    // Codex is the first target, so front() is the file under the given CODEX_HOME.
    const std::string outcome =
        mcpOutcome([&] { newUser.makeEdit(newUser.targets().front(), codexDraft()); });
    EXPECT_EQ(TreeSnapshot::of(temp.path()), before) << codexFolder;
    return outcome;
  };
  // A plain file stands where a parent folder would be needed, so the message must name that file
  // and not just the folder that was asked for.
  writeFile(temp / "notes.txt", "x");
  EXPECT_EQ(outcomeFor(temp / "notes.txt/codex"),
            "MCP_CONFIG_ROOT_MISSING|MCP 配置根目录不存在：" + (temp / "notes.txt/codex").string() + "（" +
                (temp / "notes.txt").string() + " 不是文件夹，无法在它下面创建 Codex 的配置文件夹）");

  // Neither home nor .codex exists under this folder, so it is the nearest existing parent of the
  // folder asked for and the one the message has to name.
  const fs::path locked = temp / "locked";
  fs::create_directories(locked);
  // Read and execute without write for everybody (mode 0555): the folder can be looked into, but
  // no entry can be created in it.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Root ignores these permission bits. The skip comes this late so that the half with the plain
  // file still runs for root.
  if (::geteuid() == 0) GTEST_SKIP() << "every folder is writable to root";
  EXPECT_EQ(outcomeFor(locked / "home/.codex"),
            "MCP_CONFIG_ROOT_MISSING|MCP 配置根目录不存在：" + (locked / "home/.codex").string() + "（没有在 " +
                locked.string() + " 中创建文件夹的权限，无法创建 Codex 的配置文件夹）");
}

// A Claude Code entry is replaced only while it is still the one the system wrote.
TEST_F(MCPEntryEditTest, ClaudeEntriesAreReplacedOnlyWhileTheyAreTheSystems) {
  const MCPConfigurationTarget target = claudeUserTarget();
  const fs::path file = target.configPath();
  // The text the system writes for a new entry, made once and used as the starting point of every
  // case.
  const std::string written = manager().makeEdit(target, claudeDraft()).content;
  struct Case {
    const char* why;
    std::function<void()> change;  // what happens to the file after the system wrote it
    std::string outcome;
  };
  // What counts is the entry's meaning, not its text: other key order, spacing or keys elsewhere
  // in the file still allow the edit, and a removed entry leaves nothing to overwrite. An entry
  // whose values differ from the recorded ones is a conflict, and so is one whose record cannot be
  // read, because ownership can then not be shown.
  for (const Case& example : {
           Case{"unchanged", [] {}, "ok"},
           Case{"reformatted by the host, other keys added",
                [&] {
                  // Inside docs the two keys have the same values as before, only in another
                  // order; numStartups lies outside the entry.
                  writeFile(
                      file,
                      R"({"numStartups": 3, "mcpServers": {"docs": {"command": "uvx", "type": "stdio"}}})");
                },
                "ok"},
           Case{"removed outside the system", [&] { writeFile(file, R"({"mcpServers": {}})"); }, "ok"},
           Case{"removed, then created again by the user",
                [&] { writeFile(file, R"({"mcpServers": {"docs": {"command": "my-docs"}}})"); },
                kConflict + "docs"},
           Case{"edited by the user",
                [&] {
                  // Type and command are still the recorded ones; the added timeout alone makes
                  // the entry the user's.
                  writeFile(file,
                            R"({"mcpServers": {"docs": {"type": "stdio", "command": "uvx", "timeout": 9}}})");
                },
                kConflict + "docs"},
           Case{"the registry cannot be read", [&] { writeFile(dataRoot / "managed-mcp.json", "{"); },
                kConflict + "docs"},
       }) {
    SCOPED_TRACE(example.why);
    // Clears the record, and a registry that an earlier case broke, so that no ownership carries
    // over between cases.
    fs::remove_all(dataRoot);
    writeFile(file, written);
    // Recorded after the file is written and before the change, so the record describes the entry
    // as the system left it.
    recordAsWritten(target, "docs");
    example.change();
    // The draft asks for pipx where uvx was written, so "ok" means a real replacement was allowed
    // and not that there was nothing to do.
    EXPECT_EQ(mcpOutcome([&] { manager().makeEdit(target, claudeDraft("docs", "pipx")); }), example.outcome);
  }
}

// Edits an entry this test never records as the system's. What permits the change is that the file
// still shows the same server the caller was shown, so every other state of the file has to be
// refused.
TEST_F(MCPEntryEditTest, AnExistingEntryIsEditedOnlyWhileItIsWhatTheUserSaw) {
  const MCPConfigurationTarget target = claudeUserTarget();
  const fs::path file = target.configPath();
  const std::string original = R"({"mcpServers": {"docs": {"command": "uvx", "args": ["a"]}}})";
  writeFile(file, original);
  const MCPObservedServer seen = manager().inspect(target).servers.at(0);
  // Equal to the seen server except for the path, so only the check of which file it came from can
  // refuse it.
  MCPObservedServer elsewhere = seen;
  elsewhere.configPath = (project / ".mcp.json").string();
  MCPConfigurationDraft renamed = claudeDraft("docs2");
  MCPConfigurationDraft otherScope = claudeDraft();
  otherScope.scope = MCPConfigurationScope::project;
  struct Case {
    const char* why;
    std::function<void()> change;
    MCPObservedServer server;
    // No draft asks for the entry to be removed.
    std::optional<MCPConfigurationDraft> draft;
    std::string outcome;
  };
  // One message covers an invalid draft and a changed name or scope alike, whereas makeEdit lists
  // the single issues.
  const std::string draftRule =
      "MCP_CONFIG_DRAFT_INVALID|MCP 配置草稿无效：请检查连接信息；编辑时不能更换名称、工具或范围。";
  for (const Case& example : {
           Case{"as seen", [] {}, seen, claudeDraft(), "ok"},
           Case{"a server of another file", [] {}, elsewhere, claudeDraft(), kConflict + "docs"},
           Case{"its arguments changed since",
                [&] { writeFile(file, R"({"mcpServers": {"docs": {"command": "uvx", "args": []}}})"); }, seen,
                claudeDraft(), kConflict + "docs"},
           Case{"the file was removed since", [&] { fs::remove(file); }, seen, std::nullopt,
                kConflict + "docs"},
           Case{"the file no longer parses", [&] { writeFile(file, "{"); }, seen, std::nullopt,
                kConflict + "docs"},
           Case{"a renaming draft", [] {}, seen, renamed, draftRule},
           Case{"a draft of another scope", [] {}, seen, otherScope, draftRule},
           Case{"an invalid draft", [] {}, seen, claudeDraft("docs", ""), draftRule},
           Case{"the file became a link",
                [&] {
                  // The link's destination holds the original content, so the entry still reads as
                  // seen and only the link can be the reason for the refusal.
                  writeFile(temp / "real.json", original);
                  fs::remove(file);
                  fs::create_symlink(temp / "real.json", file);
                },
                seen, claudeDraft(), linkedOutcome(file, temp / "real.json")},
       }) {
    SCOPED_TRACE(example.why);
    // Removing the path first gives each case a plain file to start from; writing over a link left
    // there would change the file it points to.
    fs::remove_all(file);
    writeFile(file, original);
    example.change();
    EXPECT_EQ(mcpOutcome([&] { manager().makeExistingEdit(target, example.server, example.draft, true); }),
              example.outcome);
  }
}

// Such a file can still be inspected and its server listed, but both ways of changing it, removal
// and edit, are refused with the same error.
TEST_F(MCPEntryEditTest, ACodexFileThatIsNotUtf8IsNeverRewritten) {
  const MCPConfigurationTarget target = codexTarget();
  // The byte 0xE9 opens a three-byte UTF-8 sequence, but a line end follows it, so the text is
  // invalid. It sits in a comment outside the server's table, which shows that the whole file is
  // judged and not only the part being changed.
  writeFile(target.configPath(), "# caf\xE9\n[mcp_servers.docs]\ncommand = \"uvx\"\n");
  const MCPObservedServer seen = manager().inspect(target).servers.at(0);
  const std::string corrupt =
      "MCP_CONFIG_CORRUPT|MCP 配置无法安全解析：Codex 配置不是有效的 UTF-8 文本：" + target.configPath();
  EXPECT_EQ(mcpOutcome([&] { manager().makeExistingEdit(target, seen, std::nullopt, false); }), corrupt);
  EXPECT_EQ(mcpOutcome([&] { manager().makeExistingEdit(target, seen, codexDraft("docs", "pipx"), false); }),
            corrupt);
}

// ---- through the file transaction ----

class MCPEditApplyTest : public testing::MCPFixture {
 protected:
  // The plan the facade builds from an edit, with its content staged.
  DeploymentPlan stagedPlan(const MCPConfigEditResult& edit, const std::string& action) {
    DeploymentPlan plan;
    plan.id = Uuid::random();
    // The change below holds only a path relative to this root, so the two together must name the
    // configuration file.
    plan.projectPath = edit.target.rootPath;
    plan.createdAt = testing::at(now);
    plan.digest = std::string(64, '0');
    // Carries the hashes of the content the edit started from and of the content it leaves, so the
    // plan says which version of the file it was made for.
    plan.changes = {
        PlannedChange(edit.action, edit.target.relativePath, edit.beforeHash, edit.afterHash, "")};
    // recordApplied is given nothing but the plan and the lock, so the facts that identify the
    // entry have to travel inside the plan.
    plan.metadata = std::map<std::string, std::string>{{"planType", "mcp-configuration"},
                                                       {"mcpAction", action},
                                                       {"host", std::string(toString(edit.target.host))},
                                                       {"scope", std::string(toString(edit.target.scope))},
                                                       {"serverName", edit.serverName},
                                                       {"configPath", edit.target.configPath()}};
    // The staged file sits at the same relative path under the staging folder as the real one does
    // under its root.
    writeFile(staging(plan) / edit.target.relativePath, edit.content);
    return plan;
  }
  fs::path staging(const DeploymentPlan& plan) { return dataRoot / "staging" / plan.id.string(); }
  // Tests that need to step in between file operations pass a FileManager with a fault injector;
  // the others use the default one.
  FileTransactionExecutor executor(FileManager fileManager = FileManager()) {
    return FileTransactionExecutor(dataRoot / "operations", dataRoot / "versions", std::move(fileManager),
                                   clock());
  }
  mode_t modeOf(const fs::path& path) {
    // Zeroed first, so if stat fails the result is 0 and a comparison with 0600 fails instead of
    // reading leftover memory.
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Masks out the file type bits and keeps the permissions together with the setuid, setgid and
    // sticky bits.
    return info.st_mode & 07777;
  }
};

// Runs the whole path once: make the edit, stage it as a plan, apply it, record it. Only after the
// last step does the entry count as managed.
TEST_F(MCPEditApplyTest, AnAppliedEditKeepsTheFilesModeAndIsRecordedAsTheSystems) {
  const MCPConfigurationTarget target = claudeUserTarget();
  // The file starts out readable by its owner alone, and the rewritten one must not be open to
  // more users.
  writeFile(target.configPath(), R"({"oauthAccount": {"email": "u@example.com"}, "mcpServers": {}})", 0600);
  const MCPConfigEditResult edit = manager().makeEdit(
      target, mcpDraft("docs", MCPHost::claudeCode, MCPConfigurationScope::user, "stdio", "uvx"));
  const DeploymentPlan plan = stagedPlan(edit, "upsert");
  executor().apply(plan, staging(plan));
  {
    // recordApplied takes the lock as an argument, so the caller must hold it. The block lets it
    // go before the manager is used again below.
    const DataRootLock lock(dataRoot);
    manager().recordApplied(plan, lock);
  }
  EXPECT_EQ(readFile(target.configPath()), edit.content);
  EXPECT_EQ(modeOf(target.configPath()), 0600u);
  EXPECT_TRUE(manager().inspect(target).servers.at(0).managed);
  // Planning the same draft again finds the entry already as wanted, so there is nothing to write.
  EXPECT_EQ(manager()
                .makeEdit(target,
                          mcpDraft("docs", MCPHost::claudeCode, MCPConfigurationScope::user, "stdio", "uvx"))
                .action,
            "noop");
}

// A host that rewrites its file after the plan was made: the plan is stale and the host's bytes stay.
TEST_F(MCPEditApplyTest, AHostWriteBeforeApplyMakesThePlanStale) {
  const MCPConfigurationTarget target = codexTarget();
  writeFile(target.configPath(), "model = \"o3\"\n", 0600);
  const MCPConfigEditResult edit = manager().makeEdit(
      target, mcpDraft("docs", MCPHost::codex, MCPConfigurationScope::user, "stdio", "uvx"));
  const DeploymentPlan plan = stagedPlan(edit, "upsert");
  const std::string hostVersion = "model = \"o3\"\n[projects.\"/work\"]\ntrust_level = \"trusted\"\n";
  // Written after the edit was planned and staged but before apply, so the plan's view of the file
  // is out of date by then.
  writeFile(target.configPath(), hostVersion, 0600);

  EXPECT_EQ(testing::codeThrownBy([&] { executor().apply(plan, staging(plan)); }), "PLAN_STALE");
  EXPECT_EQ(readFile(target.configPath()), hostVersion);
  EXPECT_EQ(modeOf(target.configPath()), 0600u);
}

// The host rewrites its file after the executor validated the plan, before any one of the apply's own writes:
// whichever moment it is, the host's bytes are what stays, and the apply either says the plan is stale or
// finished before the host wrote.
TEST_F(MCPEditApplyTest, AHostWriteAfterValidationNeverLosesTheHostsVersion) {
  const MCPConfigurationTarget target = codexTarget();
  const std::string original = "model = \"o3\"\n";
  const std::string hostVersion = "model = \"o3\"\n[projects.\"/work\"]\ntrust_level = \"trusted\"\n";
  // Puts the file back and clears old operations and staged files, then plans afresh, so that each
  // round starts from the same file and the counted run can be compared with the later ones.
  const auto prepare = [&] {
    fs::remove_all(dataRoot / "operations");
    fs::remove_all(dataRoot / "staging");
    writeFile(target.configPath(), original, 0600);
    return stagedPlan(manager().makeEdit(target, mcpDraft("docs", MCPHost::codex, MCPConfigurationScope::user,
                                                          "stdio", "uvx")),
                      "upsert");
  };
  // A first run without a host write only counts the file operations of an apply; the count is the
  // upper end of the loop below.
  const auto counter = FaultInjector::counting();
  {
    const DeploymentPlan plan = prepare();
    executor(FileManager(counter)).apply(plan, staging(plan));
  }
  const std::uint64_t count = counter->operationCount();
  // With fewer operations the loop would hardly place a host write between two steps of the apply,
  // and would prove little.
  ASSERT_GT(count, 2u);

  // Operations are numbered from one and the last is included, so the host writes once before each
  // of them, one round per position.
  for (std::uint64_t writeAt = 1; writeAt <= count; ++writeAt) {
    const DeploymentPlan plan = prepare();
    const std::string moment = "host write before operation " + std::to_string(writeAt);
    // The callback plays the host: it overwrites the file right before the chosen operation, with
    // the same mode as before.
    const auto faults = FaultInjector::actingAt(
        writeAt, [&](std::string_view, const Path&) { writeFile(target.configPath(), hostVersion, 0600); });
    // Stays empty when apply finishes without an error.
    std::string code;
    try {
      executor(FileManager(faults)).apply(plan, staging(plan));
    } catch (const FileTransactionError& error) {
      code = error.code();
    }
    // Before the first operation the apply has not written anything yet, so it must notice the
    // change. At later positions it may also have finished with the file by then, and both
    // outcomes are allowed.
    if (writeAt == 1) {
      EXPECT_EQ(code, "PLAN_STALE") << moment;
    }
    EXPECT_TRUE(code.empty() || code == "PLAN_STALE") << moment << ": " << code;
    // Checked for both outcomes: after a stale plan the host's text must not have been overwritten
    // or rolled back, and after a finished apply the host's later write must still be there.
    EXPECT_EQ(readFile(target.configPath()), hostVersion) << moment;
    EXPECT_EQ(modeOf(target.configPath()), 0600u) << moment;
  }
}

}  // namespace
}  // namespace lumarc
