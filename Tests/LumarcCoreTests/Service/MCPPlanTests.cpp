#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/MCP/MCPEditTexts.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc {
namespace {

using testing::codeThrownBy;
using testing::outcomeOf;
using testing::readFile;
using testing::ServiceWorld;
using testing::writeFile;
namespace fs = std::filesystem;

MCPConfigurationDraft docsDraft(MCPHost host, const std::string& command = "/usr/bin/docs-server") {
  MCPConfigurationDraft draft;
  draft.name = "docs";
  draft.host = host;
  draft.scope = MCPConfigurationScope::user;
  draft.transport = "stdio";
  draft.commandOrURL = command;
  draft.args = {"--serve"};
  draft.envKeys = {"DOCS_TOKEN"};
  return draft;
}

class MCPPlanTest : public ServiceWorld {
 protected:
  MCPPlanTest() { fs::create_directories(home / ".codex"); }

  fs::path configFile(MCPHost host) const {
    return host == MCPHost::codex ? home / ".codex/config.toml" : home / ".claude/.claude.json";
  }
  std::string registry() const {
    return fs::exists(dataRoot / "managed-mcp.json") ? readFile(dataRoot / "managed-mcp.json") : std::string();
  }
  bool stagingIsEmpty() const { return !fs::exists(dataRoot / "staging") || fs::is_empty(dataRoot / "staging"); }

  ApplyServiceResult approveAndApply(const LumarcService& facade, const StoredDeploymentPlan& stored) {
    facade.approve(stored.id(), stored.plan.digest);
    return facade.apply(stored.id(), stored.plan.digest);
  }
};

TEST_F(MCPPlanTest, AServerIsWrittenRecordedAndOnRollbackForgottenForBothHosts) {
  for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    SCOPED_TRACE(std::string(toString(host)));
    const LumarcService facade = service();
    const StoredDeploymentPlan stored = facade.makeMCPConfigPlan(std::nullopt, docsDraft(host), std::nullopt, false, false);
    const std::map<std::string, std::string>& metadata = *stored.plan.metadata;
    EXPECT_EQ(metadata.at("planType"), "mcp-configuration");
    EXPECT_EQ(metadata.at("mcpAction"), "upsert");
    EXPECT_EQ(metadata.at("configPath"), configFile(host).string());
    EXPECT_EQ(stored.plan.warnings.front(), "目标配置：" + configFile(host).string());
    EXPECT_EQ(stored.plan.changes.at(0).unifiedDiff,
              "新增 " + std::string(displayName(host)) + " 用户 MCP Server docs");

    const ApplyServiceResult applied = approveAndApply(facade, stored);
    const std::string written = readFile(configFile(host));
    EXPECT_NE(written.find("docs-server"), std::string::npos);
    EXPECT_NE(registry().find("\"serverName\" : \"docs\""), std::string::npos);

    // The same draft again changes nothing and leaves no staging behind.
    const auto stagingCount = [&] { return std::distance(fs::directory_iterator(dataRoot / "staging"), {}); };
    facade.sweepStaging();  // what the next plan would sweep away first
    const auto stagedBefore = stagingCount();
    EXPECT_EQ(outcomeOf([&] { facade.makeMCPConfigPlan(std::nullopt, docsDraft(host), std::nullopt, false, false); }),
              "PLAN_NO_CHANGES|计划没有可执行的变更。");
    EXPECT_EQ(stagingCount(), stagedBefore);
    EXPECT_EQ(facade.plan(stored.id()).approvalState, DeploymentApprovalState::applied);

    // Undone, the file is gone again and so is the ownership the apply recorded: a hand-made entry of that
    // name and content in a Claude Code file is the user's, never overwritten (Codex ownership is the
    // marker lines in the file itself).
    facade.rollback(applied.operationID);
    EXPECT_FALSE(fs::exists(configFile(host)));
    EXPECT_EQ(registry().find("\"serverName\" : \"docs\""), std::string::npos);
    if (host == MCPHost::claudeCode) {
      writeFile(configFile(host), written);
      EXPECT_EQ(codeThrownBy([&] {
                  facade.makeMCPConfigPlan(std::nullopt, docsDraft(host, "/usr/bin/other"), std::nullopt, false, false);
                }),
                "MCP_CONFIG_CONFLICT");
      fs::remove(configFile(host));
    }
    fs::remove_all(dataRoot / "staging");
  }
}

