/*
 * Builds, names and serialises the record of a found plugin manifest. The full constructor
 * normalises the two list fields, while from_json assigns fields straight from the text, so a
 * decoded record keeps its lists in the order and with the repeats the JSON had. Since equality
 * compares the vectors element by element, a constructed and a decoded record match only if the
 * JSON lists were already sorted and free of repeats. to_json and from_json use the same key names
 * and have to change together.
 */
#include "LumarcCore/Records/PluginInventoryRecord.hpp"

#include <algorithm>

namespace lumarc {

namespace {

// std::string orders bytes as unsigned values: for UTF-8 that is code-point order.
std::vector<std::string> uniqueSorted(std::vector<std::string> values) {
  // std::unique removes only neighbouring repeats, so the sort has to come first: {"skills",
  // "MCP", "skills"} becomes {"MCP", "skills", "skills"} and then {"MCP", "skills"}. Upper case
  // sorts before lower case.
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

}  // namespace

PluginInventoryRecord::PluginInventoryRecord(
    MCPHost host, std::string pluginID, std::string name, std::optional<std::string> marketplaceID,
    std::optional<std::string> version, std::optional<std::string> sourceRevision,
    std::optional<std::string> scope, bool installed, std::optional<bool> enabled, std::string description,
    std::string manifestPath, std::string sourcePath, std::string manifestDigest,
    std::vector<std::string> components, std::int64_t dependencyCount, std::optional<std::string> license,
    std::vector<std::string> risks, std::string state)
    : host(host),
      pluginID(std::move(pluginID)),
      name(std::move(name)),
      marketplaceID(std::move(marketplaceID)),
      version(std::move(version)),
      sourceRevision(std::move(sourceRevision)),
      scope(std::move(scope)),
      installed(installed),
      enabled(enabled),
      description(std::move(description)),
      manifestPath(std::move(manifestPath)),
      sourcePath(std::move(sourcePath)),
      manifestDigest(std::move(manifestDigest)),
      components(uniqueSorted(std::move(components))),
      dependencyCount(dependencyCount),
      license(std::move(license)),
      risks(uniqueSorted(std::move(risks))),
      state(std::move(state)) {}

std::string PluginInventoryRecord::id() const {
  // An absent scope and an explicit "project" give the same id. For plugin "fmt" without a scope
  // and with manifest "/p/plugin.json" the text after the host is ":fmt:project:/p/plugin.json".
  // The manifest path keeps two copies of one plugin apart.
  return std::string(toString(host)) + ":" + pluginID + ":" + scope.value_or("project") + ":" + manifestPath;
}

void to_json(Json& json, const PluginInventoryRecord& record) {
  json = Json::object();
  json["host"] = record.host;
  json["pluginID"] = record.pluginID;
  json["name"] = record.name;
  json::setOptional(json, "marketplaceID", record.marketplaceID);
  json::setOptional(json, "version", record.version);
  json::setOptional(json, "sourceRevision", record.sourceRevision);
  json::setOptional(json, "scope", record.scope);
  json["installed"] = record.installed;
  json::setOptional(json, "enabled", record.enabled);
  json["description"] = record.description;
  json["manifestPath"] = record.manifestPath;
  json["sourcePath"] = record.sourcePath;
  json["manifestDigest"] = record.manifestDigest;
  json["components"] = record.components;
  json["dependencyCount"] = record.dependencyCount;
  json::setOptional(json, "license", record.license);
  json["risks"] = record.risks;
  json["state"] = record.state;
}

// Fields are filled one after another, so when a later key throws, the record is left partly
// overwritten; callers should drop it then.
void from_json(const Json& json, PluginInventoryRecord& record) {
  json::requireObject(json, "PluginInventoryRecord");
  record.host = json::field<MCPHost>(json, "host");
  record.pluginID = json::field<std::string>(json, "pluginID");
  record.name = json::field<std::string>(json, "name");
  record.marketplaceID = json::optionalField<std::string>(json, "marketplaceID");
  record.version = json::optionalField<std::string>(json, "version");
  record.sourceRevision = json::optionalField<std::string>(json, "sourceRevision");
  // Stays absent when the key is missing; the "project" fallback belongs to id() and is not
  // stored, so writing the record again does not add a scope.
  record.scope = json::optionalField<std::string>(json, "scope");
  record.installed = json::field<bool>(json, "installed");
  record.enabled = json::optionalField<bool>(json, "enabled");
  record.description = json::field<std::string>(json, "description");
  record.manifestPath = json::field<std::string>(json, "manifestPath");
  record.sourcePath = json::field<std::string>(json, "sourcePath");
  record.manifestDigest = json::field<std::string>(json, "manifestDigest");
  record.components = json::field<std::vector<std::string>>(json, "components");
  record.dependencyCount = json::field<std::int64_t>(json, "dependencyCount");
  record.license = json::optionalField<std::string>(json, "license");
  record.risks = json::field<std::vector<std::string>>(json, "risks");
  record.state = json::field<std::string>(json, "state");
}

}  // namespace lumarc
