#pragma once

// A machine for plugin lifecycle tests: a home folder with the hosts' plugin files, a data root whose clock
// the test controls, stand-in `claude` and `codex` programs in the build tree, and a manager over all of it.
//
// The home holds, for Claude Code:
//   org/tool@m   cache m/tool/1 (manifest name "org/tool"), hooks folder, installed for the user, enabled
//   (its
//                own flag in the install index)
//   cached@m     cache m/cached/1, manifest with hooks and mcpServers, not installed
//   dual@m       cache m/dual/1 and m/dual/2, installed for the user and for a project
// and for Codex:
//   p@m          cache m/p/1, installed (`[plugins."p@m"]`)

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "LumarcCore/Plugins/PluginLifecycleManager.hpp"
#include "LumarcCoreTests/Plugins/PluginTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/SettableClock.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc::testing {

class PluginLifecycleTest : public ::testing::Test {
 protected:
  PluginLifecycleTest() {
    toolFolder = home.claudePlugin("m", "tool", "1", R"({"name": "org/tool", "version": "1"})");
    std::filesystem::create_directories(toolFolder / "hooks");
    home.claudePlugin("m", "cached", "1", R"({"name": "cached", "hooks": {}, "mcpServers": {}})");
    const auto dualUser = home.claudePlugin("m", "dual", "1", R"({"name": "dual"})");
    const auto dualProject = home.claudePlugin("m", "dual", "2", R"({"name": "dual", "version": "2"})");
    indexExtra = {{"dual@m", Json::array({PluginHome::installRecord(dualUser, "user", true),
                                          PluginHome::installRecord(dualProject, "project", true)})}};
    writeIndex(true);
    home.codexPlugin("m", "p", "1", R"({"name": "p"})");
    home.codexConfig("[plugins.\"p@m\"]\n");
    claude = writeProgram(programs / "claude", "exit 0");
    codex = writeProgram(programs / "codex", "exit 0");
  }

  // The install index with org/tool@m enabled or disabled (and the other records).
  void writeIndex(bool toolEnabled) {
    Json plugins = indexExtra;
    plugins["org/tool@m"] = Json::array({PluginHome::installRecord(toolFolder, "user", toolEnabled)});
    home.installIndex(plugins);
  }

  // A manager whose environment finds the stand-ins through LUMARC_CLAUDE_BIN / LUMARC_CODEX_BIN, with
  // `extraEnvironment` laid over it; ids count up.
  PluginLifecycleManager manager(PluginCommandRunner runner = {}, std::map<MCPHost, Path> overrides = {},
                                 const std::map<std::string, std::string>& extraEnvironment = {}) {
    std::map<std::string, std::string> environment = {{"LUMARC_CLAUDE_BIN", claude.string()},
                                                      {"LUMARC_CODEX_BIN", codex.string()},
                                                      {"PATH", "/usr/bin:/bin"}};
    for (const auto& [name, value] : extraEnvironment) environment[name] = value;
    return PluginLifecycleManager(
        DeploymentPlanStore(dataRoot / "plans", FileManager(), clock()), dataRoot / "staging",
        dataRoot / "operations", home.path(), std::move(overrides), environment, FileManager(), clock(),
        [this] { return nextID(); }, std::move(runner), std::vector<Path>{});
  }

  Uuid nextID() {
    std::array<std::uint8_t, 16> bytes{};
    bytes[15] = static_cast<std::uint8_t>(++issuedIDs);
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    return Uuid(bytes);
  }

  Clock clock() {
    return [this] { return at(now); };
  }

  static PluginLifecycleRequest request(MCPHost host, std::string pluginID, PluginLifecycleAction action) {
    PluginLifecycleRequest request;
    request.host = host;
    request.pluginID = std::move(pluginID);
    request.action = action;
    return request;
  }

  TemporaryDirectory temp;
  ScratchDirectory programs;
  PluginHome home{temp / "home"};
  std::filesystem::path dataRoot = temp / "data";
  std::filesystem::path toolFolder;
  Json indexExtra = Json::object();
  std::filesystem::path claude;
  std::filesystem::path codex;
  std::int64_t now = 1'772'357'400;  // 2026-03-01T09:30:00Z
  int issuedIDs = 0;
};

}  // namespace lumarc::testing