// The summary says what becomes of the server, the change's action what becomes of the file: a server new to a
// file that already holds another one is added while the file is updated; the system's own entry drafted
// again is updated.
TEST_F(MCPPlanTest, AServerNewToAnExistingFileIsAddedAndTheSameServerAgainIsUpdated) {
  for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    SCOPED_TRACE(std::string(toString(host)));
    writeFile(configFile(host), host == MCPHost::codex
                                    ? "[mcp_servers.other]\ncommand = \"other-server\"\n"
                                    : R"({"mcpServers": {"other": {"type": "stdio", "command": "other-server"}}})");
    const std::string hostName(displayName(host));
    const LumarcService facade = service();
    const StoredDeploymentPlan added =
        facade.makeMCPConfigPlan(std::nullopt, docsDraft(host), std::nullopt, false, false);
    ASSERT_EQ(added.plan.changes.size(), 1u);
    EXPECT_EQ(added.plan.changes[0].action, "update") << "the file exists";
    EXPECT_EQ(added.plan.changes[0].unifiedDiff, "新增 " + hostName + " 用户 MCP Server docs");
    approveAndApply(facade, added);

    const StoredDeploymentPlan again =
        facade.makeMCPConfigPlan(std::nullopt, docsDraft(host, "/usr/bin/docs-server-2"), std::nullopt, false, false);
    EXPECT_EQ(again.plan.changes.at(0).unifiedDiff, "更新 " + hostName + " 用户 MCP Server docs");
    fs::remove(configFile(host));
    fs::remove_all(dataRoot / "staging");
  }
}

// A new Codex user has no Codex folder yet: the plan adds it with the file, both private, in one transaction
// that works from the nearest folder above; the file reads back with the server, and a rollback leaves no
// folder behind.
TEST_F(MCPPlanTest, TheFirstCodexServerOfANewUserCreatesTheCodexFolder) {
  struct Case {
    const char* why;
    std::optional<fs::path> codexHome;  // CODEX_HOME; none: unset, the home's .codex
    fs::path root;                      // the transaction's root
    std::string relativePath;
    std::vector<fs::path> created;  // the folders the apply makes
  };
  for (const Case& example : {
           Case{"no .codex in the home", std::nullopt, home, ".codex/config.toml", {home / ".codex"}},
           Case{"a CODEX_HOME two levels below the nearest folder", temp / "hosts/codex", temp.path(),
                "hosts/codex/config.toml", {temp / "hosts", temp / "hosts/codex"}},
       }) {
    SCOPED_TRACE(example.why);
    fs::remove_all(home / ".codex");
    if (example.codexHome) {
      environment.set("CODEX_HOME", example.codexHome->string());
    } else {
      environment.unset("CODEX_HOME");
    }
    const fs::path folder = example.codexHome.value_or(home / ".codex");
    const LumarcService facade = service();
    const StoredDeploymentPlan stored =
        facade.makeMCPConfigPlan(std::nullopt, docsDraft(MCPHost::codex), std::nullopt, false, false);
    EXPECT_EQ(stored.plan.projectPath, example.root.string());
    ASSERT_EQ(stored.plan.changes.size(), 1u);
    const PlannedChange& change = stored.plan.changes[0];
    EXPECT_EQ(change.action, "add");
    EXPECT_EQ(change.relativePath, example.relativePath);
    EXPECT_EQ(change.beforeHash, std::nullopt);
    EXPECT_EQ(change.unifiedDiff, "新增 Codex 用户 MCP Server docs");
    EXPECT_EQ(stored.plan.metadata->at("configPath"), (folder / "config.toml").string());

    const ApplyServiceResult applied = approveAndApply(facade, stored);
    for (const fs::path& created : example.created) EXPECT_EQ(testing::modeOf(created), 0700u) << created;
    EXPECT_EQ(testing::modeOf(folder / "config.toml"), 0600u);
    const std::vector<MCPConfigurationInspection> inspections = facade.mcpConfigurations(std::nullopt);
    ASSERT_FALSE(inspections.empty());
    EXPECT_EQ(inspections[0].configPath, (folder / "config.toml").string());
    ASSERT_EQ(inspections[0].servers.size(), 1u);
    EXPECT_EQ(inspections[0].servers[0].name, "docs");
    EXPECT_EQ(inspections[0].servers[0].command, "/usr/bin/docs-server");

    facade.rollback(applied.operationID);
    EXPECT_FALSE(fs::exists(example.created.front())) << "the rollback leaves no folder behind";
    fs::remove_all(dataRoot / "staging");
  }

  // A place no folder can be made in is refused as before.
  writeFile(temp / "a-file", "x");
  environment.set("CODEX_HOME", (temp / "a-file/codex").string());
  EXPECT_EQ(codeThrownBy([&] {
              service().makeMCPConfigPlan(std::nullopt, docsDraft(MCPHost::codex), std::nullopt, false, false);
            }),
            "MCP_CONFIG_ROOT_MISSING");
}

