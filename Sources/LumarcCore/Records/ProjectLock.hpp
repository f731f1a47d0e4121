#pragma once

// The two documents the system keeps for a deployed project, in the project's state folder under the data root
// (where they live and how they are loaded: ProjectLockStore.hpp):
//
//   ProjectManifest      `lumarc.json`       the desired selection: hosts, skills, rule fragments, rule block
//   ProjectLockDocument  `lumarc.lock.json`  the exact revisions the last applied plan put in place, bound to the
//                                            manifest by the manifest's digest
//
// plus the host table (AgentDeploymentAdapter: where a host's skills and rule file live in a project) and the
// error every check here throws (ProjectLockError).
//
// Building a manifest from values normalises its three lists (trimmed, empties dropped, duplicates removed,
// sorted); decoding keeps them exactly as stored, and the digest is taken over them as they are. Building a lock
// sorts its skills and fragments by identifier, and a locked skill's files by path; decoding does not sort.
//
// File forms (`encodedData`): JSON, pretty-printed, keys sorted, "/" unescaped, one final line feed. The
// manifest's canonical form (`canonicalData`) is the same JSON without any white space and without the line
// feed; `digest` is "sha256:" + the SHA-256 of it. Decoding requires every key except a lock's
// `managementRevision` and a locked skill's `declaredVersion`; it throws JsonDecodeError (the lock store turns
// that into ProjectLockError::corruptManifest / corruptLock).
//
// Checks:
//   ProjectManifest::validated()            invalidManifest (schema, rule block), unsupportedAgent,
//                                           unsafeRelativePath (skill and fragment identifiers)
//   AgentDeploymentAdapter::targets(for:)   the above, and invalidManifest "至少选择一个目标 agent"
//   ProjectLockDocument::validate(against:) the above, lockStale, unsafeRelativePath (a skill's sourcePath)
// All values are plain and thread-safe; nothing here touches the disk.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

class ProjectLockError : public LumarcCodedError {
 public:
  enum class Case { corruptManifest, corruptLock, invalidManifest, unsupportedAgent, unsafeRelativePath, lockStale };

  static ProjectLockError corruptManifest(std::string path);   // "PROJECT_MANIFEST_CORRUPT"
  static ProjectLockError corruptLock(std::string path);       // "PROJECT_LOCK_CORRUPT"
  static ProjectLockError invalidManifest(std::string detail); // "PROJECT_MANIFEST_INVALID"
  static ProjectLockError unsupportedAgent(std::string agent); // "AGENT_UNSUPPORTED"
  static ProjectLockError unsafeRelativePath(std::string path);// "PATH_OUTSIDE_ROOT"
  static ProjectLockError lockStale();                         // "PROJECT_LOCK_STALE"

  static std::string_view codeOf(Case kind) noexcept;

  Case kind() const noexcept { return kind_; }
  // The path, detail or host the message names; absent for lockStale.
  const std::optional<std::string>& payload() const noexcept { return payload_; }

  bool operator==(const ProjectLockError& other) const noexcept {
    return kind_ == other.kind_ && payload_ == other.payload_;
  }

  // The detail texts of invalidManifest.
  static std::string unsupportedSchemaDetail(std::int64_t schemaVersion);  // "不支持的 schemaVersion 2"
  static constexpr std::string_view invalidRuleBlockDetail = "ruleBlockID 无效";
  static constexpr std::string_view noAgentDetail = "至少选择一个目标 agent";

 private:
  ProjectLockError(Case kind, std::optional<std::string> payload);

  Case kind_;
  std::optional<std::string> payload_;
};

struct ProjectManifest {
  std::int64_t schemaVersion = 1;
  std::vector<std::string> agents;
  std::vector<std::string> skills;
  std::vector<std::string> instructions;
  std::string ruleBlockID;

  ProjectManifest() = default;
  // Normalises agents, skills and instructions (see normalized); schemaVersion and ruleBlockID stay as passed.
  ProjectManifest(std::int64_t schemaVersion, std::vector<std::string> agents, std::vector<std::string> skills,
                  std::vector<std::string> instructions, std::string ruleBlockID);

  // Each entry trimmed of white space and line breaks, empty entries dropped, canonically equal duplicates
  // removed (the first kept), the rest sorted by text::compare.
  static std::vector<std::string> normalized(const std::vector<std::string>& values);

  // Throws ProjectLockError; see the header comment for the order of the checks.
  void validated() const;

  std::string encodedData() const;    // the file form of lumarc.json
  std::string canonicalData() const;  // compact, sorted keys, no final line feed
  std::string digest() const;         // "sha256:" + 64 lower-case hexadecimal digits

  bool operator==(const ProjectManifest&) const = default;
};

