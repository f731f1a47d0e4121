/*
 * Gives plugin lifecycle observations and commands their JSON forms and the texts derived from
 * them. An observation is repaired to valid UTF-8, written compactly and hashed, so a plan can pin
 * the state it saw. A command goes to the staged file through stagedCommandBytes and comes back
 * through decodeStagedCommand, while preview renders it for display only. Each to_json and
 * from_json pair must keep the same keys.
 */
#include "LumarcCore/Plugins/PluginLifecycleRecords.hpp"

#include <algorithm>

#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

namespace {

// Raw bytes that are not UTF-8 become U+FFFD, so the writers can always encode the text.
std::string encodable(const std::string& text) {
  // Valid text is returned untouched; only invalid text takes the trip through decode and encode.
  return text::isValidUtf8(text) ? text : text::encode(text::decode(text));
}

// An absent value stays absent, so setOptional can still leave the key out.
std::optional<std::string> encodable(const std::optional<std::string>& text) {
  return text ? std::optional<std::string>(encodable(*text)) : std::nullopt;
}

std::vector<std::string> encodable(const std::vector<std::string>& texts) {
  std::vector<std::string> result;
  result.reserve(texts.size());
  for (const std::string& text : texts) result.push_back(encodable(text));
  return result;
}

// Characters outside this set, such as spaces, quotes and "$", cause the whole token to be quoted.
bool isPlainPreviewCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("_./:@%+=,-").find(c) != std::string_view::npos;
}

std::string previewToken(const std::string& token) {
  // all_of is true for an empty string, so emptiness is tested separately; an empty argument then
  // shows as '' and does not vanish from the line.
  if (!token.empty() && std::all_of(token.begin(), token.end(), isPlainPreviewCharacter)) return token;
  std::string quoted = "'";
  for (const char c : token) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

// The fields not set here keep their defaults, so installed is false and the optionals are empty.
// The digest is therefore the same each time for the same host, plugin and scope.
PluginLifecycleObservation PluginLifecycleObservation::absent(MCPHost host, std::string pluginID,
                                                              PluginLifecycleScope scope) {
  PluginLifecycleObservation observation;
  observation.host = host;
  observation.pluginID = std::move(pluginID);
  observation.scope = scope;
  observation.state = absentState;
  return observation;
}

// Keys are sorted, so the order of assignments in to_json does not matter. Adding, renaming or
// dropping a key there does change the digest, and a plan stored earlier would no longer match.
std::string PluginLifecycleObservation::digest() const {
  return Sha256::hex(json::writeCompactSorted(Json(*this)));
}

std::string PluginLifecycleCommand::preview() const {
  std::string line = previewToken(executablePath);
  for (const std::string& argument : arguments) line += " " + previewToken(argument);
  return line;
}

// Unknown and false are different states for enabled: the first leaves the key out, the second
// writes it, and so their digests differ.
void to_json(Json& json, const PluginLifecycleObservation& observation) {
  json = Json::object();
  json["host"] = observation.host;
  json["pluginID"] = encodable(observation.pluginID);
  json["scope"] = observation.scope;
  json["installed"] = observation.installed;
  json::setOptional(json, "enabled", observation.enabled);
  json::setOptional(json, "manifestDigest", encodable(observation.manifestDigest));
  json::setOptional(json, "sourceRevision", encodable(observation.sourceRevision));
  json::setOptional(json, "manifestPath", encodable(observation.manifestPath));
  json["components"] = encodable(observation.components);
  json["risks"] = encodable(observation.risks);
  json["state"] = encodable(observation.state);
}

// Fields are filled one by one, so an exception part-way leaves the observation partly overwritten
// and it should be discarded.
void from_json(const Json& json, PluginLifecycleObservation& observation) {
  json::requireObject(json, "PluginLifecycleObservation");
  observation.host = json::field<MCPHost>(json, "host");
  observation.pluginID = json::field<std::string>(json, "pluginID");
  observation.scope = json::field<PluginLifecycleScope>(json, "scope");
  observation.installed = json::field<bool>(json, "installed");
  observation.enabled = json::optionalField<bool>(json, "enabled");
  observation.manifestDigest = json::optionalField<std::string>(json, "manifestDigest");
  observation.sourceRevision = json::optionalField<std::string>(json, "sourceRevision");
  observation.manifestPath = json::optionalField<std::string>(json, "manifestPath");
  observation.components = json::field<std::vector<std::string>>(json, "components");
  observation.risks = json::field<std::vector<std::string>>(json, "risks");
  observation.state = json::field<std::string>(json, "state");
}

// The preview is not written, because it can be rebuilt from the program path and the arguments.
void to_json(Json& json, const PluginLifecycleCommand& command) {
  json = Json::object();
  json["schemaVersion"] = command.schemaVersion;
  json["host"] = command.host;
  json["pluginID"] = command.pluginID;
  json["action"] = command.action;
  json["scope"] = command.scope;
  json::setOptional(json, "expectedManifestDigest", command.expectedManifestDigest);
  json["workingDirectory"] = command.workingDirectory;
  json["executablePath"] = command.executablePath;
  json["arguments"] = command.arguments;
  json["keepData"] = command.keepData;
  json["createdAt"] = json::encode(command.createdAt);
}

// The struct's defaults do not fill gaps: a file without keepData is rejected and not read as
// false.
void from_json(const Json& json, PluginLifecycleCommand& command) {
  json::requireObject(json, "PluginLifecycleCommand");
  command.schemaVersion = json::field<std::int64_t>(json, "schemaVersion");
  command.host = json::field<MCPHost>(json, "host");
  command.pluginID = json::field<std::string>(json, "pluginID");
  command.action = json::field<PluginLifecycleAction>(json, "action");
  command.scope = json::field<PluginLifecycleScope>(json, "scope");
  command.expectedManifestDigest = json::optionalField<std::string>(json, "expectedManifestDigest");
  command.workingDirectory = json::field<std::string>(json, "workingDirectory");
  command.executablePath = json::field<std::string>(json, "executablePath");
  command.arguments = json::field<std::vector<std::string>>(json, "arguments");
  command.keepData = json::field<bool>(json, "keepData");
  command.createdAt = json::field<Date>(json, "createdAt");
}

// The planner both writes and hashes these bytes, so a change of formatting alters the hash even
// for an identical command.
std::string stagedCommandBytes(const PluginLifecycleCommand& command) {
  return json::writePrettySorted(Json(command));
}

PluginLifecycleCommand decodeStagedCommand(std::string_view bytes) {
  return json::decode<PluginLifecycleCommand>(json::parse(bytes));
}

std::string escapedArgumentList(const std::vector<std::string>& arguments) {
  // Only a failure to encode becomes an empty list, which lets the caller finish its metadata;
  // other exceptions pass through. The list "a/b" is written as ["a\/b"].
  try {
    return json::writeCompactSorted(Json(arguments), json::Slashes::escaped);
  } catch (const JsonEncodeError&) {
    return "[]";
  }
}

}  // namespace lumarc