TEST_F(MCPPlanTest, RollingBackAnUpdatePutsBackTheOwnershipOfTheEarlierEntry) {
  const LumarcService facade = service();
  approveAndApply(facade, facade.makeMCPConfigPlan(std::nullopt, docsDraft(MCPHost::claudeCode), std::nullopt, false, false));
  const std::string recorded = registry();
  const ApplyServiceResult update = approveAndApply(
      facade, facade.makeMCPConfigPlan(std::nullopt, docsDraft(MCPHost::claudeCode, "/usr/bin/v2"), std::nullopt, false, false));
  EXPECT_NE(registry(), recorded);
  facade.rollback(update.operationID);
  EXPECT_EQ(registry(), recorded);
  // The earlier entry is the system's again: a new draft may replace it.
  EXPECT_NO_THROW(
      facade.makeMCPConfigPlan(std::nullopt, docsDraft(MCPHost::claudeCode, "/usr/bin/v3"), std::nullopt, false, false));
}

TEST_F(MCPPlanTest, AHostWriteBetweenValidationAndApplyIsNeverOverwritten) {
  writeFile(configFile(MCPHost::claudeCode), "{\"theme\": \"dark\"}\n");
  const std::string hostVersion = "{\"theme\": \"light\"}\n";
  LumarcService::Components components;
  components.executor = FileTransactionExecutor(
      dataRoot / "operations", dataRoot / "versions",
      FileManager(FaultInjector::actingAt(1, [&](std::string_view, const fs::path&) {
        writeFile(configFile(MCPHost::claudeCode), hostVersion);
      })));
  const LumarcService facade = service(std::move(components));
  const StoredDeploymentPlan stored =
      facade.makeMCPConfigPlan(std::nullopt, docsDraft(MCPHost::claudeCode), std::nullopt, false, false);
  facade.approve(stored.id(), stored.plan.digest);

  EXPECT_EQ(codeThrownBy([&] { facade.apply(stored.id(), stored.plan.digest); }), "PLAN_STALE");
  EXPECT_EQ(readFile(configFile(MCPHost::claudeCode)), hostVersion);
  EXPECT_EQ(registry(), "");
  EXPECT_EQ(facade.plan(stored.id()).approvalState, DeploymentApprovalState::approved);
}

TEST_F(MCPPlanTest, AFailedOwnershipRecordRollsTheFileBack) {
  writeFile(configFile(MCPHost::claudeCode), "{\"theme\": \"dark\"}\n");
  writeFile(dataRoot / "managed-mcp.json", "not json");
  const LumarcService facade = service();
  const StoredDeploymentPlan stored =
      facade.makeMCPConfigPlan(std::nullopt, docsDraft(MCPHost::claudeCode), std::nullopt, false, false);
  facade.approve(stored.id(), stored.plan.digest);
  EXPECT_THROW(facade.apply(stored.id(), stored.plan.digest), std::exception);
  EXPECT_EQ(readFile(configFile(MCPHost::claudeCode)), "{\"theme\": \"dark\"}\n");
  EXPECT_EQ(readFile(dataRoot / "managed-mcp.json"), "not json");
  EXPECT_EQ(facade.plan(stored.id()).approvalState, DeploymentApprovalState::approved);
}

