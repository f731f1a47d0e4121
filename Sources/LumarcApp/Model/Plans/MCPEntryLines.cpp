#include "LumarcApp/Model/Plans/PlanContent.hpp"

// The server entry of an MCP plan as lines to read. Codex's config.toml is read as Codex reads it (TOML 1.1,
// read only), so a file with a form TOML 1.0 lacks still shows names and never values; only a file that no
// TOML reader accepts is shown line by line (RawCodexEntry.hpp). Claude Code's files are JSON.

#include <map>
#include <nlohmann/json.hpp>

#include "LumarcApp/Model/Plans/PlanContentMasking.hpp"
#include "LumarcApp/Model/Plans/RawCodexEntry.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcCore/MCP/CodexTomlCheck.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

QString utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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

// A Codex server as Codex reads it (TOML 1.1, CodexTomlCheck.hpp), whatever form it is written in.
QStringList codexEntry(const nlohmann::json& entry) {
  EntryLines out;
  const auto value = [&entry](const char* key) -> const nlohmann::json* {
    const auto found = entry.find(key);
    return found == entry.end() ? nullptr : &*found;
  };
  const nlohmann::json* url = value("url");
  out.transport(url ? "streamable-http" : "stdio");
  if (const nlohmann::json* command = value("command")) out.command(jsonText(*command));
  if (url) out.address(jsonText(*url));
  if (const nlohmann::json* arguments = value("args"); arguments && arguments->is_array()) {
    for (const nlohmann::json& argument : *arguments) out.argument(jsonText(argument));
  }
  if (const nlohmann::json* environment = value("env"); environment && environment->is_object()) {
    for (const auto& item : environment->items()) out.environmentName(item.key());
  }
  // Names Codex forwards from the user's environment, and the one whose value it sends as the bearer token.
  if (const nlohmann::json* forwarded = value("env_vars"); forwarded && forwarded->is_array()) {
    for (const nlohmann::json& name : *forwarded) out.environmentName(jsonText(name));
  }
  if (const nlohmann::json* token = value("bearer_token_env_var")) out.tokenVariable(jsonText(*token));
  for (const char* headers : {"http_headers", "env_http_headers"}) {
    if (const nlohmann::json* table = value(headers); table && table->is_object()) {
      for (const auto& item : table->items()) out.headerName(item.key());
    }
  }
  return out.lines;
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
  const std::optional<std::map<std::string, Json>> servers = codexTomlServers(text);
  if (!servers) return rawCodexEntryLines(text, serverName);
  const auto entry = servers->find(serverName);
  if (entry == servers->end() || !entry->second.is_object()) return std::nullopt;
  return codexEntry(entry->second);
}

}  // namespace lumarc
