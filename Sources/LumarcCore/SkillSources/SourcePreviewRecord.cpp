/*
 * Converts preview records, their candidates and candidate states to and from JSON. The
 * conversions nest: a record's candidate list goes through the candidate functions, and these go
 * through the state functions, which share the one spelling table in toString. Both struct readers
 * decode into a local value and assign it last, so a decoding failure at any depth leaves the
 * caller's object as it was. A field added to a writer needs its counterpart in the reader, and an
 * optional one if records already stored are to stay readable.
 */
#include "LumarcCore/SkillSources/SourcePreviewRecord.hpp"

#include <utility>

namespace lumarc {

std::string_view toString(SourceCandidateState state) noexcept {
  switch (state) {
    case SourceCandidateState::promoted:
      return "promoted";
    case SourceCandidateState::inProgress:
      return "in-progress";
    case SourceCandidateState::deprecated:
      return "deprecated";
    case SourceCandidateState::misc:
      return "misc";
    case SourceCandidateState::other:
      return "other";
  }
  // Reached only by a value outside the enumeration, which is then written as "other" and reads
  // back as that state.
  return "other";
}

// Compares against toString for each listed state, so the spellings live in one place:
// "in-progress" matches at the second entry, "In-Progress" at none. A new state must also join
// kAllSourceCandidateStates, or its own written text would be rejected on reading.
std::optional<SourceCandidateState> parseSourceCandidateState(std::string_view rawValue) noexcept {
  for (SourceCandidateState state : kAllSourceCandidateStates) {
    if (toString(state) == rawValue) return state;
  }
  return std::nullopt;
}

void to_json(Json& json, SourceCandidateState state) {
  json = std::string(toString(state));
}

// The state is assigned only after the text was recognised. Unknown text is an error here rather
// than a fall back to "other", so a misspelt state makes the whole record fail to decode.
void from_json(const Json& json, SourceCandidateState& state) {
  const auto rawValue = json::decode<std::string>(json);
  const auto parsed = parseSourceCandidateState(rawValue);
  if (!parsed) throw JsonDecodeError("", "unknown candidate state \"" + rawValue + "\"");
  state = *parsed;
}

void to_json(Json& json, const SourceSkillCandidate& candidate) {
  json = Json::object();
  json["id"] = candidate.id;
  json["path"] = candidate.path;
  json["slug"] = candidate.slug;
  json["declaredName"] = candidate.declaredName;
  json["description"] = candidate.description;
  json["category"] = candidate.category;
  json["state"] = Json(candidate.state);
  json["contentHash"] = candidate.contentHash;
  json["fileCount"] = candidate.fileCount;
  json["bytes"] = candidate.bytes;
  // Written even when empty, unlike the notes below, because reading requires this key.
  json["issues"] = Json(candidate.issues);
  if (!candidate.notes.empty()) json["notes"] = Json(candidate.notes);
}

void from_json(const Json& json, SourceSkillCandidate& candidate) {
  json::requireObject(json, "SourceSkillCandidate");
  SourceSkillCandidate decoded;
  decoded.id = json::field<std::string>(json, "id");
  decoded.path = json::field<std::string>(json, "path");
  decoded.slug = json::field<std::string>(json, "slug");
  decoded.declaredName = json::field<std::string>(json, "declaredName");
  decoded.description = json::field<std::string>(json, "description");
  decoded.category = json::field<std::string>(json, "category");
  decoded.state = json::field<SourceCandidateState>(json, "state");
  decoded.contentHash = json::field<std::string>(json, "contentHash");
  decoded.fileCount = json::field<std::int64_t>(json, "fileCount");
  decoded.bytes = json::field<std::int64_t>(json, "bytes");
  decoded.issues = json::field<std::vector<std::string>>(json, "issues");
  // A missing key becomes an empty list, the counterpart of the writer leaving empty notes out, so
  // such a candidate compares equal after a round trip.
  decoded.notes = json::optionalField<std::vector<std::string>>(json, "notes").value_or(std::vector<std::string>{});
  candidate = std::move(decoded);
}

void to_json(Json& json, const SourcePreviewRecord& record) {
  json = Json::object();
  json["schemaVersion"] = record.schemaVersion;
  json["id"] = json::encode(record.id);
  json["inputURL"] = record.inputURL;
  json::setOptional(json, "requestedRef", record.requestedRef);
  json["canonicalURL"] = record.canonicalURL;
  json["namespace"] = record.namespace_;
  json["resolvedCommit"] = record.resolvedCommit;
  json["createdAt"] = json::encode(record.createdAt);
  json["workspacePath"] = record.workspacePath;
  json["licenseEvidence"] = record.licenseEvidence;
  json["candidates"] = Json(record.candidates);
  json["excludedCounts"] = Json(record.excludedCounts);
  json["warnings"] = Json(record.warnings);
}

void from_json(const Json& json, SourcePreviewRecord& record) {
  json::requireObject(json, "SourcePreviewRecord");
  SourcePreviewRecord decoded;
  // The number is only decoded here. Refusing a version is left to the users of the record;
  // SourceSkillImport::sourceForImport accepts 1 alone.
  decoded.schemaVersion = json::field<std::int64_t>(json, "schemaVersion");
  decoded.id = json::field<Uuid>(json, "id");
  decoded.inputURL = json::field<std::string>(json, "inputURL");
  decoded.requestedRef = json::optionalField<std::string>(json, "requestedRef");
  decoded.canonicalURL = json::field<std::string>(json, "canonicalURL");
  decoded.namespace_ = json::field<std::string>(json, "namespace");
  decoded.resolvedCommit = json::field<std::string>(json, "resolvedCommit");
  decoded.createdAt = json::field<Date>(json, "createdAt");
  decoded.workspacePath = json::field<std::string>(json, "workspacePath");
  decoded.licenseEvidence = json::field<std::string>(json, "licenseEvidence");
  decoded.candidates = json::field<std::vector<SourceSkillCandidate>>(json, "candidates");
  decoded.excludedCounts = json::field<std::map<std::string, std::int64_t>>(json, "excludedCounts");
  decoded.warnings = json::field<std::vector<std::string>>(json, "warnings");
  record = std::move(decoded);
}

}  // namespace lumarc