// The notes say what each host does with the names, and "nothing is copied" only while the entry as written
// keeps no credential as plain text; otherwise the plan says which file will hold it.
TEST_F(MCPPlanTest, NotesSayWhereACredentialWouldBeStoredAsPlainText) {
  const std::string codexNames = "环境变量只写入名称，由 Codex 从用户环境转发，不读取或复制值。";
  const std::string claudeNames = "环境变量只写入 ${NAME} 引用，不读取或复制值。";
  const auto plainText = [&](MCPHost host) {
    return std::string(kPlainTextPlacesNoteHead) + "args" + kPlainTextPlacesNoteMiddle + configFile(host).string() +
           kPlainTextPlacesNoteTail;
  };
  const auto notes = [](const StoredDeploymentPlan& stored) { return stored.plan.warnings; };
  for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    SCOPED_TRACE(std::string(toString(host)));
    const std::string names = host == MCPHost::codex ? codexNames : claudeNames;
    const std::string format = host == MCPHost::codex ? "Codex TOML 只修改选中的服务，其他配置保留。"
                                                      : "Claude JSON 会保留未知键，但对象键顺序会归一化。";
    const std::string target = "目标配置：" + configFile(host).string();
    const LumarcService facade = service();

    EXPECT_EQ(notes(facade.makeMCPConfigPlan(std::nullopt, docsDraft(host), std::nullopt, false, false)),
              (std::vector<std::string>{target, names, format}));
    MCPConfigurationDraft withKey = docsDraft(host);
    withKey.args = {"--api-key", "sk-live-1"};
    EXPECT_EQ(notes(facade.makeMCPConfigPlan(std::nullopt, withKey, std::nullopt, false, false)),
              (std::vector<std::string>{target, format, plainText(host)}));
    MCPConfigurationDraft withReference = docsDraft(host);
    withReference.args = {"--api-key", "${DOCS_TOKEN}"};
    EXPECT_EQ(notes(facade.makeMCPConfigPlan(std::nullopt, withReference, std::nullopt, false, false)),
              (std::vector<std::string>{target, names, format}));

    // Written, the entry is listed as keeping a credential; an edit that keeps its arguments still writes it,
    // one that replaces them, or a removal, no longer does.
    approveAndApply(facade, facade.makeMCPConfigPlan(std::nullopt, withKey, std::nullopt, false, false));
    const MCPConfigurationInspection inspection =
        facade.mcpConfigurations(std::nullopt).at(host == MCPHost::codex ? 0 : 1);
    ASSERT_EQ(inspection.servers.size(), 1u);
    const MCPObservedServer& written = inspection.servers.front();
    EXPECT_TRUE(written.plainTextCredential);
    MCPConfigurationDraft edit = docsDraft(host, "/usr/bin/docs-v2");
    edit.envKeys.clear();
    EXPECT_EQ(notes(facade.makeMCPConfigPlan(std::nullopt, edit, written, false, false)),
              (std::vector<std::string>{target, format, plainText(host)}));
    EXPECT_EQ(notes(facade.makeMCPConfigPlan(std::nullopt, edit, written, false, true)),
              (std::vector<std::string>{target, names, format}));
    EXPECT_EQ(notes(facade.makeMCPConfigPlan(std::nullopt, edit, written, true, false)),
              (std::vector<std::string>{target, names, format}));
  }
}

// The note follows the same judgement as the review: a password of an option read by the command, or any
// value beside a strong name, is a credential written as plain text.
TEST_F(MCPPlanTest, APasswordReadByItsCommandGetsThePlainTextNote) {
  const LumarcService facade = service();
  struct Case {
    std::string command;
    std::vector<std::string> args;
    bool plainText;
  };
  for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    const std::string note = std::string(kPlainTextPlacesNoteHead) + "args" + kPlainTextPlacesNoteMiddle +
                             configFile(host).string() + kPlainTextPlacesNoteTail;
    for (const Case& example : {
             Case{"sshpass", {"-p", "20240615", "docs-server"}, true},
             Case{"mysql", {"-pS3cret"}, true},
             Case{"docker", {"login", "-p", "s3cret"}, true},
             Case{"curl", {"--oauth2-bearer", "abcdef"}, true},
             Case{"/usr/bin/docs-server", {"--password", "20240615"}, true},
             Case{"docker", {"run", "-p", "8080:80", "-u", "1000:1000"}, false},
         }) {
      MCPConfigurationDraft draft = docsDraft(host, example.command);
      draft.args = example.args;
      const std::vector<std::string> notes =
          facade.makeMCPConfigPlan(std::nullopt, draft, std::nullopt, false, false).plan.warnings;
      EXPECT_EQ(std::find(notes.begin(), notes.end(), note) != notes.end(), example.plainText)
          << toString(host) << " " << example.command << " " << example.args.front();
    }
  }
}

