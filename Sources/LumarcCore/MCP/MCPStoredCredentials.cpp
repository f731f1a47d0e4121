#include "LumarcCore/MCP/MCPStoredCredentials.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <optional>
#include <sstream>

#include "LumarcCore/MCP/ClaudeJson.hpp"
#include "LumarcCore/MCP/CodexText.hpp"
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/Support/CredentialRedaction.hpp"

namespace lumarc::mcpcredentials {
namespace {

// How many prefixes of a value spread over several lines are tried as TOML before its raw text decides: a
// table that never closes its array must not cost one parse per line of the rest of the file.
constexpr int kMaxParseAttempts = 64;

bool isVariableName(std::string_view name) {
  if (name.empty()) return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  return letter(name.front()) &&
         std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

// "${NAME}" and nothing else.
bool isReference(std::string_view text) {
  return text.size() > 3 && text.starts_with("${") && text.ends_with("}") &&
         isVariableName(text.substr(2, text.size() - 3));
}

// "--api-key=${API_KEY}": an option that takes a credential, given a reference as its value.
bool isOptionWithReference(std::string_view argument) {
  const std::size_t equals = argument.find('=');
  return equals != std::string_view::npos && credentials::takesCredentialValue(argument.substr(0, equals)) &&
         isReference(argument.substr(equals + 1));
}

std::string tomlText(const toml::node& node) {
  if (const auto* text = node.as_string()) return text->get();
  std::ostringstream stream;
  node.visit([&stream](const auto& value) { stream << value; });
  return stream.str();
}

std::optional<toml::table> parsed(const std::string& text) {
  try {
    return toml::parse(text);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

bool canCloseValue(std::string_view line) {
  const std::string text = codextext::trimmed(line);
  return text.ends_with("]") || text.ends_with("\"\"\"") || text.ends_with("'''");
}

// The assignment in `bodyLines[start]` read as TOML on its own, together with the lines after it that a value
// spread over several lines needs; none when no such prefix of the body parses within the attempts allowed.
std::optional<toml::table> assignment(const std::vector<std::string>& bodyLines, std::size_t start) {
  std::string text;
  int attempts = 0;
  for (std::size_t index = start; index < bodyLines.size(); ++index) {
    text += bodyLines[index];
    text += '\n';
    if (index > start && !canCloseValue(bodyLines[index])) continue;
    if (++attempts > kMaxParseAttempts) return std::nullopt;
    if (auto table = parsed(text)) return table;
  }
  return std::nullopt;
}

}  // namespace

ArgumentKind ArgumentScan::next(std::string_view argument) {
  const bool afterOption = followsCredentialOption_;
  followsCredentialOption_ = credentials::takesCredentialValue(argument);
  if (afterOption) return ArgumentKind::valueOfOption;
  return looksLikeCredential(argument) ? ArgumentKind::credential : ArgumentKind::plain;
}

bool looksLikeCredential(std::string_view text) {
  return MCPConfigurationManager::redactedCommand(text) != text;
}

bool storesCredential(std::string_view commandOrAddress, const std::vector<std::string>& arguments) {
  if (looksLikeCredential(commandOrAddress)) return true;
  ArgumentScan scan;
  return std::any_of(arguments.begin(), arguments.end(), [&scan](const std::string& argument) {
    switch (scan.next(argument)) {
      case ArgumentKind::plain:
        return false;
      case ArgumentKind::credential:
        return !isOptionWithReference(argument);
      case ArgumentKind::valueOfOption:
        return !isReference(argument);
    }
    return true;
  });
}

bool claudeEntryStoresCredential(const Json& entry) {
  if (!entry.is_object()) return false;
  const auto text = [](const Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
  };
  std::vector<std::string> arguments;
  if (const auto args = entry.find("args"); args != entry.end() && args->is_array()) {
    for (const Json& argument : *args) arguments.push_back(text(argument));
  }
  for (const char* key : {"command", "url"}) {
    if (const auto value = entry.find(key); value != entry.end() && storesCredential(text(*value), {}))
      return true;
  }
  return storesCredential("", arguments);
}

bool codexTableStoresCredential(const std::vector<std::string>& bodyLines) {
  for (std::size_t index = 0; index < bodyLines.size(); ++index) {
    for (const char* key : {"command", "url", "args"}) {
      if (!codextext::assignsKey(bodyLines[index], key)) continue;
      const std::optional<toml::table> table = assignment(bodyLines, index);
      const toml::node* value = table ? table->get(key) : nullptr;
      if (value == nullptr) {
        // Not TOML on its own: the line as it stands, as a review of a file that does not parse shows it.
        if (looksLikeCredential(bodyLines[index])) return true;
        continue;
      }
      std::vector<std::string> arguments;
      if (const toml::array* items = value->as_array()) {
        for (const toml::node& item : *items) arguments.push_back(tomlText(item));
        if (storesCredential("", arguments)) return true;
      } else if (storesCredential(tomlText(*value), {})) {
        return true;
      }
    }
  }
  return false;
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

}  // namespace lumarc::mcpcredentials
