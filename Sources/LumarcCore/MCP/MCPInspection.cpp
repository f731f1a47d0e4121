/*
 * Turns host configuration files into server lists and texts for the user. Both public entry
 * points go through read, which also returns the bytes the servers were parsed from, so that an
 * edit can compare and rewrite one and the same snapshot. A file that cannot be read or parsed
 * yields an issue instead of an exception, so it does not keep the remaining targets from being
 * listed.
 */
#include "LumarcCore/MCP/CodexText.hpp"
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/Support/Concat.hpp"

// Reading every MCP configuration file into what the user sees: its servers and the issues about it.

namespace lumarc {

std::vector<MCPConfigurationInspection> MCPConfigurationManager::inspectAll() const {
  std::vector<MCPConfigurationInspection> inspections;
  for (const MCPConfigurationTarget& target : targets()) inspections.push_back(inspect(target));
  return inspections;
}

MCPConfigurationInspection MCPConfigurationManager::inspect(const MCPConfigurationTarget& target) const {
  return read(target).inspection;
}

MCPConfigurationManager::InspectionRead MCPConfigurationManager::read(
    const MCPConfigurationTarget& target) const {
  InspectionRead result;
  MCPConfigurationInspection& inspection = result.inspection;
  inspection.host = target.host;
  inspection.scope = target.scope;
  inspection.configPath = target.configPath();
  const Path path(inspection.configPath);
  // A link to nothing counts as no file.
  if (fileManager_.statInfo(path).type == FileType::missing) return result;
  inspection.exists = true;

  try {
    std::string bytes = readHostFile(path);
    inspection.servers = target.host == MCPHost::claudeCode
                             ? parseClaudeJSON(bytes, target)
                             : parseCodex(codextext::decodeLossy(bytes), target);
    // Moved only after parsing, which still needs the bytes. They stay undecoded, so
    // makeExistingEdit can refuse a Codex file that is not valid UTF-8 even though it was listed
    // here.
    result.bytes = std::move(bytes);
  } catch (const SimulatedCrash&) {
    // Must stay ahead of the std::exception handler, which could otherwise turn it into an issue
    // text.
    throw;
  } catch (const std::exception& error) {
    // The file stays marked as existing but has neither servers nor bytes, so makeExistingEdit
    // answers with configConflict.
    inspection.servers.clear();
    inspection.issues = {error.what()};
    return result;
  }

  if (isUnreadByHost(target)) {
    // Only what the system wrote is its business here; it stays listed until it is removed.
    std::erase_if(inspection.servers, [](const MCPObservedServer& server) { return !server.managed; });
    for (MCPObservedServer& server : inspection.servers) {
      // Part of the server's equality: makeExistingEdit reads again through this path and finds
      // the entry only if the flag is set the same way.
      server.unreadByHost = true;
      inspection.issues.push_back(concat(server.name, "：本应用早先写入此文件，但 Claude Code 现在读取 ",
                                         claudeUserFile().string(),
                                         "，不再读取这里；可生成删除计划移除。"));
    }
    return result;
  }
  if (target.scope == MCPConfigurationScope::user) {
    for (const MCPObservedServer& server : inspection.servers) {
      if (!server.managed)
        inspection.issues.push_back(server.name + "：现有用户级配置；编辑或删除须预览并批准。");
    }
  }
  return result;
}

}  // namespace lumarc
