// The real Claude Code judges what the program writes into its JSON files: the user file in the home, the
// user file in CLAUDE_CONFIG_DIR and a project's .mcp.json, each starting from every golden input. The
// program's drafts (a program with awkward arguments and two environment names, an HTTP server with a token
// variable, edits with and without replacing the arguments, removals) are applied as an approved plan
// writes them; `claude mcp get` must show each drafted server, the drafted program must be started with
// exactly the drafted arguments and the named variables' values, and `claude mcp list` must show every other
// server as before. An HTTP draft's token reaches a local endpoint as "Authorization: Bearer <value>".

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/MCP/MCPEditTexts.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCoreTests/MCP/MCPTestSupport.hpp"
#include "LumarcCoreTests/RealHosts/GoldenMCPCases.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/LoopbackHttpRecorder.hpp"
#include "LumarcCoreTests/TestSupport/RealHosts.hpp"

namespace lumarc::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Where the program writes: the three Claude Code files.
enum class Place { home, configDir, project };

struct ClaudeCase {
  std::string golden;
  Place place = Place::home;
};

std::string caseName(const ::testing::TestParamInfo<ClaudeCase>& info) {
  const char* place = info.param.place == Place::home        ? "home"
                      : info.param.place == Place::configDir ? "configDir"
                                                             : "project";
  return std::string(place) + "_" + goldenMCPTestName({info.param.golden, info.index});
}

std::vector<ClaudeCase> claudeCases() {
  std::vector<ClaudeCase> cases;
  for (const Place place : {Place::home, Place::configDir, Place::project}) {
    for (const std::string& golden : goldenMCPCases("claude")) cases.push_back({golden, place});
  }
  return cases;
}

// The server lines of `claude mcp list` ("<name>: <command or address> - <status>") by name, without the
// status, which depends on the health check.
std::map<std::string, std::string> listedServers(const std::string& output) {
  std::map<std::string, std::string> servers;
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = std::min(output.find('\n', start), output.size());
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    const std::size_t colon = line.find(": ");
    const std::size_t status = line.rfind(" - ");
    if (line.empty() || line.front() == ' ' || colon == std::string::npos || status == std::string::npos ||
        status < colon) {
      continue;
    }
    servers[line.substr(0, colon)] = line.substr(colon + 2, status - colon - 2);
  }
  return servers;
}

class RealHostsClaudeMCP : public ::testing::TestWithParam<ClaudeCase> {
 protected:
  void SetUp() override {
    fs::create_directories(home);
    fs::create_directories(emptyPath);
    fs::create_directories(project);
    fs::create_directories(claudeRoot());
    // Claude Code starts a project's servers only once approved; the user's settings approve them all.
    writeFile(claudeRoot() / "settings.json", "{\"enableAllProjectMcpServers\": true}\n");
    writeRecordingProgram(probe, record, {"PROBE_A", "PROBE_B"});
    writeFile(file(), goldenMCPInput("claude", GetParam().golden, "in.json"));
    if (readFile(file()).empty()) fs::remove(file());
  }

  Place place() const { return GetParam().place; }
  fs::path claudeRoot() const {
    return place() == Place::configDir ? temp / "claude-config" : home / ".claude";
  }
  fs::path file() const {
    return place() == Place::project     ? project / ".mcp.json"
           : place() == Place::configDir ? claudeRoot() / ".claude.json"
                                         : home / ".claude.json";
  }
  MCPConfigurationScope scope() const {
    return place() == Place::project ? MCPConfigurationScope::project : MCPConfigurationScope::user;
  }
  MCPConfigurationManager manager() const {
    std::map<std::string, std::string> environment;
    if (place() == Place::configDir) environment["CLAUDE_CONFIG_DIR"] = claudeRoot().string();
    return MCPConfigurationManager(project, temp / "data", environment, home);
  }
  MCPConfigurationTarget target() const {
    for (const MCPConfigurationTarget& candidate : manager().targets()) {
      if (candidate.host == MCPHost::claudeCode && candidate.scope == scope()) return candidate;
    }
    throw std::runtime_error("no target");
  }

