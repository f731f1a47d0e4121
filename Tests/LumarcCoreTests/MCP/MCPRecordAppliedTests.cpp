// What an applied MCP plan leaves in the registry of owned entries.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "LumarcCoreTests/MCP/MCPTestSupport.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

class RecordAppliedTest : public testing::MCPFixture {
 protected:
  DeploymentPlan mcpPlan(const std::map<std::string, std::string>& extra,
                         std::optional<std::string> afterHash) {
    DeploymentPlan plan;
    plan.id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    plan.projectPath = home.string();
    plan.changes = {PlannedChange("update", ".claude.json", std::nullopt, std::move(afterHash), "")};
    std::map<std::string, std::string> metadata = {{"planType", "mcp-configuration"},
                                                   {"mcpAction", "upsert"},
                                                   {"host", "claude-code"},
                                                   {"scope", "user"},
                                                   {"serverName", "docs"},
                                                   {"configPath", (home / ".claude.json").string()}};
    for (const auto& [key, value] : extra) {
      if (value.empty()) {
        metadata.erase(key);
      } else {
        metadata[key] = value;
      }
    }
    plan.metadata = metadata;
    return plan;
  }

  std::vector<Json> storedRecords() {
    if (!fs::exists(dataRoot / "managed-mcp.json")) return {};
    return json::parse(readFile(dataRoot / "managed-mcp.json")).at("servers").get<std::vector<Json>>();
  }

  void recordApplied(const DeploymentPlan& plan) {
    const DataRootLock lock(dataRoot);
    manager().recordApplied(plan, lock);
  }

  const std::string written = R"({"mcpServers": {"docs": {"type": "stdio", "command": "uvx"}}})";
  const std::string entryHash =
      claudejson::entryFingerprint(Json::parse(R"({"type": "stdio", "command": "uvx"})"));
};

TEST_F(RecordAppliedTest, PlansThatAreNotCompleteMCPPlansChangeNothing) {
  writeFile(home / ".claude.json", written);
  const std::string hash = Sha256::hex(written);
  for (const DeploymentPlan& plan : {
           mcpPlan({{"planType", "global-configuration"}}, hash),
           mcpPlan({{"configPath", ""}}, hash),
           mcpPlan({{"serverName", ""}}, hash),
           mcpPlan({}, std::nullopt),
       }) {
    recordApplied(plan);
  }
  DeploymentPlan noChanges = mcpPlan({}, hash);
  noChanges.changes.clear();
  recordApplied(noChanges);
  DeploymentPlan noMetadata = mcpPlan({}, hash);
  noMetadata.metadata = std::map<std::string, std::string>{};
  recordApplied(noMetadata);
  EXPECT_FALSE(fs::exists(dataRoot / "managed-mcp.json"));
}

TEST_F(RecordAppliedTest, UpsertRecordsTheWrittenEntryAndRemoveForgetsIt) {
  writeFile(home / ".claude.json", written);
  recordApplied(mcpPlan({}, Sha256::hex(written)));
  ASSERT_EQ(storedRecords().size(), 1u);
  EXPECT_EQ(storedRecords()[0].at("contentHash"), Sha256::hex(written));
  EXPECT_EQ(storedRecords()[0].at("entryHash"), entryHash);
  EXPECT_TRUE(manager().inspect(claudeUserTarget()).servers.at(0).managed);

  recordApplied(mcpPlan({{"mcpAction", "remove"}}, Sha256::hex("{}\n")));
  EXPECT_TRUE(storedRecords().empty());
}

// The fingerprint comes only from content proven to be what the plan wrote.
TEST_F(RecordAppliedTest, TheFingerprintIsTakenFromProvenContentOnly) {
  const std::string hash = Sha256::hex(written);
  const std::string rewrittenByHost = R"({"mcpServers": {"docs": {"command": "other"}}, "numStartups": 2})";
  const fs::path staged = dataRoot / "staging" / "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" / ".claude.json";
  struct Case {
    const char* why;
    std::string file;
    std::optional<std::string> stagedCopy;
    std::map<std::string, std::string> metadata;
    std::optional<std::string> expected;
  };
  for (const Case& example : {
           Case{"the file as written", written, std::nullopt, {}, entryHash},
           Case{"rewritten by the host since, staged copy kept", rewrittenByHost, written, {}, entryHash},
           Case{"rewritten, no staged copy", rewrittenByHost, std::nullopt, {}, std::nullopt},
           Case{"a staged copy that differs", rewrittenByHost, rewrittenByHost, {}, std::nullopt},
           Case{"a Codex file (owned by its markers)",
                written,
                std::nullopt,
                {{"host", "codex"}},
                std::nullopt},
       }) {
    SCOPED_TRACE(example.why);
    fs::remove_all(dataRoot);
    writeFile(home / ".claude.json", example.file);
    if (example.stagedCopy) writeFile(staged, *example.stagedCopy);
    recordApplied(mcpPlan(example.metadata, hash));
    ASSERT_EQ(storedRecords().size(), 1u);
    EXPECT_EQ(storedRecords()[0].at("contentHash"), hash);
    EXPECT_EQ(json::optionalField<std::string>(storedRecords()[0], "entryHash"), example.expected);
  }
}

}  // namespace
}  // namespace lumarc
