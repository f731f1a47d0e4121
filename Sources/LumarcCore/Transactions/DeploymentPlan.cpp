/*
 * Translates change plans, their changes and the skill install method to and from JSON, and
 * settles which kind a plan counts as. The record writers start from an empty object and hand
 * optionals to setOptional. The record readers first demand an object, then fill a local record
 * and move it into the caller's at the end. They check shape and types; the digest and the action
 * come through as plain text.
 */
#include "LumarcCore/Transactions/DeploymentPlan.hpp"

namespace lumarc {

// Returns the planType value as it stands: an unknown or empty one comes back unchanged and does
// not fall back to skill-deployment.
std::string planTypeOf(const DeploymentPlan& plan) {
  if (plan.metadata) {
    if (auto found = plan.metadata->find("planType"); found != plan.metadata->end()) return found->second;
  }
  return std::string(kPlanTypeSkillDeployment);
}

std::string_view toString(SkillInstallMethod method) noexcept {
  switch (method) {
    case SkillInstallMethod::symlink: return "symlink";
    case SkillInstallMethod::copy: return "copy";
  }
  // Reached only by a value outside the enumeration, such as one cast from an integer; the switch
  // covers both named methods.
  return "symlink";
}

std::optional<SkillInstallMethod> parseSkillInstallMethod(std::string_view rawValue) noexcept {
  // Comparing with toString's own output keeps the two directions in step. A new method also has
  // to join kAllSkillInstallMethods, or its text would be written but not read back.
  for (SkillInstallMethod method : kAllSkillInstallMethods) {
    if (toString(method) == rawValue) return method;
  }
  return std::nullopt;
}

void to_json(Json& json, const PlannedChange& change) {
  json = Json::object();
  // Optional keys must be spelled as in from_json: a differing one would be read as absent, with
  // no error.
  json::setOptional(json, "scope", change.scope);
  json["action"] = change.action;
  json["relativePath"] = change.relativePath;
  json::setOptional(json, "beforeHash", change.beforeHash);
  json::setOptional(json, "afterHash", change.afterHash);
  json["unifiedDiff"] = change.unifiedDiff;
}

void from_json(const Json& json, PlannedChange& change) {
  json::requireObject(json, "PlannedChange");
  PlannedChange decoded;
  decoded.scope = json::optionalField<std::string>(json, "scope");
  decoded.action = json::field<std::string>(json, "action");
  decoded.relativePath = json::field<std::string>(json, "relativePath");
  decoded.beforeHash = json::optionalField<std::string>(json, "beforeHash");
  decoded.afterHash = json::optionalField<std::string>(json, "afterHash");
  decoded.unifiedDiff = json::field<std::string>(json, "unifiedDiff");
  // Assigned last: if a field above throws, the caller's record keeps its former content.
  change = std::move(decoded);
}

void to_json(Json& json, const DeploymentPlan& plan) {
  json = Json::object();
  json["id"] = json::encode(plan.id);
  json["projectPath"] = plan.projectPath;
  json["createdAt"] = json::encode(plan.createdAt);
  json["digest"] = plan.digest;
  // The array keeps plan order, which the digest text follows; reordering the changes here would
  // give a loaded plan another digest.
  json["changes"] = Json(plan.changes);
  json["warnings"] = Json(plan.warnings);
  json["isApplied"] = plan.isApplied;
  json::setOptional(json, "metadata", plan.metadata);
  json::setOptional(json, "ownershipReceipt", plan.ownershipReceipt);
  json::setOptional(json, "observations", plan.observations);
  json::setOptional(json, "manifestDigest", plan.manifestDigest);
  json::setOptional(json, "selectedSkills", plan.selectedSkills);
}

void from_json(const Json& json, DeploymentPlan& plan) {
  json::requireObject(json, "DeploymentPlan");
  DeploymentPlan decoded;
  decoded.id = json::field<Uuid>(json, "id");
  decoded.projectPath = json::field<std::string>(json, "projectPath");
  decoded.createdAt = json::field<Date>(json, "createdAt");
  decoded.digest = json::field<std::string>(json, "digest");
  decoded.changes = json::field<std::vector<PlannedChange>>(json, "changes");
  decoded.warnings = json::field<std::vector<std::string>>(json, "warnings");
  decoded.isApplied = json::field<bool>(json, "isApplied");
  decoded.metadata = json::optionalField<std::map<std::string, std::string>>(json, "metadata");
  decoded.ownershipReceipt = json::optionalField<ProjectOwnershipReceipt>(json, "ownershipReceipt");
  decoded.observations = json::optionalField<std::vector<PlannedObservation>>(json, "observations");
  decoded.manifestDigest = json::optionalField<std::string>(json, "manifestDigest");
  decoded.selectedSkills = json::optionalField<std::vector<std::string>>(json, "selectedSkills");
  plan = std::move(decoded);
}

void to_json(Json& json, SkillInstallMethod method) { json = std::string(toString(method)); }

void from_json(const Json& json, SkillInstallMethod& method) {
  const auto rawValue = json::decode<std::string>(json);
  const auto parsed = parseSkillInstallMethod(rawValue);
  // Unknown text is an error here, where the parser just returns nothing; the caller's method is
  // still untouched.
  if (!parsed) throw JsonDecodeError("", "not a skill install method: " + rawValue);
  method = *parsed;
}

}  // namespace lumarc