// A secret the user wrote into the entry's environment, kept by an edit: the one note about it names where it
// is, and no note says that values are never read or copied.
TEST_F(MCPPlanTest, APlainTextSecretInTheEnvironmentIsNamedWhereItIs) {
  const std::string secret = "ghp_" + std::string(36, 'x');
  for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    SCOPED_TRACE(std::string(toString(host)));
    writeFile(configFile(host),
              host == MCPHost::codex
                  ? "[mcp_servers.docs]\ncommand = \"/usr/bin/docs-server\"\nenv = { GH_TOKEN = \"" + secret + "\" }\n"
                  : R"({"mcpServers": {"docs": {"command": "/usr/bin/docs-server", "env": {"GH_TOKEN": ")" + secret +
                        R"("}}}})");
    const LumarcService facade = service();
    const MCPObservedServer seen = facade.mcpConfigurations(std::nullopt).at(host == MCPHost::codex ? 0 : 1).servers.at(0);
    ASSERT_TRUE(seen.plainTextCredential);
    MCPConfigurationDraft draft = docsDraft(host, "/usr/bin/docs-v2");
    draft.args.clear();
    draft.envKeys = {"GH_TOKEN"};
    const std::vector<std::string> notes =
        facade.makeMCPConfigPlan(std::nullopt, draft, seen, false, false).plan.warnings;
    const std::string named = std::string(kPlainTextPlacesNoteHead) + "env.GH_TOKEN" + kPlainTextPlacesNoteMiddle +
                              configFile(host).string() + kPlainTextPlacesNoteTail;
    EXPECT_NE(std::find(notes.begin(), notes.end(), named), notes.end()) << ::testing::PrintToString(notes);
    for (const std::string& note : notes) {
      EXPECT_EQ(note.find("不读取或复制"), std::string::npos) << note;
      EXPECT_EQ(note.find("命令、地址或参数"), std::string::npos) << note;
    }
    fs::remove(configFile(host));
  }
}

// A token variable given to a remote server whose address carries a user name and password (the user wrote it
// so; a draft may not): both hosts then send "Authorization: Bearer" instead of the address's Basic credential,
// and the plan says so. Without a user in the address it says nothing of the kind.
TEST_F(MCPPlanTest, ATokenForAnAddressWithCredentialsSaysTheServerReceivesTheTokenInstead) {
  const auto tokenNote = [](const std::string& name) {
    return std::string(kTokenOverAddressCredentialsNoteHead) + name + kTokenOverAddressCredentialsNoteTail;
  };
  struct Case {
    const char* address;
    std::vector<std::string> names;
    bool said;
  };
  for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    for (const Case& example : {
             Case{"https://alice:s3cret-pass@docs.example.test/mcp", {"DOCS_TOKEN"}, true},
             Case{"https://docs.example.test/mcp?user=a@b", {"DOCS_TOKEN"}, false},
             Case{"https://docs.example.test/mcp", {"DOCS_TOKEN"}, false},
         }) {
      SCOPED_TRACE(std::string(toString(host)) + " " + example.address);
      writeFile(configFile(host), host == MCPHost::codex
                                      ? std::string("[mcp_servers.docs]\nurl = \"") + example.address + "\"\n"
                                      : std::string(R"({"mcpServers": {"docs": {"type": "http", "url": ")") +
                                            example.address + R"("}}})");
      const LumarcService facade = service();
      const MCPObservedServer seen =
          facade.mcpConfigurations(std::nullopt).at(host == MCPHost::codex ? 0 : 1).servers.at(0);
      MCPConfigurationDraft draft = docsDraft(host, seen.command);
      draft.transport = seen.transport;
      draft.scope = seen.scope;
      draft.args.clear();
      draft.envKeys = example.names;
      ASSERT_EQ(MCPConfigurationManager::editIssues(seen, draft), std::vector<std::string>{})
          << seen.command << " " << seen.transport;
      const std::vector<std::string> notes =
          facade.makeMCPConfigPlan(std::nullopt, draft, seen, false, false).plan.warnings;
      EXPECT_EQ(std::find(notes.begin(), notes.end(), tokenNote("DOCS_TOKEN")) != notes.end(), example.said)
          << ::testing::PrintToString(notes);
      fs::remove(configFile(host));
    }
  }
}

