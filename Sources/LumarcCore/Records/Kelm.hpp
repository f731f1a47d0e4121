#pragma once

// The upstream-collection snapshot (kelm.json among the core's resources): one external collection of
// skills as it stood when it was captured. Carried unchanged in the application snapshot; no rule of the
// system depends on its values, and the system never writes the file.
//
// JSON: keys equal the field names except "in-progress" (KelmExcluded::inProgress); every key is required
// and unknown keys are ignored; decoding throws JsonDecodeError.

#include <cstdint>
#include <string>
#include <vector>

#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

struct KelmCandidate {
  std::string name;
  std::string category;
  std::string path;  // location of the skill inside the collection

  const std::string& id() const { return path; }

  bool operator==(const KelmCandidate&) const = default;
};

void to_json(Json& json, const KelmCandidate& candidate);
void from_json(const Json& json, KelmCandidate& candidate);

// How many skills of the collection were left out, by kind.
struct KelmExcluded {
  std::int64_t misc = 0;
  std::int64_t inProgress = 0;  // JSON key "in-progress"
  std::int64_t deprecated = 0;

  bool operator==(const KelmExcluded&) const = default;
};

void to_json(Json& json, const KelmExcluded& excluded);
void from_json(const Json& json, KelmExcluded& excluded);

struct KelmSnapshot {
  std::string url;
  std::string commit;
  std::string version;
  std::string license;
  std::string capturedOn;  // as written; never parsed as a date
  bool network = false;
  std::vector<KelmCandidate> candidates;
  KelmExcluded excluded;

  bool operator==(const KelmSnapshot&) const = default;
};

void to_json(Json& json, const KelmSnapshot& snapshot);
void from_json(const Json& json, KelmSnapshot& snapshot);

}  // namespace lumarc
