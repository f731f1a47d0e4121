/*
 * Models a project's manifest and the lock that pins the content chosen by it, and decides whether
 * the two agree. A manifest is checked by validated(), mapped to deployment targets by
 * AgentDeploymentAdapter and reduced to a digest over its compact JSON.
 * ProjectLockDocument::validate compares a lock with all of these and throws ProjectLockError at
 * the first mismatch, whereas fittingPart drops the entries that do not fit and returns the rest.
 * Decoding does none of these checks, so they have to run before a decoded document is relied on.
 */
#include "LumarcCore/Records/ProjectLock.hpp"

#include <algorithm>
#include <set>

#include "LumarcCore/Support/ProjectIdentifierList.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

// ---- ProjectLockError ----

ProjectLockError::ProjectLockError(Case kind, std::optional<std::string> payload)
    : LumarcCodedError(std::string(codeOf(kind)),
                       [&] {
                         // Runs while the base class is being initialised, which comes before
                         // payload is moved into payload_, so the text is still there to read. All
                         // cases but lockStale dereference the payload and need one to be present.
                         switch (kind) {
                           case Case::corruptManifest: return "项目清单无法读取：" + *payload;
                           case Case::corruptLock: return "项目锁无法读取：" + *payload;
                           case Case::invalidManifest: return "项目清单无效：" + *payload;
                           case Case::unsupportedAgent: return "项目清单包含不支持的 agent：" + *payload;
                           case Case::unsafeRelativePath: return "项目清单包含不安全的相对路径：" + *payload;
                           case Case::lockStale:
                             return std::string("本机项目版本记录与安装选择不一致，需要重新生成计划。");
                         }
                         // Reached only when kind holds a value outside the named cases.
                         return std::string();
                       }()),
      kind_(kind),
      payload_(std::move(payload)) {}

// The factories pair the kind with the payload its message needs, which keeps the dereferences in
// the constructor valid. Their braced returns rely on the constructor not being explicit.
ProjectLockError ProjectLockError::corruptManifest(std::string path) { return {Case::corruptManifest, std::move(path)}; }
ProjectLockError ProjectLockError::corruptLock(std::string path) { return {Case::corruptLock, std::move(path)}; }
ProjectLockError ProjectLockError::invalidManifest(std::string detail) {
  return {Case::invalidManifest, std::move(detail)};
}
ProjectLockError ProjectLockError::unsupportedAgent(std::string agent) {
  return {Case::unsupportedAgent, std::move(agent)};
}
ProjectLockError ProjectLockError::unsafeRelativePath(std::string path) {
  return {Case::unsafeRelativePath, std::move(path)};
}
ProjectLockError ProjectLockError::lockStale() { return {Case::lockStale, std::nullopt}; }

// The codes do not always mirror the case names: unsafeRelativePath reports PATH_OUTSIDE_ROOT and
// unsupportedAgent reports AGENT_UNSUPPORTED. The views point to string literals, so they stay
// valid for the whole run.
std::string_view ProjectLockError::codeOf(Case kind) noexcept {
  switch (kind) {
    case Case::corruptManifest: return "PROJECT_MANIFEST_CORRUPT";
    case Case::corruptLock: return "PROJECT_LOCK_CORRUPT";
    case Case::invalidManifest: return "PROJECT_MANIFEST_INVALID";
    case Case::unsupportedAgent: return "AGENT_UNSUPPORTED";
    case Case::unsafeRelativePath: return "PATH_OUTSIDE_ROOT";
    case Case::lockStale: return "PROJECT_LOCK_STALE";
  }
  return "";
}

// Gives the detail text that validated() puts into invalidManifest; version 2 yields "不支持的
// schemaVersion 2".
std::string ProjectLockError::unsupportedSchemaDetail(std::int64_t schemaVersion) {
  return "不支持的 schemaVersion " + std::to_string(schemaVersion);
}

// ---- shared checks ----

