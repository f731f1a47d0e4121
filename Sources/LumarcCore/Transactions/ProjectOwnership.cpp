/*
 * Converts planned observations and ownership receipts to and from JSON objects. Each decoder
 * insists on an object, fills a local value and moves it into the target last, so a missing or
 * mistyped member leaves the caller's value untouched. Writer and reader spell the keys
 * separately, so a renamed key has to change in both.
 */
#include "LumarcCore/Transactions/ProjectOwnership.hpp"

namespace lumarc {

void to_json(Json& json, const PlannedObservation& observation) {
  // Starting from a fresh object drops whatever the caller's json held, so no stale optional key
  // survives when its field is absent.
  json = Json::object();
  json::setOptional(json, "scope", observation.scope);
  json["relativePath"] = observation.relativePath;
  json::setOptional(json, "contentHash", observation.contentHash);
}

void from_json(const Json& json, PlannedObservation& observation) {
  json::requireObject(json, "PlannedObservation");
  PlannedObservation decoded;
  decoded.scope = json::optionalField<std::string>(json, "scope");
  decoded.relativePath = json::field<std::string>(json, "relativePath");
  decoded.contentHash = json::optionalField<std::string>(json, "contentHash");
  observation = std::move(decoded);
}

void to_json(Json& json, const ProjectOwnershipReceipt& receipt) {
  json = Json::object();
  json["lockHash"] = receipt.lockHash;
  json["skillHashes"] = Json(receipt.skillHashes);
  json::setOptional(json, "ruleHashes", receipt.ruleHashes);
  json::setOptional(json, "ruleSeparators", receipt.ruleSeparators);
  json::setOptional(json, "createdRuleFiles", receipt.createdRuleFiles);
}

void from_json(const Json& json, ProjectOwnershipReceipt& receipt) {
  json::requireObject(json, "ProjectOwnershipReceipt");
  // A new receipt rather than the target itself: optionals the target held before cannot linger
  // when their keys are absent.
  ProjectOwnershipReceipt decoded;
  decoded.lockHash = json::field<std::string>(json, "lockHash");
  decoded.skillHashes = json::field<std::map<std::string, std::string>>(json, "skillHashes");
  decoded.ruleHashes = json::optionalField<std::map<std::string, std::string>>(json, "ruleHashes");
  decoded.ruleSeparators = json::optionalField<std::map<std::string, std::string>>(json, "ruleSeparators");
  decoded.createdRuleFiles = json::optionalField<std::vector<std::string>>(json, "createdRuleFiles");
  receipt = std::move(decoded);
}

}  // namespace lumarc
