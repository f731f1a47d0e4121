/*
 * Builds the inspection records, their identifiers and their JSON form. Each to_json and its
 * from_json must agree on the keys. Servers are compared field by field when makeExistingEdit
 * looks for the entry the user saw, so a field missing from either direction would make a decoded
 * server differ from the one read afresh.
 */
#include "LumarcCore/MCP/MCPRecords.hpp"

#include <algorithm>

#include "LumarcCore/Support/Concat.hpp"

namespace lumarc {

// The parameters hide the fields of the same name, and envKeys has been moved from by the time the
// body runs, hence this->envKeys. Sorting makes two entries that list the same names in different
// order compare equal: {"PATH", "API_KEY"} becomes {"API_KEY", "PATH"}.
MCPObservedServer::MCPObservedServer(MCPHost host, MCPConfigurationScope scope, std::string name,
                                     std::string transport, std::string command, int argumentCount,
                                     std::vector<std::string> envKeys, std::string configPath, bool managed)
    : host(host),
      scope(scope),
      name(std::move(name)),
      transport(std::move(transport)),
      command(std::move(command)),
      argumentCount(argumentCount),
      envKeys(std::move(envKeys)),
      configPath(std::move(configPath)),
      managed(managed) {
  // std::string compares bytes as unsigned values, which for UTF-8 is code-point order.
  std::sort(this->envKeys.begin(), this->envKeys.end());
}

std::string MCPObservedServer::id() const {
  // The parts are joined without escaping, so a name such as "a:b" adds a colon of its own;
  // compare the id whole rather than splitting it.
  return concat(toString(host), ":", toString(scope), ":", name, ":", configPath);
}

std::string MCPConfigurationInspection::id() const {
  return concat(toString(host), ":", toString(scope), ":", configPath);
}

void to_json(Json& json, const MCPObservedServer& server) {
  // Starting from an empty object drops whatever the caller's value held, so no stale optional key
  // survives when it is left out below.
  json = Json::object();
  json["host"] = server.host;
  json["scope"] = server.scope;
  json["name"] = server.name;
  json["transport"] = server.transport;
  json["command"] = server.command;
  json["argumentCount"] = server.argumentCount;
  json["envKeys"] = server.envKeys;
  json["configPath"] = server.configPath;
  json["managed"] = server.managed;
  json["plainTextCredential"] = server.plainTextCredential;
  // An omitted key decodes to the same default, so leaving these out still gives an equal server
  // after a round trip.
  if (!server.plainTextEntries.empty()) json["plainTextEntries"] = server.plainTextEntries;
  if (server.unreadByHost) json["unreadByHost"] = true;
  if (server.readOnly) json["readOnly"] = true;
}

void from_json(const Json& json, MCPObservedServer& server) {
  json::requireObject(json, "MCPObservedServer");
  server.host = json::field<MCPHost>(json, "host");
  server.scope = json::field<MCPConfigurationScope>(json, "scope");
  server.name = json::field<std::string>(json, "name");
  server.transport = json::field<std::string>(json, "transport");
  server.command = json::field<std::string>(json, "command");
  server.argumentCount = json::field<int>(json, "argumentCount");
  // This bypasses the sorting constructor: names stored out of order stay so, and the server then
  // differs from one the constructor made.
  server.envKeys = json::field<std::vector<std::string>>(json, "envKeys");
  server.configPath = json::field<std::string>(json, "configPath");
  server.managed = json::field<bool>(json, "managed");
  // The fallbacks are assigned too, which clears flags left in a reused server.
  server.plainTextCredential = json::fieldOr<bool>(json, "plainTextCredential", false);
  server.plainTextEntries = json::fieldOr<std::vector<std::string>>(json, "plainTextEntries", {});
  server.unreadByHost = json::fieldOr<bool>(json, "unreadByHost", false);
  server.readOnly = json::fieldOr<bool>(json, "readOnly", false);
}

void to_json(Json& json, const MCPConfigurationInspection& inspection) {
  json = Json::object();
  json["host"] = inspection.host;
  json["scope"] = inspection.scope;
  json["configPath"] = inspection.configPath;
  json["exists"] = inspection.exists;
  json["servers"] = inspection.servers;
  json["issues"] = inspection.issues;
}

// The fields are not checked against one another: exists false together with listed servers
// decodes as given.
void from_json(const Json& json, MCPConfigurationInspection& inspection) {
  json::requireObject(json, "MCPConfigurationInspection");
  inspection.host = json::field<MCPHost>(json, "host");
  inspection.scope = json::field<MCPConfigurationScope>(json, "scope");
  inspection.configPath = json::field<std::string>(json, "configPath");
  inspection.exists = json::field<bool>(json, "exists");
  // One server that fails to decode fails the whole inspection, with the fields assigned before it
  // already overwritten.
  inspection.servers = json::field<std::vector<MCPObservedServer>>(json, "servers");
  inspection.issues = json::field<std::vector<std::string>>(json, "issues");
}

}  // namespace lumarc
