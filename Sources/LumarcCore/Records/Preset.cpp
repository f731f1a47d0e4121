/*
 * Builds and serialises presets, the plugin references inside them, and rule-fragment templates. A
 * preset's JSON nests its references and MCP drafts through their own conversions, so a change to
 * the reference keys also changes the preset format. The to_json and from_json of a type share key
 * names and have to stay in step. Decoding checks shape and types but not the meaning of values
 * such as the schema version or merge policy.
 */
#include "LumarcCore/Records/Preset.hpp"

#include "LumarcCore/Records/PluginInventoryRecord.hpp"

namespace lumarc {

// ---- PresetPluginReference ----

PresetPluginReference::PresetPluginReference(MCPHost host, std::string pluginID, std::string name,
                                             std::string manifestDigest,
                                             std::optional<std::string> sourceRevision,
                                             PluginLifecycleScope scope)
    : host(host),
      pluginID(std::move(pluginID)),
      name(std::move(name)),
      manifestDigest(std::move(manifestDigest)),
      sourceRevision(std::move(sourceRevision)),
      scope(scope) {}

// Delegates to the member-wise constructor, so the manifest digest and source revision are copies
// taken at this moment; a later change to the inventory record does not reach the reference. The
// full definition of PluginInventoryRecord is needed here, because the header only declares its
// name.
PresetPluginReference::PresetPluginReference(const PluginInventoryRecord& plugin, PluginLifecycleScope scope)
    : PresetPluginReference(plugin.host, plugin.pluginID, plugin.name, plugin.manifestDigest,
                            plugin.sourceRevision, scope) {}

std::string PresetPluginReference::id() const {
  // The plugin id goes last because it may hold colons itself. Name, digest and revision are left
  // out, so a reference to a newer manifest of the same plugin keeps its id, while the same plugin
  // in user and project scope has two ids.
  return std::string(toString(host)) + ":" + std::string(toString(scope)) + ":" + pluginID;
}

void to_json(Json& json, const PresetPluginReference& reference) {
  json = Json::object();
  json["host"] = reference.host;
  json["pluginID"] = reference.pluginID;
  json["name"] = reference.name;
  json["manifestDigest"] = reference.manifestDigest;
  json::setOptional(json, "sourceRevision", reference.sourceRevision);
  json["scope"] = reference.scope;
}

// An exception from a later field leaves the earlier ones already replaced, so the target is not
// usable after a failed decode.
void from_json(const Json& json, PresetPluginReference& reference) {
  json::requireObject(json, "PresetPluginReference");
  reference.host = json::field<MCPHost>(json, "host");
  reference.pluginID = json::field<std::string>(json, "pluginID");
  reference.name = json::field<std::string>(json, "name");
  reference.manifestDigest = json::field<std::string>(json, "manifestDigest");
  reference.sourceRevision = json::optionalField<std::string>(json, "sourceRevision");
  // Unlike the optional free text in the inventory record, this scope is required and has to be
  // one of the PluginLifecycleScope raw values.
  reference.scope = json::field<PluginLifecycleScope>(json, "scope");
}

// ---- PresetRecord ----

PresetRecord::PresetRecord(std::string id, std::string name, std::string description, std::int64_t revision,
                           std::vector<std::string> skills, std::vector<std::string> instructionFragments,
                           std::vector<PresetPluginReference> plugins,
                           std::vector<MCPConfigurationDraft> mcpServers, std::string status)
    : schemaVersion(2),
      id(std::move(id)),
      name(std::move(name)),
      description(std::move(description)),
      revision(revision),
      skills(std::move(skills)),
      instructionFragments(std::move(instructionFragments)),
      plugins(std::move(plugins)),
      mcpServers(std::move(mcpServers)),
      mergePolicy("explicit-selection"),
      status(std::move(status)) {}

std::int64_t PresetRecord::componentCount() const {
  // The sizes are added as unsigned values and then cast once: 2 skills, 1 fragment, no plugins
  // and 3 MCP connections give 6.
  return static_cast<std::int64_t>(skills.size() + instructionFragments.size() + plugins.size() +
                                   mcpServers.size());
}

void to_json(Json& json, const PresetRecord& preset) {
  json = Json::object();
  // Writes the version the record holds, not a fixed 2: a preset decoded with another version is
  // saved again with that version. The merge policy below is handled the same way.
  json["schemaVersion"] = preset.schemaVersion;
  json["id"] = preset.id;
  json["name"] = preset.name;
  json["description"] = preset.description;
  json["revision"] = preset.revision;
  json["skills"] = preset.skills;
  json["instructionFragments"] = preset.instructionFragments;
  json["plugins"] = preset.plugins;  // always written, [] when empty
  json["mcpServers"] = preset.mcpServers;
  json["mergePolicy"] = preset.mergePolicy;
  json["status"] = preset.status;
}

void from_json(const Json& json, PresetRecord& preset) {
  json::requireObject(json, "PresetRecord");
  preset.schemaVersion = json::field<std::int64_t>(json, "schemaVersion");
  preset.id = json::field<std::string>(json, "id");
  preset.name = json::field<std::string>(json, "name");
  preset.description = json::field<std::string>(json, "description");
  preset.revision = json::field<std::int64_t>(json, "revision");
  preset.skills = json::field<std::vector<std::string>>(json, "skills");
  preset.instructionFragments = json::field<std::vector<std::string>>(json, "instructionFragments");
  // The two fieldOr calls make a text without these lists decode to empty ones. Encoding it again
  // then adds the keys as [], so a round trip can change the text though the record is equal.
  preset.plugins = json::fieldOr<std::vector<PresetPluginReference>>(json, "plugins", {});
  preset.mcpServers = json::fieldOr<std::vector<MCPConfigurationDraft>>(json, "mcpServers", {});
  preset.mergePolicy = json::field<std::string>(json, "mergePolicy");
  preset.status = json::field<std::string>(json, "status");
}

// ---- TemplateRecord ----

void to_json(Json& json, const TemplateRecord& record) {
  json = Json::object();
  json["id"] = record.id;
  json["title"] = record.title;
  json["body"] = record.body;
  json["purpose"] = record.purpose;
  json["isLocal"] = record.isLocal;
}

// All five keys are required; isLocal has a member default of false, but that serves records built
// in code and does not stand in for a missing key.
void from_json(const Json& json, TemplateRecord& record) {
  json::requireObject(json, "TemplateRecord");
  record.id = json::field<std::string>(json, "id");
  record.title = json::field<std::string>(json, "title");
  record.body = json::field<std::string>(json, "body");
  record.purpose = json::field<std::string>(json, "purpose");
  record.isLocal = json::field<bool>(json, "isLocal");
}

}  // namespace lumarc
