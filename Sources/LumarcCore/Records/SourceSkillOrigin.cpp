/*
 * Converts a SourceSkillOrigin to and from its JSON object; both directions spell the same six
 * keys, so a key renamed in one must be renamed in the other or stored origins no longer decode.
 */
#include "LumarcCore/Records/SourceSkillOrigin.hpp"

namespace lumarc {

void to_json(Json& json, const SourceSkillOrigin& origin) {
  json = Json::object();
  json["url"] = origin.url;
  json["commit"] = origin.commit;
  json["path"] = origin.path;
  json["contentHash"] = origin.contentHash;
  json["licenseEvidence"] = origin.licenseEvidence;
  json["licenseHashes"] = origin.licenseHashes;
}

void from_json(const Json& json, SourceSkillOrigin& origin) {
  // Fields are assigned one by one, so a throw at "path" leaves url and commit already
  // overwritten.
  json::requireObject(json, "SourceSkillOrigin");
  origin.url = json::field<std::string>(json, "url");
  origin.commit = json::field<std::string>(json, "commit");
  origin.path = json::field<std::string>(json, "path");
  origin.contentHash = json::field<std::string>(json, "contentHash");
  origin.licenseEvidence = json::field<std::string>(json, "licenseEvidence");
  origin.licenseHashes = json::field<std::map<std::string, std::string>>(json, "licenseHashes");
}

}  // namespace lumarc