// Where one host's content goes inside a project.
struct ProjectDeploymentTarget {
  std::string agent;
  std::string skillsRoot;        // project-relative folder of the host's skill folders
  std::string instructionsFile;  // project-relative rule file holding the managed block
  std::string ruleBlockID;

  bool operator==(const ProjectDeploymentTarget&) const = default;
};

namespace AgentDeploymentAdapter {
// "codex" -> ".agents/skills", "AGENTS.md"; "claude-code" -> ".claude/skills", "CLAUDE.md". Host names are
// compared exactly; any other name gives nothing.
std::optional<ProjectDeploymentTarget> target(std::string_view agent, std::string_view ruleBlockID);
// One target per host of the manifest, in the manifest's order. Validates the manifest first; a manifest
// without hosts is invalidManifest "至少选择一个目标 agent".
std::vector<ProjectDeploymentTarget> targets(const ProjectManifest& manifest);
// "claude-code", "codex".
const std::vector<std::string>& supportedAgents();
}  // namespace AgentDeploymentAdapter

// One skill revision as a lock pins it.
struct LockedSkillRevision {
  std::string id;
  std::string sourceId;
  std::string sourcePath;  // relative to the skill's source; may be empty
  std::optional<std::string> declaredVersion;
  std::string contentHash;
  std::string licenseReview;
  std::vector<SkillAssetFile> files;

  LockedSkillRevision() = default;
  // Sorts files by path.
  LockedSkillRevision(std::string id, std::string sourceId, std::string sourcePath,
                      std::optional<std::string> declaredVersion, std::string contentHash, std::string licenseReview,
                      std::vector<SkillAssetFile> files);

  bool operator==(const LockedSkillRevision&) const = default;
};

// One rule fragment as a lock pins it.
struct LockedInstructionRevision {
  std::string id;
  std::string sourcePath;  // "templates/agents/<id>.md" as the planner writes it
  std::string sha256;      // of the fragment text's UTF-8 bytes
  std::int64_t bytes = 0;

  bool operator==(const LockedInstructionRevision&) const = default;
};

struct ProjectLockDocument {
  static constexpr std::string_view contentHashAlgorithm = "sha256:path-content-executable:v1";
  static constexpr std::string_view objectStoreLayout = "objects/sha256";
  static constexpr std::string_view currentAdapterVersion = "native-macos-1";

  std::int64_t schemaVersion = 1;
  std::string manifestDigest;
  std::string hashAlgorithm;
  std::string objectStore;
  std::string adapterVersion;
  std::vector<ProjectDeploymentTarget> targets;
  std::vector<LockedSkillRevision> skills;
  std::vector<LockedInstructionRevision> instructions;
  std::optional<Uuid> managementRevision;

  ProjectLockDocument() = default;
  // Sorts skills and instructions by identifier (stable).
  ProjectLockDocument(std::int64_t schemaVersion, std::string manifestDigest, std::string hashAlgorithm,
                      std::string objectStore, std::string adapterVersion,
                      std::vector<ProjectDeploymentTarget> targets, std::vector<LockedSkillRevision> skills,
                      std::vector<LockedInstructionRevision> instructions, std::optional<Uuid> managementRevision);

  std::string encodedData() const;  // the file form of lumarc.lock.json

  // Throws ProjectLockError when this lock does not pin exactly the manifest's selection.
  void validate(const ProjectManifest& manifest) const;
  // What of this lock a manifest it does not fit still vouches for: the hosts whose targets equal the
  // manifest's, and the skills and fragments the manifest names that are each pinned soundly (named once, a
  // safe source path, files whose hashes make up the content hash), bound to the manifest's digest. None where
  // nothing can be read against it (another schema or hash algorithm).
  std::optional<ProjectLockDocument> fittingPart(const ProjectManifest& manifest) const;

  bool operator==(const ProjectLockDocument&) const = default;
};

// The relative-path test of both validations: unsafe when empty, absolute, or holding a ".." component
// (components are the pieces between "/", empty ones ignored).
bool isUnsafeProjectRelativePath(std::string_view path);

void to_json(Json& json, const ProjectManifest& value);
void from_json(const Json& json, ProjectManifest& value);
void to_json(Json& json, const ProjectDeploymentTarget& value);
void from_json(const Json& json, ProjectDeploymentTarget& value);
void to_json(Json& json, const LockedSkillRevision& value);
void from_json(const Json& json, LockedSkillRevision& value);
void to_json(Json& json, const LockedInstructionRevision& value);
void from_json(const Json& json, LockedInstructionRevision& value);
void to_json(Json& json, const ProjectLockDocument& value);
void from_json(const Json& json, ProjectLockDocument& value);

// Decoders of the file forms; throw JsonDecodeError for text that is not the document.
ProjectManifest decodeProjectManifest(std::string_view bytes);
ProjectLockDocument decodeProjectLock(std::string_view bytes);

}  // namespace lumarc
