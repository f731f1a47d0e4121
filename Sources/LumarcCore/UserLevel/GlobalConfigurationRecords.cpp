/*
 * Converts the user-level records to and from JSON, and the restore mode to and from its text. A
 * state nests its selection and its managed resources, whose own converters run through the JSON
 * library, so a failure in an inner record ends the decoding of the whole state. Each reader fills
 * a local value and moves it out at the end, which leaves the caller's object unchanged when a
 * field throws.
 */
#include "LumarcCore/UserLevel/GlobalConfigurationRecords.hpp"

#include <utility>

#include "LumarcCore/Records/RawValueEnum.hpp"
#include "LumarcCore/Support/Base64.hpp"

namespace lumarc {

namespace {

// Base64 lets the rules bytes travel as JSON text unchanged. An absent value writes no key, which
// optionalBytes reads back as absent.
void setBytes(Json& json, std::string_view key, const std::optional<std::string>& bytes) {
  if (bytes) json[std::string(key)] = base64::encode(*bytes);
}

std::optional<std::string> optionalBytes(const Json& json, std::string_view key) {
  const auto text = json::optionalField<std::string>(json, key);
  if (!text) return std::nullopt;
  auto bytes = base64::decode(*text);
  // Damaged text must not pass as an absent value, or a recorded original would look as if there
  // had been none.
  if (!bytes) throw JsonDecodeError(std::string(key), "not standard Base64");
  return bytes;
}

}  // namespace

std::string_view toString(GlobalRestoreMode mode) noexcept {
  switch (mode) {
    case GlobalRestoreMode::baseline: return "baseline";
    case GlobalRestoreMode::keepFiles: return "keepFiles";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast; being noexcept,
  // the function answers with text instead of throwing.
  return "baseline";
}

// Searches the array of modes, so a new mode has to be added there as well as to the switch in
// toString, or its text will not parse.
std::optional<GlobalRestoreMode> parseGlobalRestoreMode(std::string_view rawValue) noexcept {
  return rawvalue::find<GlobalRestoreMode>(kAllGlobalRestoreModes, rawValue);
}

void to_json(Json& json, const GlobalConfigurationDraft& draft) {
  json = Json::object();
  // Both lists are written even when empty, because the reader requires their keys.
  json["skillIDs"] = Json(draft.skillIDs);
  json["instructionIDs"] = Json(draft.instructionIDs);
  json::setOptional(json, "installMethod", draft.installMethod);
}

void from_json(const Json& json, GlobalConfigurationDraft& draft) {
  json::requireObject(json, "GlobalConfigurationDraft");
  GlobalConfigurationDraft decoded;
  decoded.skillIDs = json::field<std::vector<std::string>>(json, "skillIDs");
  decoded.instructionIDs = json::field<std::vector<std::string>>(json, "instructionIDs");
  decoded.installMethod = json::optionalField<SkillInstallMethod>(json, "installMethod");
  draft = std::move(decoded);
}

void to_json(Json& json, const GlobalManagedResource& resource) {
  json = Json::object();
  json["hash"] = resource.hash;
  // Written on its own condition, separately from baselineHash, so neither direction enforces that
  // the two occur together.
  if (resource.baselineID) json["baselineID"] = json::encode(*resource.baselineID);
  json::setOptional(json, "baselineHash", resource.baselineHash);
  setBytes(json, "originalRules", resource.originalRules);
  setBytes(json, "writtenRules", resource.writtenRules);
}

void from_json(const Json& json, GlobalManagedResource& resource) {
  json::requireObject(json, "GlobalManagedResource");
  GlobalManagedResource decoded;
  decoded.hash = json::field<std::string>(json, "hash");
  decoded.baselineID = json::optionalField<Uuid>(json, "baselineID");
  decoded.baselineHash = json::optionalField<std::string>(json, "baselineHash");
  decoded.originalRules = optionalBytes(json, "originalRules");
  decoded.writtenRules = optionalBytes(json, "writtenRules");
  resource = std::move(decoded);
}

void to_json(Json& json, const GlobalConfigurationState& state) {
  json = Json::object();
  json["schemaVersion"] = state.schemaVersion;
  json["revision"] = json::encode(state.revision);
  json["host"] = Json(state.host);
  json["skillsPath"] = state.skillsPath;
  json["rulesPath"] = state.rulesPath;
  json["selection"] = Json(state.selection);
  json["managed"] = json::encode(state.managed);
}

void from_json(const Json& json, GlobalConfigurationState& state) {
  json::requireObject(json, "GlobalConfigurationState");
  GlobalConfigurationState decoded;
  // The number is only read here and not compared, so a caller has to test it before relying on
  // the other fields.
  decoded.schemaVersion = json::field<std::int64_t>(json, "schemaVersion");
  decoded.revision = json::field<Uuid>(json, "revision");
  decoded.host = json::field<MCPHost>(json, "host");
  decoded.skillsPath = json::field<std::string>(json, "skillsPath");
  decoded.rulesPath = json::field<std::string>(json, "rulesPath");
  decoded.selection = json::field<GlobalConfigurationDraft>(json, "selection");
  // The keys are taken as they stand: whether each path belongs to the host is not decided during
  // decoding.
  decoded.managed = json::field<std::map<std::string, GlobalManagedResource>>(json, "managed");
  state = std::move(decoded);
}

}  // namespace lumarc
