#include <algorithm>
#include <optional>

#include "LumarcCore/MCP/ClaudeJson.hpp"
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/MCP/MCPEditTexts.hpp"
#include "LumarcCore/MCP/MCPStoredCredentials.hpp"
#include "LumarcCore/Support/Concat.hpp"
#include "LumarcCore/Support/Text.hpp"

// Claude Code's `.claude.json` and a project's `.mcp.json`: a top-level object whose "mcpServers" object maps
// each server name to its entry. Everything else in the file is carried over untouched in value.

namespace lumarc {
namespace {

constexpr const char* kServersKey = "mcpServers";

const Json* memberOfType(const Json& object, const char* key, Json::value_t type) {
  const auto found = object.find(key);
  return found != object.end() && found->type() == type ? &*found : nullptr;
}

std::string stringMember(const Json& entry, const char* key) {
  const Json* value = memberOfType(entry, key, Json::value_t::string);
  return value == nullptr ? std::string() : value->get<std::string>();
}

constexpr std::string_view kBearerPrefix = "Bearer ${";

// The header value that has Claude Code send a variable of the user's environment as the bearer token; it
// expands "${NAME}" in an HTTP server's headers, and sends no "env" at all.
std::string bearerReference(const std::string& name) {
  return std::string(kBearerPrefix) + name + "}";
}

// HTTP header names are read without regard to case: "authorization" is the same header to Claude Code.
bool isAuthorizationHeader(std::string_view name) {
  return text::asciiLowercased(name) == "authorization";
}

// The variable a header value "Bearer ${NAME}" sends as the bearer token, if it is one.
std::optional<std::string> bearerNameOf(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (!text.starts_with(kBearerPrefix) || !text.ends_with('}')) return std::nullopt;
  std::string name = text.substr(kBearerPrefix.size(), text.size() - kBearerPrefix.size() - 1);
  if (name.empty() || name.find_first_of("${} ") != std::string::npos) return std::nullopt;
  return name;
}

// The variable an HTTP entry's Authorization header sends as its bearer token ("Bearer ${NAME}"), if any.
std::optional<std::string> bearerTokenName(const Json& entry) {
  const Json* headers = memberOfType(entry, "headers", Json::value_t::object);
  if (headers == nullptr) return std::nullopt;
  for (auto header = headers->begin(); header != headers->end(); ++header) {
    if (!isAuthorizationHeader(header.key())) continue;
    if (auto name = bearerNameOf(*header)) return name;
  }
  return std::nullopt;
}

// The plan note for a value the user wrote into the entry that an edit deletes; `key` as the entry names it
// ("env.API_KEY", "headers.authorization").
std::string droppedValueNote(std::string_view kind, std::string_view key) {
  return concat(kDroppedValueNoteHead, kind, ".", key, kDroppedValueNoteTail);
}

// The entry the system writes for a draft: exactly "type", "command"/"url", "args" (stdio, only when there
// are arguments) and the named variables: a program's "env" (each referring to itself), an HTTP server's one
// token variable as its "Authorization" header.
Json entryFor(const MCPConfigurationDraft& draft) {
  Json entry = Json::object();
  if (draft.transport == "stdio") {
    entry["type"] = "stdio";
    entry["command"] = draft.commandOrURL;
    if (!draft.args.empty()) entry["args"] = draft.args;
    if (!draft.envKeys.empty()) {
      Json env = Json::object();
      for (const std::string& name : draft.envKeys) env[name] = "${" + name + "}";
      entry["env"] = std::move(env);
    }
  } else {
    entry["type"] = "http";
    entry["url"] = draft.commandOrURL;
    // A valid draft names at most one: there is one bearer token, and no name is dropped unseen.
    if (!draft.envKeys.empty())
      entry["headers"] = Json{{"Authorization", bearerReference(draft.envKeys.front())}};
  }
  return entry;
}

// An HTTP entry's one token variable in the form the plan names: one "Authorization" header that refers to
// it (every other spelling of the header goes, so that Claude Code sends one token), and no "env", which
// Claude Code never sends for an HTTP server. A value the user wrote there, rather than a reference, is named
// in `notes` as it goes.
void writeBearerToken(Json& entry, const std::string& name, const std::string& serverName,
                      std::vector<std::string>& notes) {
  const auto headers = entry.find("headers");
  if (headers != entry.end() && !headers->is_object()) {
    throw MCPConfigurationError::configCorrupt(
        concat("该 MCP Server 的 headers 不是对象，无法写入令牌环境变量：", serverName));
  }
  const auto env = entry.find("env");
  if (env != entry.end() && !env->is_object()) {
    throw MCPConfigurationError::configCorrupt(
        concat("该 MCP Server 的 env 不是对象，无法改写其中的环境变量：", serverName));
  }
  if (headers != entry.end()) {
    for (auto header = headers->begin(); header != headers->end();) {
      if (!isAuthorizationHeader(header.key())) {
        ++header;
        continue;
      }
      if (!bearerNameOf(*header)) notes.push_back(droppedValueNote("headers", header.key()));
      header = headers->erase(header);
    }
  }
  entry["headers"]["Authorization"] = bearerReference(name);
  if (env == entry.end()) return;
  for (auto variable = env->begin(); variable != env->end(); ++variable) {
    if (*variable != Json(concat("${", variable.key(), "}"))) notes.push_back(droppedValueNote("env", variable.key()));
  }
  entry.erase(env);
}

// The server map of a document being written; configCorrupt when the top level or "mcpServers" is no object.
Json& serverMap(Json& document, const MCPConfigurationTarget& target) {
  if (!document.is_object()) throw MCPConfigurationError::configCorrupt(target.configPath());
  if (!document.contains(kServersKey)) document[kServersKey] = Json::object();
  Json& servers = document[kServersKey];
  if (!servers.is_object()) throw MCPConfigurationError::configCorrupt(target.configPath());
  return servers;
}

// The entry's "env" with the draft's names: a name kept keeps the value the user gave it, a new one refers to
// itself as a new entry's would, a name no longer drafted goes (a value the user wrote for it is named in
// `notes`).
void writeEnvironment(Json& entry, const std::vector<std::string>& names, const std::string& serverName,
                      std::vector<std::string>& notes) {
  const auto env = entry.find("env");
  if (env != entry.end() && !env->is_object()) {
    throw MCPConfigurationError::configCorrupt(
        concat("该 MCP Server 的 env 不是对象，无法改写其中的环境变量：", serverName));
  }
  Json written = Json::object();
  for (const std::string& name : names) {
    written[name] = env != entry.end() && env->contains(name) ? env->at(name) : Json("${" + name + "}");
  }
  if (env != entry.end()) {
    for (auto variable = env->begin(); variable != env->end(); ++variable) {
      if (!written.contains(variable.key()) && *variable != Json(concat("${", variable.key(), "}")))
        notes.push_back(droppedValueNote("env", variable.key()));
    }
  }
  entry["env"] = std::move(written);
}

}  // namespace

std::vector<MCPObservedServer> MCPConfigurationManager::parseClaudeJSON(
    std::string_view bytes, const MCPConfigurationTarget& target) const {
  const std::string configPath = target.configPath();
  const Json document = claudejson::parseExact(bytes, configPath);
  if (!document.is_object()) throw MCPConfigurationError::configCorrupt(configPath);
  const Json* servers = memberOfType(document, kServersKey, Json::value_t::object);
  if (servers == nullptr) return {};

  std::vector<MCPObservedServer> observed;
  for (auto member = servers->begin(); member != servers->end(); ++member) {
    const Json entry = member->is_object() ? *member : Json::object();
    const std::string type = stringMember(entry, "type");
    std::string command = stringMember(entry, "command");
    if (memberOfType(entry, "command", Json::value_t::string) == nullptr)
      command = stringMember(entry, "url");
    const Json* args = memberOfType(entry, "args", Json::value_t::array);
    std::vector<std::string> envKeys;
    if (const Json* env = memberOfType(entry, "env", Json::value_t::object)) {
      for (auto variable = env->begin(); variable != env->end(); ++variable)
        envKeys.push_back(variable.key());
    }
    if (auto token = bearerTokenName(entry);
        token && std::find(envKeys.begin(), envKeys.end(), *token) == envKeys.end()) {
      envKeys.push_back(std::move(*token));
    }
    const bool managed = registry_.isManaged(configPath, member.key(), claudejson::entryFingerprint(*member));
    observed.emplace_back(target.host, target.scope, member.key(),
                          type == "http" || type == "sse" ? "streamable-http" : "stdio",
                          redactedCommand(command), args == nullptr ? 0 : static_cast<int>(args->size()),
                          std::move(envKeys), configPath, managed);
    observed.back().plainTextEntries = mcpcredentials::claudeEntryCredentials(entry);
    observed.back().plainTextCredential = !observed.back().plainTextEntries.empty();
  }
  std::stable_sort(observed.begin(), observed.end(),
                   [](const MCPObservedServer& a, const MCPObservedServer& b) { return a.name < b.name; });
  return observed;
}

std::string MCPConfigurationManager::updateClaudeJSON(const std::optional<std::string>& existing,
                                                      const MCPConfigurationDraft& draft,
                                                      const MCPConfigurationTarget& target, bool managed) {
  return claudeContentWithEntry(
      existing ? claudejson::parseExact(*existing, target.configPath()) : Json::object(), existing.value_or(""),
      draft, target, managed);
}

std::string MCPConfigurationManager::claudeContentWithEntry(Json document, std::string_view original,
                                                            const MCPConfigurationDraft& draft,
                                                            const MCPConfigurationTarget& target,
                                                            bool managed) {
  Json& servers = serverMap(document, target);
  if (servers.contains(draft.name) && !managed) throw MCPConfigurationError::configConflict(draft.name);
  servers[draft.name] = entryFor(draft);
  return claudejson::write(document, original, target.configPath());
}

bool MCPConfigurationManager::ownsClaudeEntry(const Json& document, const std::string& configPath,
                                              const std::string& name) const {
  if (!document.is_object()) return false;
  const Json* servers = memberOfType(document, kServersKey, Json::value_t::object);
  if (servers == nullptr || !servers->contains(name)) return false;
  return registry_.isManaged(configPath, name, claudejson::entryFingerprint(servers->at(name)));
}

std::string MCPConfigurationManager::existingClaudeContent(std::string_view bytes,
                                                           const MCPConfigurationTarget& target,
                                                           const MCPObservedServer& server,
                                                           const std::optional<MCPConfigurationDraft>& draft,
                                                           bool replaceArguments,
                                                           std::vector<std::string>& notes) {
  const std::string configPath = target.configPath();
  Json document = claudejson::parseExact(bytes, configPath);
  if (!document.is_object()) throw MCPConfigurationError::configCorrupt(configPath);
  const auto servers = document.find(kServersKey);
  if (servers == document.end() || !servers->is_object())
    throw MCPConfigurationError::configCorrupt(configPath);
  const auto entry = servers->find(server.name);
  if (entry == servers->end() || !entry->is_object()) throw MCPConfigurationError::configCorrupt(configPath);

  if (!draft) {
    servers->erase(entry);
  } else {
    if (draft->transport != server.transport) throw MCPConfigurationError::invalidDraft(kTransportChangeText);
    if (!keepsRedactedCommand(server, *draft)) {
      (*entry)[draft->transport == "stdio" ? "command" : "url"] = draft->commandOrURL;
    }
    // Arguments belong to a program; an address takes none.
    if (replaceArguments && draft->transport == "stdio") (*entry)["args"] = Json(draft->args);
    // A draft without names leaves the entry's own (the window's edit sheet does not show them).
    const std::vector<std::string>& names = draft->envKeys.empty() ? server.envKeys : draft->envKeys;
    if (draft->transport == "stdio") {
      if (!draft->envKeys.empty() && draft->envKeys != server.envKeys)
        writeEnvironment(*entry, draft->envKeys, server.name, notes);
    } else if (names.size() == 1) {
      // Whatever form the entry had (the earlier "env" one included), it ends in the one the plan names.
      writeBearerToken(*entry, names.front(), server.name, notes);
    } else if (!draft->envKeys.empty()) {
      throw MCPConfigurationError::invalidDraft(kClaudeSingleTokenVariableText);
    }
  }
  return claudejson::write(document, bytes, configPath);
}

}  // namespace lumarc
