#pragma once

// The records of a source preview: one `SourcePreviewRecord` per previewed repository or local folder, stored
// as `<previews root>/<ID>/preview.json` beside its `checkout/`, with one `SourceSkillCandidate` per folder
// of the checkout that holds a `SKILL.md`. Plain values, compared field by field (array order included).
//
// JSON: keys equal the field names; every key is required on reading except `requestedRef`, which is left
// out when absent, and a candidate's `notes`, left out when empty. `id` is the upper-case UUID text, `createdAt` the ISO form with whole seconds and "Z"
// (a fraction of a second does not decode). A candidate state is one of its five raw values exactly.
// Decoding failures are JsonDecodeError.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

// The review state of a candidate, taken from its path.
enum class SourceCandidateState { promoted, inProgress, deprecated, misc, other };

inline constexpr std::array<SourceCandidateState, 5> kAllSourceCandidateStates = {
    SourceCandidateState::promoted, SourceCandidateState::inProgress, SourceCandidateState::deprecated,
    SourceCandidateState::misc, SourceCandidateState::other};

// "promoted", "in-progress", "deprecated", "misc", "other".
std::string_view toString(SourceCandidateState state) noexcept;
// Exactly one of the five raw values (case-sensitive); nothing for any other text.
std::optional<SourceCandidateState> parseSourceCandidateState(std::string_view rawValue) noexcept;

void to_json(Json& json, SourceCandidateState state);
void from_json(const Json& json, SourceCandidateState& state);

// One folder of a previewed source that holds a SKILL.md.
struct SourceSkillCandidate {
  std::string id;            // the record's namespace, "/" and the folder name (not unique within a record)
  std::string path;          // relative to the checkout, "/"-joined; "." for the checkout itself; unique
  std::string slug;          // the folder's own name
  std::string declaredName;  // SKILL.md header "name", else the folder name
  std::string description;   // SKILL.md header "description", else empty
  std::string category;      // the path component after "skills", else "other"
  SourceCandidateState state = SourceCandidateState::other;
  std::string contentHash;  // the folder's content hash; empty when its analysis failed
  std::int64_t fileCount = 0;
  std::int64_t bytes = 0;
  std::vector<std::string> issues;  // empty for a sound folder, else why its analysis failed
  // Notes that do not stop its import, such as "头部无法读取" (SkillHeaderYaml.hpp).
  std::vector<std::string> notes;

  bool operator==(const SourceSkillCandidate&) const = default;
};

void to_json(Json& json, const SourceSkillCandidate& candidate);
void from_json(const Json& json, SourceSkillCandidate& candidate);

struct SourcePreviewRecord {
  std::int64_t schemaVersion = 1;  // 1 when written; any integer decodes
  Uuid id;                         // the preview identifier, also its folder's name
  std::string inputURL;            // the address given; for a local folder its resolved path
  std::optional<std::string> requestedRef;
  std::string canonicalURL;    // for a local folder, equal to inputURL
  std::string namespace_;      // key "namespace"; "source" for a local folder
  std::string resolvedCommit;  // the checked-out commit, or a local folder's fingerprint
  Date createdAt{};
  std::string workspacePath;  // the scanned checkout, resolved; informational
  std::string licenseEvidence;
  std::vector<SourceSkillCandidate> candidates;
  std::map<std::string, std::int64_t> excludedCounts;  // candidates per state raw value, only states present
  std::vector<std::string> warnings;

  bool operator==(const SourcePreviewRecord&) const = default;
};

void to_json(Json& json, const SourcePreviewRecord& record);
void from_json(const Json& json, SourcePreviewRecord& record);

}  // namespace lumarc