// An address holding a user name alone keeps no secret: it is shown whole, and an edit that leaves it as shown
// (another token variable) is planned and applied with the address kept. A typed address with a user name is
// still refused.
TEST_F(MCPPlanTest, AnAddressWithAUserNameAloneIsShownAndItsServerEdited) {
  for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    for (const std::string address : {"https://x-access-token@docs.example.test/mcp", "http://alice@docs.example.test/"}) {
      SCOPED_TRACE(std::string(toString(host)) + " " + address);
      writeFile(configFile(host), host == MCPHost::codex
                                      ? "[mcp_servers.docs]\nurl = \"" + address + "\"\n"
                                      : R"({"mcpServers": {"docs": {"type": "http", "url": ")" + address + R"("}}})");
      const LumarcService facade = service();
      const MCPObservedServer seen =
          facade.mcpConfigurations(std::nullopt).at(host == MCPHost::codex ? 0 : 1).servers.at(0);
      EXPECT_EQ(seen.command, address);
      MCPConfigurationDraft draft = docsDraft(host, seen.command);
      draft.transport = seen.transport;
      draft.args.clear();
      draft.envKeys = {"DOCS_TOKEN"};
      EXPECT_EQ(MCPConfigurationManager::editIssues(seen, draft), std::vector<std::string>{});
      approveAndApply(facade, facade.makeMCPConfigPlan(std::nullopt, draft, seen, false, false));
      const std::string written = readFile(configFile(host));
      EXPECT_NE(written.find(address), std::string::npos) << written;
      EXPECT_NE(written.find("DOCS_TOKEN"), std::string::npos) << written;

      MCPConfigurationDraft moved = draft;
      moved.commandOrURL = address + "v2";
      EXPECT_EQ(MCPConfigurationManager::editIssues(seen, moved),
                std::vector<std::string>{"请移除服务地址中的用户名和密码。"});
      fs::remove(configFile(host));
    }
  }
}

// A token variable reaches a remote server only where it is set in the environment the host starts from; the
// plan says what each host does without it. A local program's environment names get no such note.
TEST_F(MCPPlanTest, ATokenVariableOfARemoteServerIsSaidToNeedTheHostsEnvironment) {
  for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    SCOPED_TRACE(std::string(toString(host)));
    const std::string note = std::string(kTokenVariableNoteHead) + "DOCS_TOKEN" +
                             (host == MCPHost::codex ? kCodexTokenVariableNoteTail : kClaudeTokenVariableNoteTail);
    MCPConfigurationDraft remote = docsDraft(host, "https://docs.example.test/mcp");
    remote.transport = "streamable-http";
    remote.args.clear();
    const LumarcService facade = service();
    const std::vector<std::string> said =
        facade.makeMCPConfigPlan(std::nullopt, remote, std::nullopt, false, false).plan.warnings;
    EXPECT_NE(std::find(said.begin(), said.end(), note), said.end()) << ::testing::PrintToString(said);
    const std::vector<std::string> local =
        facade.makeMCPConfigPlan(std::nullopt, docsDraft(host), std::nullopt, false, false).plan.warnings;
    for (const std::string& line : local) EXPECT_FALSE(line.starts_with(kTokenVariableNoteHead)) << line;
  }
}

