#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "LumarcCoreTests/MCP/MCPTestSupport.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;

class MCPInspectionTest : public testing::MCPFixture {};

const std::string kUnmanaged = "：现有用户级配置；编辑或删除须预览并批准。";

TEST_F(MCPInspectionTest, MissingFilesAndLinksToNothingAreAbsentNotFailures) {
  fs::create_symlink(temp / "nowhere.json", home / ".claude.json");
  const std::vector<MCPConfigurationInspection> inspections = manager(true).inspectAll();
  ASSERT_EQ(inspections.size(), 3u);
  const std::vector<MCPConfigurationTarget> targets = manager(true).targets();
  for (std::size_t index = 0; index < inspections.size(); ++index) {
    EXPECT_EQ(inspections[index],
              (MCPConfigurationInspection{
                  targets[index].host, targets[index].scope, targets[index].configPath(), false, {}, {}}));
  }
  EXPECT_EQ(manager().inspectAll().size(), 2u);
}

// One file that cannot be read or parsed is reported on its own line; the other files are still read.
TEST_F(MCPInspectionTest, AFileThatCannotBeReadOrParsedBecomesItsOneIssue) {
  writeFile(project / ".mcp.json", R"({"mcpServers": {"fs": {"command": "fs-mcp"}}})");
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
                  return issue == claudeFile.string() + " 无法读取：第 3 行第 3 列附近不是有效的 JSON。";
                }},
           Case{"a link to a device", [&] { fs::create_symlink("/dev/zero", codexFile); }, 0,
                [&](const std::string& issue) {
                  return issue == PlatformError("read", codexFile, EINVAL).what();
                }},
           Case{"a file over the size limit",
                [&] {
                  writeFile(claudeFile, "{}");
                  fs::resize_file(claudeFile, MCPConfigurationManager::hostFileByteLimit + 1);
                },
                1,
                [&](const std::string& issue) {
                  return issue == PlatformError("read", claudeFile, EFBIG).what();
                }},
           Case{"a JSON array", [&] { writeFile(claudeFile, "[]"); }, 1,
                [&](const std::string& issue) {
                  return issue == "MCP 配置无法安全解析：" + claudeFile.string();
                }},
       }) {
    SCOPED_TRACE(example.why);
    fs::remove_all(codexFile);
    fs::remove_all(claudeFile);
    example.prepare();
    const std::vector<MCPConfigurationInspection> inspections = manager(true).inspectAll();
    const MCPConfigurationInspection& failed = inspections[example.failing];
    EXPECT_TRUE(failed.exists);
    EXPECT_TRUE(failed.servers.empty());
    ASSERT_EQ(failed.issues.size(), 1u);
    EXPECT_TRUE(example.issue(failed.issues[0])) << failed.issues[0];
    EXPECT_TRUE(inspections[1 - example.failing].issues.empty());
    EXPECT_EQ(inspections[2].servers.size(), 1u) << "the project file is still read";
  }
}

TEST_F(MCPInspectionTest, UserFilesReportTheEntriesTheSystemDoesNotOwn) {
  writeFile(
      home / ".claude.json",
      R"({"mcpServers": {"zeta": {"command": "z"}, "docs": {"type": "stdio", "command": "uvx"}, "alpha": {"command": "a"}}})");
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
  EXPECT_EQ(inspections[1].issues, (std::vector<std::string>{"alpha" + kUnmanaged, "zeta" + kUnmanaged}));
  EXPECT_TRUE(observed(inspections[1].servers, "docs").managed);
  EXPECT_TRUE(inspections[2].issues.empty());
  EXPECT_FALSE(observed(inspections[2].servers, "fs").managed);
}

TEST_F(MCPInspectionTest, ACodexFileThatIsNotUtf8IsStillListed) {
  writeFile(codexHome / "config.toml", "# caf\xE9\n[mcp_servers.docs]\ncommand = \"uv\xFFx\"\n");
  const MCPConfigurationInspection inspection = manager().inspect(codexTarget());
  ASSERT_EQ(inspection.servers.size(), 1u);
  EXPECT_EQ(inspection.servers[0].command, "uv\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace lumarc
