#pragma once

// Where a skill taken from a previewed source came from. The library stores it whole as the origin of a
// library record (index.json) and import compares it whole; the skill search reads its url and path.
//
// JSON: an object whose keys are the field names; all six keys are required, unknown keys are ignored, and
// there is no schema version of its own. Decoding throws JsonDecodeError.

#include <map>
#include <string>

#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

struct SourceSkillOrigin {
  std::string url;              // the source's canonical address
  std::string commit;           // the resolved commit
  std::string path;             // the candidate's path inside the source ("." for the checkout root)
  std::string contentHash;      // the candidate's content hash at preview time
  std::string licenseEvidence;  // what the preview found out about the licence
  std::map<std::string, std::string> licenseHashes;  // licence file name -> lower-case hex SHA-256

  bool operator==(const SourceSkillOrigin&) const = default;
};

void to_json(Json& json, const SourceSkillOrigin& origin);
void from_json(const Json& json, SourceSkillOrigin& origin);

}  // namespace lumarc