TEST_F(MCPPlanTest, RefusedDraftsWriteNothing) {
  const ProjectRegistration project = registerProject("app");
  const LumarcService facade = service();
  MCPConfigurationDraft projectDraft = docsDraft(MCPHost::claudeCode);
  projectDraft.scope = MCPConfigurationScope::project;
  EXPECT_EQ(outcomeOf([&] { facade.makeMCPConfigPlan(std::nullopt, projectDraft, std::nullopt, false, false); }),
            "MCP_CONFIG_TARGET_UNSUPPORTED|不支持的 MCP 配置目标：claude-code/project");
  projectDraft.host = MCPHost::codex;
  EXPECT_EQ(codeThrownBy([&] { facade.makeMCPConfigPlan(project.id, projectDraft, std::nullopt, false, false); }),
            "MCP_CONFIG_TARGET_UNSUPPORTED");
  EXPECT_EQ(outcomeOf([&] { facade.makeMCPConfigPlan(std::nullopt, docsDraft(MCPHost::codex), std::nullopt, true, false); }),
            "MCP_CONFIG_CONFLICT|删除 MCP Server 需要先在配置中选中要删除的条目：docs");
  EXPECT_EQ(codeThrownBy([&] { facade.plugins(Uuid::random()); }), "PROJECT_NOT_FOUND");
  EXPECT_FALSE(fs::exists(dataRoot / "plans"));
  EXPECT_TRUE(stagingIsEmpty());
  EXPECT_EQ(facade.mcpConfigurations(project.id).size(), 3u);
}

// An edit that rewrites the environment form earlier versions wrote tells the reviewer so in the plan.
TEST_F(MCPPlanTest, AnEditOfTheEarlierEnvironmentFormSaysSoInThePlan) {
  writeFile(configFile(MCPHost::codex),
            "# lumarc:begin mcp name=docs schema=1\n[mcp_servers.docs]\ncommand = \"/usr/bin/docs-server\"\n"
            "env = { DOCS_TOKEN = \"${DOCS_TOKEN}\" }\n# lumarc:end mcp name=docs\n");
  const LumarcService facade = service();
  const MCPObservedServer seen = facade.mcpConfigurations(std::nullopt).front().servers.at(0);
  MCPConfigurationDraft draft = docsDraft(MCPHost::codex, "/usr/bin/docs-server-2");
  draft.args.clear();
  const StoredDeploymentPlan stored = facade.makeMCPConfigPlan(std::nullopt, draft, seen, false, false);
  EXPECT_EQ(stored.plan.warnings.back(), kEarlierEnvForwardedNote);
  approveAndApply(facade, stored);
  EXPECT_EQ(
      readFile(configFile(MCPHost::codex)),
      "# lumarc:begin mcp name=docs schema=1\n[mcp_servers.docs]\ncommand = \"/usr/bin/docs-server-2\"\n"
      "env_vars = [\"DOCS_TOKEN\"]\n# lumarc:end mcp name=docs\n");
}

// Claude Code reads its user file in CLAUDE_CONFIG_DIR: the program writes there, and what it wrote into the
// home's file before the variable was set is listed with a removal plan that forgets its record by its path.
TEST_F(MCPPlanTest, ClaudeCodesUserFileFollowsClaudeConfigDirAndEarlierEntriesCanBeRemoved) {
  const fs::path homeFile = home / ".claude.json";
  environment.unset("CLAUDE_CONFIG_DIR");
  approveAndApply(service(), service().makeMCPConfigPlan(std::nullopt, docsDraft(MCPHost::claudeCode),
                                                         std::nullopt, false, false));
  ASSERT_TRUE(fs::exists(homeFile)) << "unset, the home's file as before";
  environment.set("CLAUDE_CONFIG_DIR", (home / ".claude").string());

  const LumarcService facade = service();
  const std::vector<MCPConfigurationInspection> inspections = facade.mcpConfigurations(std::nullopt);
  ASSERT_EQ(inspections.size(), 3u);
  EXPECT_EQ(inspections[1].configPath, configFile(MCPHost::claudeCode).string());
  EXPECT_EQ(inspections[2].configPath, homeFile.string());
  const MCPObservedServer stranded = inspections[2].servers.at(0);
  EXPECT_TRUE(stranded.unreadByHost);

  // A new plan writes where Claude Code reads, also beside the earlier entry of that name.
  const StoredDeploymentPlan added =
      facade.makeMCPConfigPlan(std::nullopt, docsDraft(MCPHost::claudeCode), std::nullopt, false, false);
  EXPECT_EQ(added.plan.metadata->at("configPath"), configFile(MCPHost::claudeCode).string());
  approveAndApply(facade, added);

  const StoredDeploymentPlan removal =
      facade.makeMCPConfigPlan(std::nullopt, docsDraft(MCPHost::claudeCode), stranded, true, false);
  EXPECT_EQ(removal.plan.metadata->at("configPath"), homeFile.string());
  approveAndApply(facade, removal);
  EXPECT_EQ(Json::parse(readFile(homeFile)).at("mcpServers"), Json::object());
  EXPECT_EQ(registry().find(homeFile.string()), std::string::npos) << registry();
  EXPECT_NE(registry().find(configFile(MCPHost::claudeCode).string()), std::string::npos) << registry();
  EXPECT_EQ(facade.mcpConfigurations(std::nullopt).size(), 2u) << "nothing of the system's is left there";
}