  ProcessResult claude(const Strings& arguments) const {
    RealHostRun run;
    run.host = RealHost::claude;
    run.arguments = arguments;
    run.home = home;
    if (place() == Place::configDir) run.claudeConfigDir = claudeRoot();
    run.workingDirectory = project;
    // No program of the user's files is found (their health checks fail at once); the probe's variables set.
    run.extraEnvironment = {{"PATH", emptyPath.string()}, {"PROBE_A", "value a"}, {"PROBE_B", "välue \"b\""}};
    return runRealHost(run);
  }
  std::optional<std::map<std::string, std::string>> listed() const {
    const ProcessResult run = claude({"mcp", "list"});
    if (!run.succeeded()) return std::nullopt;
    return listedServers(run.standardOutput);
  }

  // Writes what the edit makes, as an applied plan does; false when the program refuses it.
  template <class Edit>
  bool apply(Edit&& edit) {
    try {
      writeFile(file(), edit().content);
      return true;
    } catch (const MCPConfigurationError& refusal) {
      refusal_ = refusal.what();
    } catch (const JsonDecodeError& refusal) {
      refusal_ = refusal.what();
    }
    return false;
  }
  bool change(const std::string& name, const std::optional<MCPConfigurationDraft>& draft,
              bool replaceArguments) {
    return apply([&] {
      const MCPConfigurationInspection seen = manager().inspect(target());
      const auto server =
          std::find_if(seen.servers.begin(), seen.servers.end(),
                       [&](const MCPObservedServer& candidate) { return candidate.name == name; });
      if (server == seen.servers.end()) throw std::runtime_error(name + " is not listed by the program");
      return manager().makeExistingEdit(target(), *server, draft, replaceArguments);
    });
  }

  // `claude mcp get` of the probe: shown as a program, started with exactly `arguments` and the variables.
  void expectProbeStartedWith(const Strings& arguments) {
    fs::remove(record);
    const ProcessResult run = claude({"mcp", "get", "probe"});
    ASSERT_TRUE(run.succeeded()) << run.standardOutput << run.standardError;
    EXPECT_NE(run.standardOutput.find("Type: stdio"), std::string::npos) << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("Command: " + probe.string() + "\n"), std::string::npos)
        << run.standardOutput;
    Strings started = arguments;
    started.insert(started.end(), {"PROBE_A=value a", "PROBE_B=välue \"b\""});
    EXPECT_EQ(recordedStart(record), started) << readFile(file());
  }

  TemporaryDirectory temp;
  fs::path home = temp / "home";
  fs::path project = temp / "project";
  fs::path emptyPath = temp / "no-programs";
  fs::path probe = temp / "tools dir" / "probe \"server\"";
  fs::path record = temp / "probe-record";
  std::string refusal_;
};

