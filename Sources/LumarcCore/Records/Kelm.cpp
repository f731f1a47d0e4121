/*
 * Converts the snapshot and its two nested records to and from JSON. The snapshot's converters
 * hand the candidate list and the exclusion counts to the converters of those types, so a key is
 * spelled only in the pair of functions for its own record.
 */
#include "LumarcCore/Records/Kelm.hpp"

namespace lumarc {

void to_json(Json& json, const KelmCandidate& candidate) {
  json = Json::object();
  json["name"] = candidate.name;
  json["category"] = candidate.category;
  json["path"] = candidate.path;
}

// The fields are assigned one after another, so a throw on a later key leaves the earlier ones
// already overwritten; use the candidate only after a normal return.
void from_json(const Json& json, KelmCandidate& candidate) {
  json::requireObject(json, "KelmCandidate");
  candidate.name = json::field<std::string>(json, "name");
  candidate.category = json::field<std::string>(json, "category");
  candidate.path = json::field<std::string>(json, "path");
}

void to_json(Json& json, const KelmExcluded& excluded) {
  json = Json::object();
  json["misc"] = excluded.misc;
  // The hyphenated key must match the one read in from_json below, since it cannot be derived from
  // the field name.
  json["in-progress"] = excluded.inProgress;
  json["deprecated"] = excluded.deprecated;
}

void from_json(const Json& json, KelmExcluded& excluded) {
  json::requireObject(json, "KelmExcluded");
  excluded.misc = json::field<std::int64_t>(json, "misc");
  excluded.inProgress = json::field<std::int64_t>(json, "in-progress");
  excluded.deprecated = json::field<std::int64_t>(json, "deprecated");
}

void to_json(Json& json, const KelmSnapshot& snapshot) {
  json = Json::object();
  json["url"] = snapshot.url;
  json["commit"] = snapshot.commit;
  json["version"] = snapshot.version;
  json["license"] = snapshot.license;
  json["capturedOn"] = snapshot.capturedOn;
  json["network"] = snapshot.network;
  json["candidates"] = snapshot.candidates;
  json["excluded"] = snapshot.excluded;
}

void from_json(const Json& json, KelmSnapshot& snapshot) {
  // Checked before any field is read, so a value that is not an object fails with the record's
  // name and leaves the snapshot untouched.
  json::requireObject(json, "KelmSnapshot");
  snapshot.url = json::field<std::string>(json, "url");
  snapshot.commit = json::field<std::string>(json, "commit");
  snapshot.version = json::field<std::string>(json, "version");
  snapshot.license = json::field<std::string>(json, "license");
  snapshot.capturedOn = json::field<std::string>(json, "capturedOn");
  snapshot.network = json::field<bool>(json, "network");
  snapshot.candidates = json::field<std::vector<KelmCandidate>>(json, "candidates");
  snapshot.excluded = json::field<KelmExcluded>(json, "excluded");
}

}  // namespace lumarc