// Claude Code sends an HTTP server's token only from its headers: the plan names the variable that becomes
// the bearer token, and the file holds its name only.
TEST_F(MCPPlanTest, AClaudeCodeHTTPPlanNamesTheBearerTokenVariable) {
  MCPConfigurationDraft draft = docsDraft(MCPHost::claudeCode, "https://docs.example.test/mcp");
  draft.transport = "streamable-http";
  draft.args.clear();
  const LumarcService facade = service();
  const StoredDeploymentPlan stored =
      facade.makeMCPConfigPlan(std::nullopt, draft, std::nullopt, false, false);
  EXPECT_EQ(
      stored.plan.warnings.at(1),
      "Bearer 令牌取自环境变量 DOCS_TOKEN：Authorization 请求头只写入 ${DOCS_TOKEN} 引用，不读取或复制值。");
  approveAndApply(facade, stored);
  EXPECT_EQ(Json::parse(readFile(configFile(MCPHost::claudeCode))).at("mcpServers").at("docs").at("headers"),
            (Json{{"Authorization", "Bearer ${DOCS_TOKEN}"}}));
}

// An HTTP entry of the earlier form (its token name in "env", which Claude Code never sends) edited, owned or
// not: the plan's sentence about the Authorization header is what the file then holds. A value the user wrote
// for a name the edit leaves out is named in the plan.
TEST_F(MCPPlanTest, AClaudeCodeHTTPEditWritesTheHeaderItsPlanNames) {
  writeFile(configFile(MCPHost::claudeCode),
            R"({"mcpServers": {"docs": {"type": "http", "url": "https://docs.example.test/mcp",
                "env": {"DOCS_TOKEN": "${DOCS_TOKEN}", "TEAM": "blue"}}}})");
  const LumarcService facade = service();
  const MCPObservedServer seen = facade.mcpConfigurations(std::nullopt).at(1).servers.at(0);
  MCPConfigurationDraft draft = docsDraft(MCPHost::claudeCode, "https://docs.example.test/v2");
  draft.transport = "streamable-http";
  draft.args.clear();
  const StoredDeploymentPlan stored = facade.makeMCPConfigPlan(std::nullopt, draft, seen, false, false);
  EXPECT_EQ(
      stored.plan.warnings.at(1),
      "Bearer 令牌取自环境变量 DOCS_TOKEN：Authorization 请求头只写入 ${DOCS_TOKEN} 引用，不读取或复制值。");
  EXPECT_EQ(stored.plan.warnings.back(),
            std::string(kDroppedValueNoteHead) + "env.TEAM" + kDroppedValueNoteTail);
  approveAndApply(facade, stored);
  EXPECT_EQ(Json::parse(readFile(configFile(MCPHost::claudeCode))).at("mcpServers").at("docs"),
            (Json{{"type", "http"},
                  {"url", "https://docs.example.test/v2"},
                  {"headers", {{"Authorization", "Bearer ${DOCS_TOKEN}"}}}}));
}

}  // namespace
}  // namespace lumarc