TEST_P(RealHostsClaudeMCP, EveryDraftReadsBackExactlyAndEveryOtherServerAsBefore) {
  LUMARC_REQUIRE_REAL_HOSTS();
  const auto before = listed();
  if (!before) GTEST_SKIP() << "Claude Code itself refuses this case's input";
  ASSERT_FALSE(before->contains("probe") || before->contains("probe-http"));
  const Strings arguments = {"two words", "a \"quote\"", "back\\slash", "tab\there", "ünïcödé 中文"};
  const MCPConfigurationDraft program = mcpDraft("probe", MCPHost::claudeCode, scope(), "stdio",
                                                 probe.string(), arguments, {"PROBE_A", "PROBE_B"});
  if (!apply([&] { return manager().makeEdit(target(), program); })) {
    GTEST_SKIP() << "the program refuses to change this case's file: " << refusal_;
  }
  expectProbeStartedWith(arguments);

  const MCPConfigurationDraft http = mcpDraft("probe-http", MCPHost::claudeCode, scope(), "streamable-http",
                                              "https://probe.example.test/mcp", {}, {"PROBE_TOKEN"});
  ASSERT_TRUE(apply([&] { return manager().makeEdit(target(), http); })) << refusal_;
  const ProcessResult shown = claude({"mcp", "get", "probe-http"});
  EXPECT_NE(shown.standardOutput.find("URL: https://probe.example.test/mcp\n"), std::string::npos)
      << shown.standardOutput;
  EXPECT_NE(shown.standardOutput.find("Authorization: Bearer ${PROBE_TOKEN}"), std::string::npos)
      << shown.standardOutput;

  std::map<std::string, std::string> expected = *before;
  const auto withProbes = listed();
  ASSERT_TRUE(withProbes.has_value());
  expected["probe"] = withProbes->at("probe");
  expected["probe-http"] = "https://probe.example.test/mcp (HTTP)";
  EXPECT_EQ(*withProbes, expected);

  MCPConfigurationDraft edited = program;
  edited.args = {"--edited", "y z\\"};
  ASSERT_TRUE(change("probe", edited, /*replaceArguments=*/true)) << refusal_;
  expectProbeStartedWith(edited.args);
  MCPConfigurationDraft commandOnly = edited;
  commandOnly.args = {"never written"};
  ASSERT_TRUE(change("probe", commandOnly, /*replaceArguments=*/false)) << refusal_;
  expectProbeStartedWith(edited.args);
  MCPConfigurationDraft address = http;
  address.commandOrURL = "https://probe.example.test/edited";
  ASSERT_TRUE(change("probe-http", address, /*replaceArguments=*/true)) << refusal_;

  ASSERT_TRUE(change("probe", std::nullopt, false)) << refusal_;
  ASSERT_TRUE(change("probe-http", std::nullopt, false)) << refusal_;
  EXPECT_EQ(listed(), before);
}

INSTANTIATE_TEST_SUITE_P(Golden, RealHostsClaudeMCP, ::testing::ValuesIn(claudeCases()), caseName);

// The token variable of an HTTP server planned and applied through the facade reaches the server: Claude
// Code's health check sends "Authorization: Bearer <value>" to an endpoint on the loopback address. The file
// holds the variable's name only.
class RealHostsClaudeToken : public ServiceWorld {
 protected:
  void approveAndApply(const LumarcService& facade, const StoredDeploymentPlan& stored) {
    facade.approve(stored.id(), stored.plan.digest);
    facade.apply(stored.id(), stored.plan.digest);
  }

  // Has Claude Code show the server "docs" with DOCS_TOKEN set in the environment it starts from (or, with
  // `inEnvironment` false, only in the "env" of its settings.json); every request the endpoint receives must
  // carry the token as a bearer token.
  void expectTokenReaches(LoopbackHttpRecorder& endpoint, bool inEnvironment = true) {
    ASSERT_EQ(readFile(written).find("token-value-42"), std::string::npos);
    RealHostRun run;
    run.host = RealHost::claude;
    run.arguments = {"mcp", "get", "docs"};
    run.home = home;
    run.claudeConfigDir = home / ".claude";
    if (inEnvironment) run.extraEnvironment = {{"DOCS_TOKEN", "token-value-42"}};
    run.isolateNetwork = false;  // the endpoint is on the loopback address; the hosts' own switches stay on
    run.timeLimit = std::chrono::seconds(30);
    const ProcessResult shown = runRealHost(run);
    ASSERT_TRUE(endpoint.waitForRequest(std::chrono::seconds(5)))
        << shown.standardOutput << shown.standardError << readFile(written);
    for (const std::string& request : endpoint.requests()) {
      EXPECT_NE(request.find("\r\nAuthorization: Bearer token-value-42"), std::string::npos) << request;
    }
  }

