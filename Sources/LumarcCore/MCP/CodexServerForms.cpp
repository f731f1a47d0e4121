#include "LumarcCore/MCP/CodexServerForms.hpp"

#include <algorithm>
#include <map>

#include "LumarcCore/MCP/CodexText.hpp"
#include "LumarcCore/MCP/CodexTomlCheck.hpp"
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/MCP/MCPStoredCredentials.hpp"
#include "LumarcCore/Support/Concat.hpp"

namespace lumarc::codexforms {

// Servers Codex does not load as connections of the user's, whatever the file says about them.
bool isHostOwnName(std::string_view name) {
  return name == "computer-use" || name == "node_repl";
}

namespace {

std::string stringOf(const Json& entry, const char* key) {
  const auto found = entry.find(key);
  return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The environment names of a parsed entry: its `env` keys, `env_vars` and `bearer_token_env_var`.
std::vector<std::string> envKeysOf(const Json& entry) {
  std::vector<std::string> envKeys;
  if (const auto env = entry.find("env"); env != entry.end() && env->is_object()) {
    for (const auto& item : env->items()) envKeys.push_back(item.key());
  }
  if (const auto names = entry.find("env_vars"); names != entry.end() && names->is_array()) {
    for (const Json& item : *names) {
      if (item.is_string()) envKeys.push_back(item.get<std::string>());
    }
  }
  if (const std::string bearer = stringOf(entry, "bearer_token_env_var"); !bearer.empty()) envKeys.push_back(bearer);
  return envKeys;
}

// The entries of a parsed server that keep a credential as plain text, by the entry rules. Codex's headers
// are `http_headers`; the entry rules name them by that key.
std::vector<std::string> plainTextEntriesOf(const Json& entry) {
  Json judged = entry;
  judged.erase("headers");
  if (judged.contains("http_headers")) {
    judged["headers"] = judged["http_headers"];
    judged.erase("http_headers");
  }
  std::vector<std::string> entries;
  for (std::string found : mcpcredentials::claudeEntryCredentials(judged)) {
    if (found.starts_with("headers.")) found = "http_" + found;
    entries.push_back(std::move(found));
  }
  return entries;
}

// Appends what `into` does not hold yet, keeping the order of both.
void addMissing(std::vector<std::string>& into, const std::vector<std::string>& more) {
  for (const std::string& item : more) {
    if (std::find(into.begin(), into.end(), item) == into.end()) into.push_back(item);
  }
}

}  // namespace

// The servers Codex reads that the line reader does not list (an inline table, dotted keys, a header spelled
// another way), taken from the text as Codex parses it and listed read-only: the line-level editor cannot
// change them in place. A server the line reader did list is completed from the same reading, since a value
// spread over lines (an inline `env` over several lines with a trailing comma) is one the lines alone miss:
// its names, its argument count and the credentials it keeps in clear.
void addReadOnlyServers(std::string_view text, const MCPConfigurationTarget& target,
                        std::vector<MCPObservedServer>& servers) {
  const std::optional<std::map<std::string, Json>> parsed = codexTomlServers(text);
  if (!parsed) return;
  for (const auto& [name, entry] : *parsed) {
    if (isHostOwnName(name) || !entry.is_object()) continue;
    const auto args = entry.find("args");
    const int argumentCount = args != entry.end() && args->is_array() ? static_cast<int>(args->size()) : 0;
    const auto listed = std::find_if(servers.begin(), servers.end(),
                                     [&](const MCPObservedServer& server) { return server.name == name; });
    if (listed != servers.end()) {
      addMissing(listed->envKeys, envKeysOf(entry));
      std::sort(listed->envKeys.begin(), listed->envKeys.end());
      listed->argumentCount = std::max(listed->argumentCount, argumentCount);
      addMissing(listed->plainTextEntries, plainTextEntriesOf(entry));
      listed->plainTextCredential = !listed->plainTextEntries.empty();
      continue;
    }
    const std::string value = stringOf(entry, "command").empty() ? stringOf(entry, "url") : stringOf(entry, "command");
    if (value.empty()) continue;

    std::vector<std::string> envKeys = envKeysOf(entry);
    std::sort(envKeys.begin(), envKeys.end());
    envKeys.erase(std::unique(envKeys.begin(), envKeys.end()), envKeys.end());
    MCPObservedServer& server = servers.emplace_back(
        target.host, target.scope, name, entry.contains("url") ? "streamable-http" : "stdio",
        MCPConfigurationManager::redactedCommand(value), argumentCount, std::move(envKeys), target.configPath(),
        false);
    server.readOnly = true;
    server.plainTextEntries = plainTextEntriesOf(entry);
    server.plainTextCredential = !server.plainTextEntries.empty();
  }
}

// Whether a file no TOML reader accepts still names the server, as far as its lines show: a table header of
// it however spelled (a sub-table's too), or a key `mcp_servers.<name>…` written as a dotted key or holding
// an inline table, under whatever table header it stands. Lines inside values that span lines are text. A
// `mcp_servers` written as one value hides its names from the lines: refused.
bool namedInLines(const std::vector<std::string>& lines, const codextext::MultiLineValues& values,
                  std::string_view name, std::string_view configPath) {
  std::vector<std::string> table;  // the keys of the table the lines stand in
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (values.inside(index)) continue;
    const std::string line = codextext::trimmed(lines[index]);
    std::vector<std::string> path;
    if (auto header = codextext::tableHeaderPath(line)) {
      table = *header;
      path = std::move(*header);
    } else if (auto key = codextext::assignedKeyPath(line)) {
      path = table;
      path.insert(path.end(), key->begin(), key->end());
      if (path.size() == 1 && path[0] == "mcp_servers") {
        throw MCPConfigurationError::configCorrupt(
            concat(configPath, "：Codex 配置无法按 TOML 读取，且 mcp_servers 写成一个值，无法确定其中已有哪些 MCP Server；请先在原配置中修正。"));
      }
    }
    if (path.size() >= 2 && path[0] == "mcp_servers" && path[1] == name) return true;
  }
  return false;
}

}  // namespace lumarc::codexforms