namespace {

// Splits at "/" and reports whether any non-empty component is "..".
bool hasParentComponent(std::string_view path) {
  // Compares whole components, so "a..b" and "..." pass. For "a/../b" the first round sees "a" (0
  // to 1), the second sees ".." (2 to 4) and returns true.
  std::size_t start = 0;
  while (start <= path.size()) {
    // find returns npos for the last component; min turns that into the path's length, after which
    // start moves past the end and the loop stops.
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// "^[a-z0-9][a-z0-9._-]{0,63}$"
bool isValidRuleBlockID(std::string_view id) {
  // The empty test has to come before front(). The limit of 64 is the first character plus up to
  // 63 more.
  if (id.empty() || id.size() > 64) return false;
  const auto lowerOrDigit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (!lowerOrDigit(id.front())) return false;
  return std::all_of(id.begin() + 1, id.end(),
                     [&](char c) { return lowerOrDigit(c) || c == '.' || c == '_' || c == '-'; });
}

// A lock's source paths may be empty, but never absolute or escaping.
bool isUnsafeSourcePath(std::string_view path) { return (!path.empty() && path.front() == '/') || hasParentComponent(path); }

// Makes identifier lists comparable without regard to order or Unicode form: "é" as one code point
// and as "e" with a combining accent become one entry. Repeats collapse too, so a caller that
// cares about them has to look for them separately.
std::set<std::string> canonicalSet(const std::vector<std::string>& values) {
  std::set<std::string> result;
  for (const auto& value : values) result.insert(text::nfc(value));
  return result;
}

template <class Revision>
bool hasDuplicateIDs(const std::vector<Revision>& revisions) {
  std::set<std::string> seen;
  for (const auto& revision : revisions) {
    // insert reports false in second when the normalised id is already present, so two ids that
    // differ only in Unicode form count as duplicates.
    if (!seen.insert(text::nfc(revision.id)).second) return true;
  }
  return false;
}

// Reduces locked skills or instructions to their ids so that canonicalSet can compare them with
// the manifest's lists.
template <class Revision>
std::vector<std::string> idsOf(const std::vector<Revision>& revisions) {
  std::vector<std::string> ids;
  ids.reserve(revisions.size());
  for (const auto& revision : revisions) ids.push_back(revision.id);
  return ids;
}

}  // namespace

// Stricter than isUnsafeSourcePath, which accepts an empty path. "skills/a" passes, while "", "/a"
// and "a/../b" are unsafe.
bool isUnsafeProjectRelativePath(std::string_view path) {
  return path.empty() || path.front() == '/' || hasParentComponent(path);
}

namespace {

// Whether a locked skill's files are safe paths with hashes that make up its content hash.
bool pinsItsFiles(const LockedSkillRevision& skill) {
  // Recomputes the skill's content hash from its file list, so a changed path, hash or set of
  // files no longer matches contentHash. This proves that the lock entry agrees with itself; the
  // files on disk are not read.
  std::vector<SkillAssetHashEntry> entries;
  entries.reserve(skill.files.size());
  for (const auto& file : skill.files) {
    // Checked before hashing, so one bad path or malformed digest rejects the skill even if the
    // combined hash would match.
    if (isUnsafeProjectRelativePath(file.path) || !Sha256::isHexDigest(file.sha256)) return false;
    entries.push_back(SkillAssetCopier::hashEntry(file));
  }
  return SkillAssetCopier::hashManifest(std::move(entries)) == skill.contentHash;
}

// Looks at the form of path and digest. A fragment has no file list, so there is no combined hash
// to recompute as there is for a skill.
bool isSoundFragment(const LockedInstructionRevision& instruction) {
  return !isUnsafeSourcePath(instruction.sourcePath) && Sha256::isHexDigest(instruction.sha256);
}

}  // namespace

// ---- ProjectManifest ----

ProjectManifest::ProjectManifest(std::int64_t schemaVersion, std::vector<std::string> agents,
                                 std::vector<std::string> skills, std::vector<std::string> instructions,
                                 std::string ruleBlockID)
    : schemaVersion(schemaVersion),
      agents(normalized(agents)),
      skills(normalized(skills)),
      instructions(normalized(instructions)),
      ruleBlockID(std::move(ruleBlockID)) {}

// The constructor passes its three lists through here, so manifests built in code hold normalised
// lists. from_json assigns the lists as read, and digest() then covers them in that form.
std::vector<std::string> ProjectManifest::normalized(const std::vector<std::string>& values) {
  return normalizedIdentifierList(values);
}

// Throws at the first problem, in the order schema, rule block id, agents, paths; returning means
// the manifest passed. An empty agent list is accepted here and refused by
// AgentDeploymentAdapter::targets.
void ProjectManifest::validated() const {
  if (schemaVersion != 1) {
    throw ProjectLockError::invalidManifest(ProjectLockError::unsupportedSchemaDetail(schemaVersion));
  }
  if (!isValidRuleBlockID(ruleBlockID)) {
    throw ProjectLockError::invalidManifest(std::string(ProjectLockError::invalidRuleBlockDetail));
  }
  for (const auto& agent : agents) {
    // target() serves as the membership test: no deployment target means the agent is not
    // supported.
    if (!AgentDeploymentAdapter::target(agent, ruleBlockID)) throw ProjectLockError::unsupportedAgent(agent);
  }
  // Iterates over pointers to the two lists, which gives both the same path check without copying
  // them.
  for (const auto* list : {&skills, &instructions}) {
    for (const auto& entry : *list) {
      if (isUnsafeProjectRelativePath(entry)) throw ProjectLockError::unsafeRelativePath(entry);
    }
  }
}

// This indented form is meant for the file. The digest uses canonicalData() instead, so
// reformatting the file or reordering its keys leaves the digest alone.
std::string ProjectManifest::encodedData() const {
  try {
    return json::writePrettySorted(Json(*this), true);
  } catch (const std::exception&) {
    return {};  // text that JSON cannot carry (invalid UTF-8): an empty file form, as the format promises
  }
}

std::string ProjectManifest::canonicalData() const {
  try {
    // Sorted keys and compact output give equal manifests equal bytes. Arrays keep their order, so
    // ["a", "b"] and ["b", "a"] lead to different digests.
    return json::writeCompactSorted(Json(*this));
  } catch (const std::exception&) {
    return {};
  }
}

// The "sha256:" prefix is part of the value: validate() compares the whole string, so a lock has
// to store the prefix as well.
std::string ProjectManifest::digest() const { return "sha256:" + Sha256::hex(canonicalData()); }

// ---- AgentDeploymentAdapter ----

namespace AgentDeploymentAdapter {

// Matches the agent name exactly and gives nullopt for any other. The rule block id is copied into
// the target, so changing it in the manifest also makes the targets stored in a lock differ. An
// agent added here belongs in supportedAgents() too.
std::optional<ProjectDeploymentTarget> target(std::string_view agent, std::string_view ruleBlockID) {
  if (agent == "codex") return ProjectDeploymentTarget{"codex", ".agents/skills", "AGENTS.md", std::string(ruleBlockID)};
  if (agent == "claude-code") {
    return ProjectDeploymentTarget{"claude-code", ".claude/skills", "CLAUDE.md", std::string(ruleBlockID)};
  }
  return std::nullopt;
}

// Stricter than validated() alone, since at least one agent is required. Targets come out in the
// order of manifest.agents, and validate() compares them in that order.
std::vector<ProjectDeploymentTarget> targets(const ProjectManifest& manifest) {
  manifest.validated();
  if (manifest.agents.empty()) {
    throw ProjectLockError::invalidManifest(std::string(ProjectLockError::noAgentDetail));
  }
  std::vector<ProjectDeploymentTarget> result;
  for (const auto& agent : manifest.agents) {
    auto found = target(agent, manifest.ruleBlockID);
    // validated() has already refused unknown agents; this test keeps the dereference below valid
    // should the two checks ever drift apart.
    if (!found) throw ProjectLockError::unsupportedAgent(agent);
    result.push_back(std::move(*found));
  }
  return result;
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::string>& supportedAgents() {
  static const std::vector<std::string> agents{"claude-code", "codex"};
  return agents;
}

}  // namespace AgentDeploymentAdapter

// ---- locked revisions and the lock ----

LockedSkillRevision::LockedSkillRevision(std::string id, std::string sourceId, std::string sourcePath,
                                         std::optional<std::string> declaredVersion, std::string contentHash,
                                         std::string licenseReview, std::vector<SkillAssetFile> files)
    : id(std::move(id)),
      sourceId(std::move(sourceId)),
      sourcePath(std::move(sourcePath)),
      declaredVersion(std::move(declaredVersion)),
      contentHash(std::move(contentHash)),
      licenseReview(std::move(licenseReview)),
      files(std::move(files)) {
  // this-> is needed because the parameter of the same name hides the member and has already been
  // moved from. Sorting by path makes the encoded lock independent of the order in which files
  // were collected; entries with equal paths keep their relative order.
  std::stable_sort(this->files.begin(), this->files.end(),
                   [](const SkillAssetFile& a, const SkillAssetFile& b) { return text::less(a.path, b.path); });
}

ProjectLockDocument::ProjectLockDocument(std::int64_t schemaVersion, std::string manifestDigest,
                                         std::string hashAlgorithm, std::string objectStore,
                                         std::string adapterVersion, std::vector<ProjectDeploymentTarget> targets,
                                         std::vector<LockedSkillRevision> skills,
                                         std::vector<LockedInstructionRevision> instructions,
                                         std::optional<Uuid> managementRevision)
    : schemaVersion(schemaVersion),
      manifestDigest(std::move(manifestDigest)),
      hashAlgorithm(std::move(hashAlgorithm)),
      objectStore(std::move(objectStore)),
      adapterVersion(std::move(adapterVersion)),
      targets(std::move(targets)),
      skills(std::move(skills)),
      instructions(std::move(instructions)),
      managementRevision(managementRevision) {
  // Skills and instructions are sorted by id so that the same content encodes alike. Targets are
  // left as given, because validate() expects the order that AgentDeploymentAdapter::targets
  // produces.
  std::stable_sort(this->skills.begin(), this->skills.end(),
                   [](const auto& a, const auto& b) { return text::less(a.id, b.id); });
  std::stable_sort(this->instructions.begin(), this->instructions.end(),
                   [](const auto& a, const auto& b) { return text::less(a.id, b.id); });
}

std::string ProjectLockDocument::encodedData() const {
  try {
    return json::writePrettySorted(Json(*this), true);
  } catch (const std::exception&) {
    // Encoding starts from a JSON object and so never yields empty text on success; an empty
    // result means the document could not be encoded and should not be written out.
    return {};
  }
}

// Passes when the lock describes exactly this manifest. objectStore, adapterVersion and
// managementRevision take no part in the comparison.
void ProjectLockDocument::validate(const ProjectManifest& manifest) const {
  // Comes first so that a faulty manifest is reported as such and not as a stale lock.
  manifest.validated();
  if (schemaVersion != 1) throw ProjectLockError::lockStale();
  // Covers any change to the manifest's fields, including list order. The later checks are still
  // needed, because a lock can carry the right digest and the wrong contents.
  if (manifestDigest != manifest.digest()) throw ProjectLockError::lockStale();
  if (hashAlgorithm != contentHashAlgorithm) throw ProjectLockError::lockStale();
  // targets() throws invalidManifest for a manifest without agents, so that case does not surface
  // as lockStale.
  if (targets != AgentDeploymentAdapter::targets(manifest)) throw ProjectLockError::lockStale();
  // Has to precede the set comparisons, which ignore repeats: a lock with ids "a", "a" would
  // otherwise equal a manifest that selects "a".
  if (hasDuplicateIDs(skills) || hasDuplicateIDs(instructions)) throw ProjectLockError::lockStale();
  if (canonicalSet(idsOf(skills)) != canonicalSet(manifest.skills)) throw ProjectLockError::lockStale();
  if (canonicalSet(idsOf(instructions)) != canonicalSet(manifest.instructions)) throw ProjectLockError::lockStale();

  for (const auto& skill : skills) {
    // An unsafe skill path gets its own error with the path in it. For an instruction,
    // isSoundFragment covers the path, so there it ends as lockStale.
    if (isUnsafeSourcePath(skill.sourcePath)) throw ProjectLockError::unsafeRelativePath(skill.sourcePath);
    if (!pinsItsFiles(skill)) throw ProjectLockError::lockStale();
  }
  for (const auto& instruction : instructions) {
    if (!isSoundFragment(instruction)) throw ProjectLockError::lockStale();
  }
}

// Salvages what a stale lock still says correctly about the manifest. If the manifest selects "a"
// and "b" and the lock pins "a" soundly but "b" twice, the result holds "a" alone; validate()
// would still reject it, since {"a"} differs from {"a", "b"}. An invalid manifest makes this throw
// instead of returning nullopt.
std::optional<ProjectLockDocument> ProjectLockDocument::fittingPart(const ProjectManifest& manifest) const {
  // With another schema or hash algorithm no entry can be judged by the checks below, so nothing
  // is kept.
  if (schemaVersion != 1 || hashAlgorithm != contentHashAlgorithm) return std::nullopt;
  ProjectLockDocument part = *this;
  // The copy carries the digest of the older selection; restamping ties the kept part to the
  // manifest passed in.
  part.manifestDigest = manifest.digest();
  const std::vector<ProjectDeploymentTarget> wanted = AgentDeploymentAdapter::targets(manifest);
  std::erase_if(part.targets, [&](const ProjectDeploymentTarget& target) {
    return std::find(wanted.begin(), wanted.end(), target) == wanted.end();
  });
  // An identifier pinned twice vouches for neither revision.
  const auto namedOnce = [](const auto& revisions, const std::string& id) {
    // Counts by normalised id, matching hasDuplicateIDs, so two spellings of one id also count as
    // two pins.
    return std::count_if(revisions.begin(), revisions.end(),
                         [&](const auto& revision) { return text::nfc(revision.id) == text::nfc(id); }) == 1;
  };
  const std::set<std::string> selectedSkills = canonicalSet(manifest.skills);
  // namedOnce counts in this document's own list, not in part.skills, whose elements are being
  // shifted while erase_if runs.
  std::erase_if(part.skills, [&](const LockedSkillRevision& skill) {
    return !selectedSkills.contains(text::nfc(skill.id)) || !namedOnce(skills, skill.id) ||
           isUnsafeSourcePath(skill.sourcePath) || !pinsItsFiles(skill);
  });
  const std::set<std::string> selectedFragments = canonicalSet(manifest.instructions);
  std::erase_if(part.instructions, [&](const LockedInstructionRevision& instruction) {
    // Same filter as for skills, except that isSoundFragment already includes the source path
    // check.
    return !selectedFragments.contains(text::nfc(instruction.id)) || !namedOnce(instructions, instruction.id) ||
           !isSoundFragment(instruction);
  });
  return part;
}

// ---- JSON ----

void to_json(Json& json, const ProjectManifest& value) {
  // This object feeds both the file and the digest. Adding, renaming or dropping a key here
  // changes manifest digests, and locks written earlier then fail validate() as stale.
  json = Json::object();
  json["schemaVersion"] = value.schemaVersion;
  json["agents"] = value.agents;
  json["skills"] = value.skills;
  json["instructions"] = value.instructions;
  json["ruleBlockID"] = value.ruleBlockID;
}

// Reads the values without judging them; a wrong schemaVersion or an unknown agent is found later
// by validated().
void from_json(const Json& json, ProjectManifest& value) {
  value.schemaVersion = json::field<std::int64_t>(json, "schemaVersion");
  value.agents = json::field<std::vector<std::string>>(json, "agents");
  value.skills = json::field<std::vector<std::string>>(json, "skills");
  value.instructions = json::field<std::vector<std::string>>(json, "instructions");
  value.ruleBlockID = json::field<std::string>(json, "ruleBlockID");
}

void to_json(Json& json, const ProjectDeploymentTarget& value) {
  json = Json::object();
  json["agent"] = value.agent;
  json["skillsRoot"] = value.skillsRoot;
  json["instructionsFile"] = value.instructionsFile;
  json["ruleBlockID"] = value.ruleBlockID;
}

void from_json(const Json& json, ProjectDeploymentTarget& value) {
  value.agent = json::field<std::string>(json, "agent");
  value.skillsRoot = json::field<std::string>(json, "skillsRoot");
  value.instructionsFile = json::field<std::string>(json, "instructionsFile");
  value.ruleBlockID = json::field<std::string>(json, "ruleBlockID");
}

void to_json(Json& json, const LockedSkillRevision& value) {
  json = Json::object();
  json["id"] = value.id;
  json["sourceId"] = value.sourceId;
  json["sourcePath"] = value.sourcePath;
  json::setOptional(json, "declaredVersion", value.declaredVersion);
  json["contentHash"] = value.contentHash;
  json["licenseReview"] = value.licenseReview;
  // Starting from an explicit array makes a skill without files write [] and not null.
  Json files = Json::array();
  for (const auto& file : value.files) files.push_back(Json(file));
  json["files"] = std::move(files);
}

void from_json(const Json& json, LockedSkillRevision& value) {
  value.id = json::field<std::string>(json, "id");
  value.sourceId = json::field<std::string>(json, "sourceId");
  value.sourcePath = json::field<std::string>(json, "sourcePath");
  value.declaredVersion = json::optionalField<std::string>(json, "declaredVersion");
  value.contentHash = json::field<std::string>(json, "contentHash");
  value.licenseReview = json::field<std::string>(json, "licenseReview");
  // Taken in the order of the text; the sorting by path happens in the constructor, which this
  // route does not use.
  value.files = json::field<std::vector<SkillAssetFile>>(json, "files");
}

void to_json(Json& json, const LockedInstructionRevision& value) {
  json = Json::object();
  json["id"] = value.id;
  json["sourcePath"] = value.sourcePath;
  json["sha256"] = value.sha256;
  json["bytes"] = value.bytes;
}

void from_json(const Json& json, LockedInstructionRevision& value) {
  value.id = json::field<std::string>(json, "id");
  value.sourcePath = json::field<std::string>(json, "sourcePath");
  value.sha256 = json::field<std::string>(json, "sha256");
  value.bytes = json::field<std::int64_t>(json, "bytes");
}

void to_json(Json& json, const ProjectLockDocument& value) {
  json = Json::object();
  json["schemaVersion"] = value.schemaVersion;
  json["manifestDigest"] = value.manifestDigest;
  json["hashAlgorithm"] = value.hashAlgorithm;
  json["objectStore"] = value.objectStore;
  json["adapterVersion"] = value.adapterVersion;
  Json targets = Json::array();
  for (const auto& target : value.targets) targets.push_back(Json(target));
  json["targets"] = std::move(targets);
  Json skills = Json::array();
  for (const auto& skill : value.skills) skills.push_back(Json(skill));
  json["skills"] = std::move(skills);
  Json instructions = Json::array();
  for (const auto& instruction : value.instructions) instructions.push_back(Json(instruction));
  json["instructions"] = std::move(instructions);
  // The key is left out when there is no revision, and optionalField in from_json reads that back
  // as absent.
  if (value.managementRevision) json["managementRevision"] = json::encode(*value.managementRevision);
}

void from_json(const Json& json, ProjectLockDocument& value) {
  value.schemaVersion = json::field<std::int64_t>(json, "schemaVersion");
  value.manifestDigest = json::field<std::string>(json, "manifestDigest");
  value.hashAlgorithm = json::field<std::string>(json, "hashAlgorithm");
  value.objectStore = json::field<std::string>(json, "objectStore");
  value.adapterVersion = json::field<std::string>(json, "adapterVersion");
  value.targets = json::field<std::vector<ProjectDeploymentTarget>>(json, "targets");
  // Each element goes through its own from_json, so one malformed skill or instruction fails the
  // decoding of the whole lock.
  value.skills = json::field<std::vector<LockedSkillRevision>>(json, "skills");
  value.instructions = json::field<std::vector<LockedInstructionRevision>>(json, "instructions");
  value.managementRevision = json::optionalField<Uuid>(json, "managementRevision");
}

// Checks syntax, keys and types; call validated() on the result before using its paths or agents.
// Exceptions from parsing and decoding pass through and are not turned into ProjectLockError here.
ProjectManifest decodeProjectManifest(std::string_view bytes) { return json::decode<ProjectManifest>(json::parse(bytes)); }

// Gives a lock that has not been compared with anything yet; validate() or fittingPart() with the
// current manifest does that.
ProjectLockDocument decodeProjectLock(std::string_view bytes) {
  return json::decode<ProjectLockDocument>(json::parse(bytes));
}

}  // namespace lumarc