  const fs::path written = home / ".claude" / ".claude.json";  // CLAUDE_CONFIG_DIR is set
};

TEST_F(RealHostsClaudeToken, AnHTTPDraftsTokenReachesTheEndpointAsABearerToken) {
  LUMARC_REQUIRE_REAL_HOSTS();
  LoopbackHttpRecorder endpoint;
  MCPConfigurationDraft draft = mcpDraft("docs", MCPHost::claudeCode, MCPConfigurationScope::user,
                                         "streamable-http", endpoint.url("/mcp"), {}, {"DOCS_TOKEN"});
  const LumarcService facade = service();
  approveAndApply(facade, facade.makeMCPConfigPlan(std::nullopt, draft, std::nullopt, false, false));
  expectTokenReaches(endpoint);
}

// Claude Code also takes the variable from the "env" of its settings.json: set there alone, the token still
// reaches the server, and the plan's line says both places.
TEST_F(RealHostsClaudeToken, ATokenSetOnlyInTheSettingsEnvReachesTheEndpointAndThePlanSaysSo) {
  LUMARC_REQUIRE_REAL_HOSTS();
  LoopbackHttpRecorder endpoint;
  const MCPConfigurationDraft draft = mcpDraft("docs", MCPHost::claudeCode, MCPConfigurationScope::user,
                                               "streamable-http", endpoint.url("/mcp"), {}, {"DOCS_TOKEN"});
  const LumarcService facade = service();
  const StoredDeploymentPlan stored = facade.makeMCPConfigPlan(std::nullopt, draft, std::nullopt, false, false);
  const std::string note = std::string(kTokenVariableNoteHead) + "DOCS_TOKEN" + kClaudeTokenVariableNoteTail;
  ASSERT_NE(std::find(stored.plan.warnings.begin(), stored.plan.warnings.end(), note), stored.plan.warnings.end());
  EXPECT_NE(note.find("settings.json"), std::string::npos) << note;
  EXPECT_NE(note.find("启动 Claude Code 的环境"), std::string::npos) << note;
  approveAndApply(facade, stored);
  writeFile(home / ".claude" / "settings.json", "{\"env\": {\"DOCS_TOKEN\": \"token-value-42\"}}\n");
  expectTokenReaches(endpoint, false);
}

// An entry of the earlier form, its token name in "env" (which Claude Code never sends for an HTTP server),
// whose address alone is edited as the window's edit sheet does: the plan says the token goes into the
// Authorization header, and Claude Code then sends it.
TEST_F(RealHostsClaudeToken, AnEarlierFormEntryWhoseAddressIsEditedSendsItsTokenAsTheHeader) {
  LUMARC_REQUIRE_REAL_HOSTS();
  LoopbackHttpRecorder endpoint;
  fs::create_directories(written.parent_path());
  writeFile(written, R"({"mcpServers": {"docs": {"type": "http", "url": "http://127.0.0.1:9/old",
      "env": {"DOCS_TOKEN": "${DOCS_TOKEN}"}}}})");
  const LumarcService facade = service();
  const MCPObservedServer seen = facade.mcpConfigurations(std::nullopt).at(1).servers.at(0);
  ASSERT_EQ(seen.envKeys, Strings{"DOCS_TOKEN"});
  const MCPConfigurationDraft draft = mcpDraft("docs", MCPHost::claudeCode, MCPConfigurationScope::user,
                                               "streamable-http", endpoint.url("/mcp"));
  const StoredDeploymentPlan stored = facade.makeMCPConfigPlan(std::nullopt, draft, seen, false, false);
  EXPECT_EQ(
      stored.plan.warnings.at(1),
      "Bearer 令牌取自环境变量 DOCS_TOKEN：Authorization 请求头只写入 ${DOCS_TOKEN} 引用，不读取或复制值。");
  approveAndApply(facade, stored);
  expectTokenReaches(endpoint);
}

}  // namespace
}  // namespace lumarc::testing
