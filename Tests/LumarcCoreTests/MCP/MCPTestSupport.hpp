#pragma once

// A user's home, Codex folder, project and data root in one temporary folder, with the manager over them, for
// the MCP configuration tests. Nothing here reads the process environment: the manager is given its home and
// CODEX_HOME explicitly.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/MCP/ClaudeJson.hpp"
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/SettableClock.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc::testing {

inline MCPConfigurationDraft mcpDraft(std::string name, MCPHost host, MCPConfigurationScope scope,
                                      std::string transport, std::string commandOrURL,
                                      std::vector<std::string> args = {},
                                      std::vector<std::string> envKeys = {}) {
  return {std::move(name),   host, scope, std::move(transport), std::move(commandOrURL), std::move(args),
          std::move(envKeys)};
}

// "CODE|message" for a coded error, "JSON|reason" for a JSON document that could not be read, "ok" otherwise.
template <class Body>
std::string mcpOutcome(Body&& body) {
  try {
    body();
  } catch (const LumarcCodedError& error) {
    return error.code() + "|" + error.message();
  } catch (const JsonDecodeError& error) {
    return "JSON|" + error.reason();
  }
  return "ok";
}

class MCPFixture : public DataRootWithClock {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(codexHome);
    std::filesystem::create_directories(project);
  }

  MCPConfigurationManager manager(bool withProject = false) {
    return MCPConfigurationManager(withProject ? std::optional(project) : std::nullopt, dataRoot,
                                   {{"CODEX_HOME", codexHome.string()}}, home, FileManager(), clock());
  }

  MCPConfigurationTarget codexTarget() { return manager().targets()[0]; }
  MCPConfigurationTarget claudeUserTarget() { return manager().targets()[1]; }
  MCPConfigurationTarget claudeProjectTarget() { return manager(true).targets()[2]; }

  // Records the entry of that name now in the Claude Code file as the system's own, as an applied plan would.
  void recordAsWritten(const MCPConfigurationTarget& target, const std::string& name) {
    const std::string bytes = readFile(target.configPath());
    const Json entry = claudejson::parseExact(bytes).at("mcpServers").at(name);
    const DataRootLock lock(dataRoot);
    manager().registry().record(target.configPath(), name, Sha256::hex(bytes),
                                claudejson::entryFingerprint(entry), lock);
  }

  // The outcome of editing (with a draft) or removing (without) server "a" of a Codex file holding `body`, as
  // the inspection lists it: "ok" with the result, or the refusal.
  std::string changeCodex(const std::string& body, const std::optional<MCPConfigurationDraft>& draft,
                          bool replaceArguments, MCPConfigEditResult* result) {
    const MCPConfigurationTarget target = codexTarget();
    writeFile(target.configPath(), body);
    const std::vector<MCPObservedServer> servers = manager().inspect(target).servers;
    const auto seen = std::find_if(servers.begin(), servers.end(),
                                   [](const MCPObservedServer& server) { return server.name == "a"; });
    if (seen == servers.end()) return "server a is not listed";
    return mcpOutcome([&] { *result = manager().makeExistingEdit(target, *seen, draft, replaceArguments); });
  }

  const MCPObservedServer& observed(const std::vector<MCPObservedServer>& servers, const std::string& name) {
    for (const MCPObservedServer& server : servers) {
      if (server.name == name) return server;
    }
    throw std::runtime_error("no observed server " + name);
  }

  std::filesystem::path home = temp / "home";
  std::filesystem::path codexHome = temp / "codex-home";
  std::filesystem::path project = temp / "project";
};

}  // namespace lumarc::testing
