#include "LumarcCore/MCP/MCPStoredCredentials.hpp"

#include <algorithm>
#include <optional>

#include "LumarcCore/Credentials/CredentialRedaction.hpp"
#include "LumarcCore/Credentials/CredentialText.hpp"
#include "LumarcCore/Credentials/CredentialValues.hpp"
#include "LumarcCore/MCP/ClaudeJson.hpp"
#include "LumarcCore/MCP/CodexText.hpp"
#include "LumarcCore/MCP/CodexTomlCheck.hpp"
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/Support/Concat.hpp"

namespace lumarc::mcpcredentials {
namespace {

// How many prefixes of a value spread over several lines are tried as TOML before its raw text decides: a
// table that never closes its array must not cost one parse per line of the rest of the file.
constexpr int kMaxParseAttempts = 64;

std::string jsonText(const Json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

bool canCloseValue(std::string_view line) {
  const std::string text = codextext::trimmed(line);
  return text.ends_with("]") || text.ends_with("}") || text.ends_with("\"\"\"") || text.ends_with("'''");
}

// The assignment in `bodyLines[start]` read as Codex reads TOML (1.1: an inline table may span lines), on its
// own, together with the lines after it that a value spread over several lines needs. When no such prefix of
// the body parses within the attempts allowed, `table` is none and `text` holds the lines up to the first
// one that could close the value: what is judged as raw text instead.
struct Assignment {
  std::optional<Json> table;
  std::string text;
};
Assignment assignment(const std::vector<std::string>& bodyLines, std::size_t start) {
  Assignment read;
  std::string text;
  std::string firstClose;
  int attempts = 0;
  for (std::size_t index = start; index < bodyLines.size(); ++index) {
    text += bodyLines[index];
    text += '\n';
    if (index > start && !canCloseValue(bodyLines[index])) continue;
    if (firstClose.empty()) firstClose = text;
    if (++attempts > kMaxParseAttempts) break;
    if (std::optional<Json> table = codexTomlDocument(text)) {
      read.table = std::move(table);
      read.text = std::move(text);
      return read;
    }
  }
  read.text = firstClose.empty() ? text : firstClose;
  return read;
}

// The settings of an environment or header table, each judged as a whole.
void addSettings(const Json& table, std::string_view kind, std::vector<std::string>& entries) {
  for (const auto& item : table.items()) {
    if (credentials::isCredentialSetting(item.key(), jsonText(item.value())))
      entries.push_back(concat(kind, ".", item.key()));
  }
}

// The table a sub-table header opens: the server's "env" or "http_headers", or none ("env_http_headers"
// holds names of variables, never values).
std::string_view subTableKind(std::string_view line) {
  const std::optional<std::vector<std::string>> path = codextext::tableHeaderPath(line);
  if (!path || path->size() != 3) return {};
  if ((*path)[2] == "env") return "env";
  if ((*path)[2] == "http_headers") return "http_headers";
  return {};
}

// A setting of an environment or header table written as a dotted key ("env.API_KEY = …").
void addDottedSetting(const std::vector<std::string>& lines, std::size_t index,
                      std::vector<std::string>& entries) {
  const std::optional<std::vector<std::string>> path =
      codextext::assignedKeyPath(codextext::trimmed(lines[index]));
  if (!path || path->size() < 2 || ((*path)[0] != "env" && (*path)[0] != "http_headers")) return;
  const Assignment read = assignment(lines, index);
  const auto table = read.table ? read.table->find((*path)[0]) : Json::const_iterator();
  if (read.table && table != read.table->end() && table->is_object()) {
    addSettings(*table, (*path)[0], entries);
  } else {
    entries.push_back(concat((*path)[0], ".", (*path)[1]));  // never called safe when it cannot be read
  }
}

bool argumentsKeepCredential(std::string_view command, const std::vector<std::string>& arguments) {
  ArgumentScan scan(command);
  return std::any_of(arguments.begin(), arguments.end(), [&scan](const std::string& argument) {
    return scan.next(argument) != ArgumentKind::plain;
  });
}

void addArguments(std::string_view command, const std::vector<std::string>& arguments,
                  std::vector<std::string>& entries) {
  if (argumentsKeepCredential(command, arguments)) entries.push_back("args");
}

// The value of `command` in the server's own table (the lines before its first sub-table), empty without one.
std::string commandOf(const std::vector<std::string>& lines) {
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (codextext::trimmed(lines[index]).starts_with("[")) break;
    if (!codextext::assignsKey(lines[index], "command")) continue;
    const Assignment read = assignment(lines, index);
    if (!read.table) return {};
    const auto value = read.table->find("command");
    return value != read.table->end() ? jsonText(*value) : std::string();
  }
  return {};
}

// An argument as a shell line gives it: in quotes when it is empty or holds a blank, a quote or a character
// the shell reads itself; an option's name joined to its value stays outside them ("-p:'Two Words'",
// "--body='Two Words'"), and an argument holding single quotes only goes in double quotes ("echo 'kim:X' |
// chpasswd"), as a person writes them.
std::string shellWord(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\r\n'\"$`;&|<>()*?[]{}#~!") == std::string_view::npos)
    return std::string(argument);
  std::string_view option;
  if (argument.starts_with('-')) {
    const std::size_t joint = argument.find_first_of(":=");
    if (joint != std::string_view::npos &&
        std::all_of(argument.begin(), argument.begin() + static_cast<std::ptrdiff_t>(joint), [](char c) {
          return c == '-' || credentials::ascii::isAlnum(c) || c == '_' || c == '.';
        })) {
      option = argument.substr(0, joint + 1);
      argument.remove_prefix(joint + 1);
    }
  }
  if (argument.find('\'') != std::string_view::npos &&
      argument.find_first_of("\"$`\\") == std::string_view::npos)
    return std::string(option) + "\"" + std::string(argument) + "\"";
  std::string quoted = std::string(option) + "'";
  for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// How many arguments before the one judged the line read for it holds, after its command: an argument's
// verdict depends on the words just before it, and a list of thousands of arguments must cost each of them a
// few readings, not one reading of the whole list.
constexpr std::size_t kArgumentsRead = 8;

// Stands for a hidden value in the line read; the rules never leave this byte in a text of their own.
constexpr std::string_view kLineHidden = "\x01";

}  // namespace

ArgumentScan::ArgumentScan(std::string_view command) : command_(command) {}

std::optional<std::size_t> ArgumentScan::hiddenInLine(std::string_view argument) {
  const std::string word = shellWord(argument);
  if (recent_.size() == kArgumentsRead) recent_.pop_front();
  recent_.push_back(word);
  std::string line = command_;
  for (const std::string& before : recent_) line += (line.empty() ? "" : " ") + before;
  const std::optional<std::string> read = credentials::redacted(line, kLineHidden);
  if (read && read->ends_with(word) && read->find(kLineHidden, read->size() - word.size()) == std::string::npos)
    return std::nullopt;
  // What stays in view before the hidden part: the read's last word up to its mark, when the argument
  // starts with it ("-p" of "-pX", "alice:" of "alice:X"), whatever the words before it became.
  if (!read || word != argument) return 0;
  const std::size_t last = read->find_last_of(" \t");
  const std::string_view tail = std::string_view(*read).substr(last == std::string::npos ? 0 : last + 1);
  const std::size_t mark = tail.find(kLineHidden);
  if (mark == std::string_view::npos || !argument.starts_with(tail.substr(0, mark))) return 0;
  return mark;
}

ArgumentKind ArgumentScan::next(std::string_view argument) {
  shownPrefix_ = 0;
  const std::optional<std::size_t> hidden = hiddenInLine(argument);
  if (!hidden) return ArgumentKind::plain;
  // A secret the argument holds by itself is hidden inside it, so that what surrounds it stays in view
  // ("https://kim:<hidden>@db.example.net/app"); one that the words before it make a secret goes from
  // where the line's reading hid it.
  if (looksLikeCredential(argument)) return ArgumentKind::credential;
  shownPrefix_ = *hidden;
  return ArgumentKind::valueOfOption;
}

bool looksLikeCredential(std::string_view text) {
  return MCPConfigurationManager::redactedCommand(text) != text;
}

bool storesCredential(std::string_view commandOrAddress, const std::vector<std::string>& arguments) {
  return looksLikeCredential(commandOrAddress) || argumentsKeepCredential(commandOrAddress, arguments);
}

std::vector<std::string> claudeEntryCredentials(const Json& entry) {
  std::vector<std::string> entries;
  if (!entry.is_object()) return entries;
  const auto text = [](const Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
  };
  for (const char* key : {"command", "url"}) {
    if (const auto value = entry.find(key); value != entry.end() && storesCredential(text(*value), {}))
      entries.emplace_back(key);
  }
  if (const auto args = entry.find("args"); args != entry.end() && args->is_array()) {
    std::vector<std::string> arguments;
    for (const Json& argument : *args) arguments.push_back(text(argument));
    const auto command = entry.find("command");
    addArguments(command != entry.end() ? text(*command) : std::string(), arguments, entries);
  }
  for (const char* kind : {"env", "headers"}) {
    const auto table = entry.find(kind);
    if (table == entry.end() || !table->is_object()) continue;
    for (const auto& item : table->items()) {
      if (credentials::isCredentialSetting(item.key(), text(item.value())))
        entries.push_back(concat(kind, ".", item.key()));
    }
  }
  return entries;
}

bool claudeEntryStoresCredential(const Json& entry) {
  return !claudeEntryCredentials(entry).empty();
}

std::vector<std::string> codexTableCredentials(const std::vector<std::string>& lines) {
  std::vector<std::string> entries;
  const std::string command = commandOf(lines);
  std::string_view subTable;  // empty in the server's own table
  bool skipped = false;       // in a sub-table that holds no values
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string& line = lines[index];
    if (codextext::trimmed(line).starts_with("[")) {
      subTable = subTableKind(codextext::trimmed(line));
      skipped = subTable.empty();
      continue;
    }
    if (skipped) continue;
    if (!subTable.empty()) {
      const Assignment read = assignment(lines, index);
      if (read.table) {
        addSettings(*read.table, subTable, entries);
      } else if (const std::size_t equals = line.find('='); equals != std::string::npos) {
        // A value of an environment or header table that cannot be read is never called safe.
        entries.push_back(
            concat(subTable, ".", codextext::trimmed(std::string_view(line).substr(0, equals))));
      }
      continue;
    }
    for (const char* key : {"command", "url", "args", "env", "http_headers"}) {
      if (!codextext::assignsKey(line, key)) continue;
      const Assignment read = assignment(lines, index);
      const auto found = read.table ? read.table->find(key) : Json::const_iterator();
      if (!read.table || found == read.table->end()) {
        // Not TOML on its own: the lines as they stand, as a review of a file that does not parse shows them;
        // an environment or header table that cannot be read is never called safe.
        const bool table = std::string_view(key) == "env" || std::string_view(key) == "http_headers";
        if (table || looksLikeCredential(read.text)) entries.emplace_back(key);
      } else if (found->is_object()) {
        addSettings(*found, key, entries);
      } else if (found->is_array()) {
        std::vector<std::string> arguments;
        for (const Json& item : *found) arguments.push_back(jsonText(item));
        addArguments(command, arguments, entries);
      } else if (storesCredential(jsonText(*found), {})) {
        entries.emplace_back(key);
      }
    }
    addDottedSetting(lines, index, entries);
  }
  return entries;
}

bool codexTableStoresCredential(const std::vector<std::string>& lines) {
  return !codexTableCredentials(lines).empty();
}

std::vector<std::string> codexEntryLines(const std::vector<std::string>& lines, std::size_t header,
                                         std::string_view name) {
  std::vector<std::string> entry;
  bool inside = true;
  for (std::size_t index = header + 1; index < lines.size(); ++index) {
    const std::string line = codextext::trimmed(lines[index]);
    if (line.starts_with("[")) {
      const std::optional<std::vector<std::string>> path = codextext::tableHeaderPath(line);
      inside = path && path->size() > 2 && (*path)[0] == "mcp_servers" && (*path)[1] == name;
    }
    if (inside) entry.push_back(line);
  }
  return entry;
}

bool entryStoresCredential(MCPHost host, std::string_view text, std::string_view name) {
  if (host == MCPHost::codex) {
    try {
      const MCPConfigurationTarget target{host, MCPConfigurationScope::user, "/", "config.toml"};
      for (const MCPObservedServer& server : MCPConfigurationManager::parseCodex(text, target)) {
        if (server.name == name) return server.plainTextCredential;
      }
      return false;
    } catch (const MCPConfigurationError&) {
      return looksLikeCredential(text);
    }
  }
  try {
    const Json document = claudejson::parseExact(text);
    const auto servers = document.is_object() ? document.find("mcpServers") : document.end();
    if (servers == document.end() || !servers->is_object()) return false;
    const auto entry = servers->find(std::string(name));
    return entry != servers->end() && claudeEntryStoresCredential(*entry);
  } catch (const JsonDecodeError&) {
    return looksLikeCredential(text);
  }
}

std::vector<std::string> entryCredentialPlaces(MCPHost host, std::string_view text, std::string_view name) {
  if (host == MCPHost::codex) {
    try {
      const MCPConfigurationTarget target{host, MCPConfigurationScope::user, "/", "config.toml"};
      for (const MCPObservedServer& server : MCPConfigurationManager::parseCodex(text, target)) {
        if (server.name == name) return server.plainTextEntries;
      }
    } catch (const MCPConfigurationError&) {  // NOLINT(bugprone-empty-catch)
      // Not read closely enough to name a place.
    }
    return {};
  }
  try {
    const Json document = claudejson::parseExact(text);
    const auto servers = document.is_object() ? document.find("mcpServers") : document.end();
    if (servers == document.end() || !servers->is_object()) return {};
    const auto entry = servers->find(std::string(name));
    return entry != servers->end() ? claudeEntryCredentials(*entry) : std::vector<std::string>{};
  } catch (const JsonDecodeError&) {
    return {};
  }
}

}  // namespace lumarc::mcpcredentials
