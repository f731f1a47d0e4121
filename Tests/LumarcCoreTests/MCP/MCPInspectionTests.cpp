/*
 * Checks what the configuration manager reports about the hosts' files: the servers it lists,
 * which of them count as managed, and the issues it raises for files that are broken or hold
 * entries of the user's own. Each test lays out files below the fixture's folders and then asks a
 * manager for its targets or inspections. Results are read by position: Codex comes first, then
 * Claude Code's user file, then the project file, which only manager(true) includes. One test
 * builds its own manager with a different environment, to show how targets follow the recorded
 * entries.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "LumarcCoreTests/MCP/MCPTestSupport.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::mcpOutcome;
using testing::writeFile;

class MCPInspectionTest : public testing::MCPFixture {};

// Follows the server's name directly, so the entry "mine" yields one issue made of "mine" and this
// text. It says that the entry is an existing user-level one, to be edited or removed only after
// preview and approval.
const std::string kUnmanaged = "：现有用户级配置；编辑或删除须预览并批准。";

TEST_F(MCPInspectionTest, MissingFilesAndLinksToNothingAreAbsentNotFailures) {
  // The link's target is never created, so this covers a dangling link beside two paths where
  // nothing exists at all.
  fs::create_symlink(temp / "nowhere.json", home / ".claude.json");
  const std::vector<MCPConfigurationInspection> inspections = manager(true).inspectAll();
  ASSERT_EQ(inspections.size(), 3u);
  const std::vector<MCPConfigurationTarget> targets = manager(true).targets();
  for (std::size_t index = 0; index < inspections.size(); ++index) {
    // Compares the whole inspection: exists must be false, with no servers and no issues, and the
    // order must be that of targets().
    EXPECT_EQ(inspections[index],
              (MCPConfigurationInspection{
                  targets[index].host, targets[index].scope, targets[index].configPath(), false, {}, {}}));
  }
  EXPECT_EQ(manager().inspectAll().size(), 2u);
}

// One file that cannot be read or parsed is reported on its own line; the other files are still read.
TEST_F(MCPInspectionTest, AFileThatCannotBeReadOrParsedBecomesItsOneIssue) {
  writeFile(project / ".mcp.json", R"({"mcpServers": {"fs": {"command": "fs-mcp"}}})");
  // The predicates take the issue's text because not every case fixes it: the folder case only
  // asks for the path in it, and the first JSON case only for some text.
  struct Case {
    const char* why;
    std::function<void()> prepare;
    std::size_t failing;  // the index of the inspection that must carry the issue
    std::function<bool(const std::string&)> issue;
  };
  const fs::path codexFile = codexHome / "config.toml";
  const fs::path claudeFile = home / ".claude.json";
  for (const Case& example : {
           Case{
               "a folder at the Codex path", [&] { fs::create_directory(codexFile); }, 0,
               [&](const std::string& issue) { return issue.find(codexFile.string()) != std::string::npos; }},
           Case{"malformed managed blocks",
                [&] {
                  // The block is opened but never closed, and the expected issue names it: "a".
                  writeFile(codexFile,
                            "# lumarc:begin mcp name=a schema=1\n[mcp_servers.a]\ncommand = \"a\"\n");
                },
                0,
                [](const std::string& issue) {
                  return issue == "MCP 配置无法安全解析：Codex MCP 受管块缺少结束标记：a";
                }},
           Case{"invalid JSON", [&] { writeFile(claudeFile, "{\"mcpServers\": "); }, 1,
                [](const std::string& issue) { return !issue.empty(); }},
           Case{"invalid JSON, said with the file and the place",
                [&] { writeFile(claudeFile, "{\n  \"a\": \"Ã©\",\n  Ã©oops\n}\n"); }, 1,
                [&](const std::string& issue) {
                  // The third line is two spaces followed by the invalid text, so the first bad
                  // character is at column 3. The non-ASCII value on the line before must not
                  // shift that position.
                  return issue == claudeFile.string() + " 无法读取：第 3 行第 3 列附近不是有效的 JSON。";
                }},
           Case{"a link to a device", [&] { fs::create_symlink("/dev/zero", codexFile); }, 0,
                [&](const std::string& issue) {
                  // The link must be followed far enough to see that it leads to a device, since
                  // reading /dev/zero would never reach an end. Building the expected text from
                  // PlatformError avoids fixing the system's wording of EINVAL.
                  return issue == PlatformError("read", codexFile, EINVAL).what();
                }},
           Case{"a file over the size limit",
                [&] {
                  writeFile(claudeFile, "{}");
                  // One byte over the limit is the smallest size to be refused. The file must
                  // exist before it can be resized, and growing it fills it with zero bytes, so a
                  // parse of the content would give a different issue than EFBIG.
                  fs::resize_file(claudeFile, MCPConfigurationManager::hostFileByteLimit + 1);
                },
                1,
                [&](const std::string& issue) {
                  return issue == PlatformError("read", claudeFile, EFBIG).what();
                }},
           Case{"a JSON array", [&] { writeFile(claudeFile, "[]"); }, 1,
                [&](const std::string& issue) {
                  // The text is valid JSON, but its top level is not an object, so the refusal
                  // concerns the shape and names the file.
                  return issue == "MCP 配置无法安全解析：" + claudeFile.string();
                }},
       }) {
    SCOPED_TRACE(example.why);
    // Each case starts without either user file. remove_all takes away a folder or a link and does
    // not follow the link, and it does not fail when there is nothing to remove.
    fs::remove_all(codexFile);
    fs::remove_all(claudeFile);
    example.prepare();
    const std::vector<MCPConfigurationInspection> inspections = manager(true).inspectAll();
    const MCPConfigurationInspection& failed = inspections[example.failing];
    // A file that cannot be read still counts as existing, which sets it apart from an absent one.
    EXPECT_TRUE(failed.exists);
    EXPECT_TRUE(failed.servers.empty());
    ASSERT_EQ(failed.issues.size(), 1u);
    EXPECT_TRUE(example.issue(failed.issues[0])) << failed.issues[0];
    // Picks the other user file: 0 gives 1, and 1 gives 0. The index of a failing file must
    // therefore be 0 or 1, as 2 would wrap around.
    EXPECT_TRUE(inspections[1 - example.failing].issues.empty());
    EXPECT_EQ(inspections[2].servers.size(), 1u) << "the project file is still read";
  }
}

TEST_F(MCPInspectionTest, UserFilesReportTheEntriesTheSystemDoesNotOwn) {
  writeFile(
      home / ".claude.json",
      R"({"mcpServers": {"zeta": {"command": "z"}, "docs": {"type": "stdio", "command": "uvx"}, "alpha": {"command": "a"}}})");
  // A Claude Code entry is managed because of this record, while the Codex entry below is managed
  // through the begin and end markers in the file itself.
  recordAsWritten(claudeUserTarget(), "docs");
  writeFile(project / ".mcp.json", R"({"mcpServers": {"fs": {"command": "fs-mcp"}}})");
  writeFile(
      codexHome / "config.toml",
      "[mcp_servers.mine]\ncommand = \"m\"\n\n# lumarc:begin mcp name=ours schema=1\n[mcp_servers.ours]\n"
      "command = \"o\"\n# lumarc:end mcp name=ours\n");

  const std::vector<MCPConfigurationInspection> inspections = manager(true).inspectAll();
  EXPECT_EQ(inspections[0].issues, (std::vector<std::string>{"mine" + kUnmanaged}));
  EXPECT_TRUE(observed(inspections[0].servers, "ours").managed);
  EXPECT_EQ(inspections[1].servers.size(), 3u);
  // The file lists zeta before alpha, yet the issues are expected sorted by name, without the
  // recorded docs.
  EXPECT_EQ(inspections[1].issues, (std::vector<std::string>{"alpha" + kUnmanaged, "zeta" + kUnmanaged}));
  EXPECT_TRUE(observed(inspections[1].servers, "docs").managed);
  // An unmanaged entry in the project file raises no issue, unlike one in a user file.
  EXPECT_TRUE(inspections[2].issues.empty());
  EXPECT_FALSE(observed(inspections[2].servers, "fs").managed);
}

// Entries the system wrote into the home's .claude.json before CLAUDE_CONFIG_DIR was set are not stranded:
// that file is listed after the others, with only those entries, each said to be unread; they can be
// removed (their records keep their path) but not edited, and new entries go where Claude Code reads.
TEST_F(MCPInspectionTest, EntriesWrittenWhereClaudeCodeNoLongerReadsAreListedForRemoval) {
  const fs::path claudeRoot = temp / "claude-root";
  fs::create_directories(claudeRoot);
  const MCPConfigurationTarget earlier = claudeUserTarget();  // the home's file, CLAUDE_CONFIG_DIR unset
  writeFile(earlier.configPath(), R"({"mcpServers": {"docs": {"type": "stdio", "command": "docs"},
                                                     "mine": {"type": "stdio", "command": "mine"}}, "theme": "dark"})");
  recordAsWritten(earlier, "docs");
  // Shares dataRoot with the record made above, which is how this manager learns of the earlier
  // file although its own environment points elsewhere.
  const MCPConfigurationManager moved(
      std::nullopt, dataRoot,
      {{"CODEX_HOME", codexHome.string()}, {"CLAUDE_CONFIG_DIR", claudeRoot.string()}}, home, FileManager(),
      clock());

  const std::vector<MCPConfigurationTarget> targets = moved.targets();
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[1].configPath(), (claudeRoot / ".claude.json").string());
  EXPECT_EQ(targets[2], earlier);
  const MCPConfigurationInspection listed = moved.inspect(earlier);
  ASSERT_EQ(listed.servers.size(), 1u) << "the user's own entries there are not the system's business";
  const MCPObservedServer docs = listed.servers[0];
  EXPECT_EQ(docs.name, "docs");
  EXPECT_TRUE(docs.managed);
  EXPECT_TRUE(docs.unreadByHost);
  EXPECT_EQ(listed.issues.size(), 1u);

  // The outcome has the form "CODE|message". The code is 29 characters long, so only it is
  // compared and the message is left open.
  EXPECT_EQ(mcpOutcome([&] {
              moved.makeExistingEdit(earlier, docs,
                                     testing::mcpDraft("docs", MCPHost::claudeCode,
                                                       MCPConfigurationScope::user, "stdio", "docs2"),
                                     false);
            }).substr(0, 29),
            "MCP_CONFIG_TARGET_UNSUPPORTED");
  // Compared as parsed values, so layout does not matter, but the user's entry and the unrelated
  // "theme" key must both survive the removal.
  const Json removed =
      claudejson::parseExact(moved.makeExistingEdit(earlier, docs, std::nullopt, false).content);
  EXPECT_EQ(
      removed,
      Json::parse(R"({"mcpServers": {"mine": {"type": "stdio", "command": "mine"}}, "theme": "dark"})"));

  // A new entry goes to the file Claude Code reads.
  const MCPConfigEditResult added = moved.makeEdit(
      targets[1],
      testing::mcpDraft("docs", MCPHost::claudeCode, MCPConfigurationScope::user, "stdio", "docs"));
  // The name docs is still recorded for the home's file, yet it does not block a new entry of that
  // name, because records belong to a path and a name together.
  EXPECT_EQ(added.target.configPath(), (claudeRoot / ".claude.json").string());

  // Without records of the home's file, or with the variable unset, nothing more is listed.
  EXPECT_EQ(manager().targets().size(), 2u);
  // Forgetting a record needs the data root's lock, which is held to the end of the test. Dropping
  // the only record is enough to remove the third target, even though the home's file still
  // exists.
  const DataRootLock lock(dataRoot);
  moved.registry().forget(earlier.configPath(), "docs", lock);
  EXPECT_EQ(moved.targets().size(), 2u);
}

TEST_F(MCPInspectionTest, ACodexFileThatIsNotUtf8IsStillListed) {
  // A lone E9 in the comment and an FF in the command are both invalid UTF-8. Neither may hide the
  // server, and the bad byte in the command comes back as U+FFFD, whose three bytes are EF BF BD.
  writeFile(codexHome / "config.toml", "# caf\xE9\n[mcp_servers.docs]\ncommand = \"uv\xFFx\"\n");
  const MCPConfigurationInspection inspection = manager().inspect(codexTarget());
  ASSERT_EQ(inspection.servers.size(), 1u);
  EXPECT_EQ(inspection.servers[0].command, "uv\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace lumarc
