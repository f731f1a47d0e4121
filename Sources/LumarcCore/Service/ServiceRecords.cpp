/*
 * Converts the two service records to and from JSON, one writer and one reader for each. The key
 * strings in a pair must stay the same: after a one-sided rename, the reader no longer finds what
 * the writer wrote.
 */
#include "LumarcCore/Service/ServiceRecords.hpp"

namespace lumarc {

void to_json(Json& json, const ProjectServiceSummary& summary) {
  // Starts from a fresh object, so keys already held by the target do not survive into the result.
  json = Json::object();
  json["id"] = json::encode(summary.id);
  json["name"] = summary.name;
  json["path"] = summary.path;
  json["agents"] = summary.agents;
  json["desiredSkillIDs"] = summary.desiredSkillIDs;
  json["observedSkillIDs"] = summary.observedSkillIDs;
  json["instructionIDs"] = summary.instructionIDs;
  json["lockStatus"] = summary.lockStatus;
  json["issues"] = summary.issues;
  json["skillObservations"] = json::encode(summary.skillObservations);
}

void from_json(const Json& json, ProjectServiceSummary& summary) {
  json::requireObject(json, "ProjectServiceSummary");
  // Fields are filled one at a time, straight into the caller's record. If a later key is missing
  // or has the wrong type, the earlier fields are already overwritten, so a record whose decoding
  // threw should be discarded.
  summary.id = json::field<Uuid>(json, "id");
  summary.name = json::field<std::string>(json, "name");
  summary.path = json::field<std::string>(json, "path");
  summary.agents = json::field<std::vector<std::string>>(json, "agents");
  summary.desiredSkillIDs = json::field<std::vector<std::string>>(json, "desiredSkillIDs");
  summary.observedSkillIDs = json::field<std::vector<std::string>>(json, "observedSkillIDs");
  summary.instructionIDs = json::field<std::vector<std::string>>(json, "instructionIDs");
  summary.lockStatus = json::field<std::string>(json, "lockStatus");
  summary.issues = json::field<std::vector<std::string>>(json, "issues");
  summary.skillObservations = json::field<std::vector<ProjectSkillObservation>>(json, "skillObservations");
}

void to_json(Json& json, const ApplyServiceResult& result) {
  json = Json::object();
  json["operationID"] = json::encode(result.operationID);
  json["planID"] = json::encode(result.planID);
  json["planDigest"] = result.planDigest;
  json["changedPaths"] = result.changedPaths;
  json["journalPath"] = result.journalPath;
  json::setOptional(json, "message", result.message);
}

void from_json(const Json& json, ApplyServiceResult& result) {
  json::requireObject(json, "ApplyServiceResult");
  result.operationID = json::field<Uuid>(json, "operationID");
  result.planID = json::field<Uuid>(json, "planID");
  result.planDigest = json::field<std::string>(json, "planDigest");
  result.changedPaths = json::field<std::vector<std::string>>(json, "changedPaths");
  result.journalPath = json::field<std::string>(json, "journalPath");
  // The one key whose absence is accepted. A mismatch with the writer's spelling would raise no
  // error here; the message would just come back empty.
  result.message = json::optionalField<std::string>(json, "message");
}

}  // namespace lumarc
