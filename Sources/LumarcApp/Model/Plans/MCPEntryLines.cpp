#include "LumarcApp/Model/Plans/PlanContent.hpp"

// The server entry of an MCP plan as lines to read. Codex's config.toml is parsed with toml++ (read only);
// when it does not parse, the entry's own lines are shown as they stand, with every value of an environment
// or header table hidden (the names in `env_vars` and `bearer_token_env_var` are shown: they are no values).
// Claude Code's files are JSON.

#include <toml++/toml.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Plans/PlanContentMasking.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

QString utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string tomlText(const toml::node& node) {
  if (const auto* text = node.as_string()) return text->get();
  std::ostringstream stream;
  node.visit([&stream](const auto& value) { stream << value; });
  return stream.str();
}

std::string jsonText(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// The shared form of both files: transport, command or address, arguments, then names only.
struct EntryLines {
  QStringList lines;
  ArgumentMasking arguments;
  void transport(const std::string& value) {
    lines.append(L10n::tr(LocalizedText(u"传输 %@"_s, {utf8(value)})));
  }
  void command(const std::string& value) {
    lines.append(L10n::tr(LocalizedText(u"命令 %@"_s, {maskedCredentials(value)})));
    arguments = ArgumentMasking(value);  // the arguments are read after their command
  }
  void address(const std::string& value) {
    lines.append(L10n::tr(LocalizedText(u"地址 %@"_s, {maskedCredentials(value)})));
  }
  void argument(const std::string& value) {
    lines.append(L10n::tr(LocalizedText(u"参数 %@"_s, {arguments.next(value)})));
  }
  void environmentName(const std::string& name) {
    lines.append(L10n::tr(LocalizedText(u"环境变量 %@"_s, {utf8(name)})));
  }
  void tokenVariable(const std::string& name) {
    lines.append(L10n::tr(LocalizedText(u"Bearer 令牌取自环境变量 %@"_s, {utf8(name)})));
  }
  void headerName(const std::string& name) {
    lines.append(L10n::tr(LocalizedText(u"请求头 %@"_s, {utf8(name)})));
  }
};

QStringList tomlEntry(const toml::table& entry) {
  EntryLines out;
  const toml::node* url = entry.get("url");
  out.transport(url ? "streamable-http" : "stdio");
  if (const toml::node* command = entry.get("command")) out.command(tomlText(*command));
  if (url) out.address(tomlText(*url));
  if (const toml::array* arguments = entry.get_as<toml::array>("args")) {
    for (const toml::node& argument : *arguments) out.argument(tomlText(argument));
  }
  if (const toml::table* environment = entry.get_as<toml::table>("env")) {
    for (const auto& [name, value] : *environment) out.environmentName(std::string(name.str()));
  }
  // Names Codex forwards from the user's environment, and the one whose value it sends as the bearer token.
  if (const toml::array* forwarded = entry.get_as<toml::array>("env_vars")) {
    for (const toml::node& name : *forwarded) out.environmentName(tomlText(name));
  }
  if (const toml::node* token = entry.get("bearer_token_env_var")) out.tokenVariable(tomlText(*token));
  for (const char* headers : {"http_headers", "env_http_headers"}) {
    if (const toml::table* table = entry.get_as<toml::table>(headers)) {
      for (const auto& [name, value] : *table) out.headerName(std::string(name.str()));
    }
  }
  return out.lines;
}

bool isHeader(std::string_view line) {
  return line.starts_with("[");
}

// The lines of `[mcp_servers.<name>]` and its sub-tables, as written, up to the next other table, without
// comment lines. A value inside an environment or header table, or of such an inline table, is hidden.
std::optional<QStringList> rawTomlEntry(const std::string& text, const std::string& name) {
  const std::vector<std::string> own = {"[mcp_servers." + name, "[mcp_servers.\"" + name + "\""};
  const auto ownHeader = [&](std::string_view line) {
    for (const std::string& prefix : own) {
      if (line.starts_with(prefix) && line.size() > prefix.size() &&
          (line[prefix.size()] == ']' || line[prefix.size()] == '.')) {
        return true;
      }
    }
    return false;
  };
  QStringList lines;
  bool inside = false;
  bool secretTable = false;
  for (const std::string& rawLine : text::splitLines(text)) {
    const std::string line(text::trimWhitespaceAndNewlines(rawLine));
    if (isHeader(line)) {
      inside = ownHeader(line);
      secretTable =
          inside && (line.find("env]") != std::string::npos || line.find("headers]") != std::string::npos);
      if (inside) lines.append(utf8(line));
      continue;
    }
    // A comment is no part of the entry: the program's closing marker line would otherwise stand without
    // its opening one, which comes before the table's header.
    if (!inside || line.empty() || line.starts_with('#')) continue;
    const std::size_t equals = line.find('=');
    const std::string key(text::trimWhitespaceAndNewlines(line.substr(0, equals)));
    const bool secret = secretTable || key == "env" || key.ends_with("headers");
    if (!secretTable && (key == "env_vars" || key == "bearer_token_env_var")) {
      // Names of variables, never their values; a comment after them is no name and may hold anything.
      lines.append(utf8(text::trimWhitespaceAndNewlines(line.substr(0, line.find('#')))));
    } else if (secret && equals != std::string::npos) {
      lines.append(utf8(key) + u" = "_s + hiddenValue());
    } else {
      lines.append(maskedCredentials(line));
    }
  }
  if (lines.isEmpty()) return std::nullopt;
  return lines;
}

std::optional<QStringList> jsonEntry(const std::string& text, const std::string& name) {
  const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return std::nullopt;
  const auto servers = document.find("mcpServers");
  if (servers == document.end() || !servers->is_object()) return std::nullopt;
  const auto found = servers->find(name);
  if (found == servers->end() || !found->is_object()) return std::nullopt;
  const nlohmann::json& entry = *found;

  EntryLines out;
  const auto value = [&entry](const char* key) { return entry.find(key); };
  if (value("type") != entry.end()) {
    out.transport(jsonText(*value("type")));
  } else {
    out.transport(value("url") != entry.end() ? "streamable-http" : "stdio");
  }
  if (value("command") != entry.end()) out.command(jsonText(*value("command")));
  if (value("url") != entry.end()) out.address(jsonText(*value("url")));
  if (value("args") != entry.end() && value("args")->is_array()) {
    for (const nlohmann::json& argument : *value("args")) out.argument(jsonText(argument));
  }
  if (value("env") != entry.end() && value("env")->is_object()) {
    for (const auto& item : value("env")->items()) out.environmentName(item.key());
  }
  if (value("headers") != entry.end() && value("headers")->is_object()) {
    // Claude Code expands "${NAME}" in a header: "Bearer ${NAME}" sends that variable as the bearer token.
    for (const auto& item : value("headers")->items()) {
      const std::string header = jsonText(item.value());
      if (item.key() == "Authorization" && header.starts_with("Bearer ${") && header.ends_with('}') &&
          header.size() > 10) {
        out.tokenVariable(header.substr(9, header.size() - 10));
      } else {
        out.headerName(item.key());
      }
    }
  }
  return out.lines;
}

}  // namespace

std::optional<QStringList> mcpEntryLines(const std::string& text, const std::string& serverName, bool toml) {
  if (!toml) return jsonEntry(text, serverName);
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error&) {
    return rawTomlEntry(text, serverName);
  }
  const toml::table* servers = root.get_as<toml::table>("mcp_servers");
  const toml::table* entry = servers ? servers->get_as<toml::table>(serverName) : nullptr;
  if (!entry) return std::nullopt;
  return tomlEntry(*entry);
}

}  // namespace lumarc
