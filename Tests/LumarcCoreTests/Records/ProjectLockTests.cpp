/*
 * Checks the project manifest, the deployment targets derived from it and the lock that records
 * both. The helpers build a manifest and a lock that validates against it; the tests then change
 * one thing and look at the error code. Construction normalises lists while decoding keeps them as
 * stored, and the manifest digest is taken over the stored form, so the two routes can give
 * different digests for the same selection. A lock is valid for a manifest when its digest,
 * targets, skills and fragments agree with it and its content hashes match its file entries.
 */
#include "LumarcCore/Records/ProjectLock.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc {
namespace {

using testing::thrownBy;

// Gives a digest of the right length without hashing anything. Pass a lower-case hex digit if the
// lock is meant to validate, as upper case is refused.
std::string hexOf(char digit) { return std::string(64, digit); }

// The digit decides the file's hash and the size is fixed at 3, so two files differ just in what
// the caller passes.
SkillAssetFile file(std::string path, char digit, bool executable = false) {
  return SkillAssetFile{std::move(path), hexOf(digit), executable, 3};
}

// Goes through the production hashing functions, so the result agrees with what lock validation
// expects. Call it again after changing a file entry, or the lock fails on the content hash first.
std::string contentHashOf(const std::vector<SkillAssetFile>& files) {
  std::vector<SkillAssetHashEntry> entries;
  for (const auto& each : files) entries.push_back(SkillAssetCopier::hashEntry(each));
  return SkillAssetCopier::hashManifest(entries);
}

LockedSkillRevision skill(std::string id, std::vector<SkillAssetFile> files) {
  // Computed before the return statement because files is moved there, and the order in which
  // constructor arguments are evaluated is not fixed.
  const std::string hash = contentHashOf(files);
  return LockedSkillRevision(std::move(id), "personal", "packages/X", std::nullopt, hash, "required",
                             std::move(files));
}

// Agents and skills are passed out of order on purpose; the constructor sorts them, so claude-code
// and personal/a come first.
ProjectManifest manifest() {
  return ProjectManifest(1, {"codex", "claude-code"}, {"personal/b", "personal/a"}, {"style"}, "project-rules");
}

// The digest and targets follow the manifest passed in, but the skills and the fragment are fixed.
// The lock therefore validates just for a manifest that selects personal/a, personal/b and style.
ProjectLockDocument lockFor(const ProjectManifest& manifest) {
  return ProjectLockDocument(
      1, manifest.digest(), std::string(ProjectLockDocument::contentHashAlgorithm),
      std::string(ProjectLockDocument::objectStoreLayout), std::string(ProjectLockDocument::currentAdapterVersion),
      AgentDeploymentAdapter::targets(manifest),
      {skill("personal/b", {file("SKILL.md", 'b')}),
       skill("personal/a", {file("SKILL.md", 'a'), file("scripts/run.sh", 'c', true)})},
      {LockedInstructionRevision{"style", "templates/agents/style.md", hexOf('d'), 12}}, std::nullopt);
}

TEST(ProjectLockErrorTest, CodesAndMessagesFollowTheCase) {
  struct Row {
    ProjectLockError error;
    std::string code;
    std::string message;
  };
  const std::vector<Row> rows = {
      {ProjectLockError::corruptManifest("/s/lumarc.json"), "PROJECT_MANIFEST_CORRUPT", "项目清单无法读取：/s/lumarc.json"},
      {ProjectLockError::corruptLock("/s/l"), "PROJECT_LOCK_CORRUPT", "项目锁无法读取：/s/l"},
      {ProjectLockError::invalidManifest("ruleBlockID 无效"), "PROJECT_MANIFEST_INVALID", "项目清单无效：ruleBlockID 无效"},
      {ProjectLockError::unsupportedAgent("Codex"), "AGENT_UNSUPPORTED", "项目清单包含不支持的 agent：Codex"},
      {ProjectLockError::unsafeRelativePath("../x"), "PATH_OUTSIDE_ROOT", "项目清单包含不安全的相对路径：../x"},
      {ProjectLockError::lockStale(), "PROJECT_LOCK_STALE", "本机项目版本记录与安装选择不一致，需要重新生成计划。"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.error.code(), row.code);
    EXPECT_EQ(std::string(row.error.what()), row.message);
  }
  EXPECT_EQ(ProjectLockError::lockStale(), ProjectLockError::lockStale());
  // The path is the same in both, so the kind of error must take part in the comparison.
  EXPECT_FALSE(ProjectLockError::corruptLock("/a") == ProjectLockError::corruptManifest("/a"));
}

TEST(ProjectManifestTest, ConstructionNormalisesTheListsButDecodingKeepsThem) {
  // Entries are trimmed, emptied ones dropped, duplicates merged and the rest sorted: " codex" and
  // "codex" become one, while "" and "\n" vanish.
  const ProjectManifest built(1, {" codex", "codex", "", "claude-code", "\n"}, {"b", " a\t", "a"},
                              {"caf\xC3\xA9", "cafe\xCC\x81"}, " project-rules");
  EXPECT_EQ(built.agents, (std::vector<std::string>{"claude-code", "codex"}));
  EXPECT_EQ(built.skills, (std::vector<std::string>{"a", "b"}));
  // One spelling uses a single code point for the accented letter, the other a plain e followed by
  // a combining accent. Comparing raw bytes would keep both.
  EXPECT_EQ(built.instructions.size(), 1u) << "canonically equivalent identifiers are one identifier";
  EXPECT_EQ(built.ruleBlockID, " project-rules") << "the rule block is not trimmed";

  const auto decoded = decodeProjectManifest(
      R"({"agents":["codex"],"instructions":[],"ruleBlockID":"project-rules","schemaVersion":1,"skills":["b","a","a"]})");
  // Neither sorted nor reduced, and still accepted by validated(): a stored list need not be in
  // normal form.
  EXPECT_EQ(decoded.skills, (std::vector<std::string>{"b", "a", "a"}));
  EXPECT_NO_THROW(decoded.validated());
  const ProjectManifest normalised(1, {"codex"}, {"a", "b"}, {}, "project-rules");
  EXPECT_NE(decoded.digest(), normalised.digest()) << "the digest is taken over the stored order";

  // A lock for the decoded manifest names each skill once and still validates.
  const ProjectLockDocument lock(1, decoded.digest(), std::string(ProjectLockDocument::contentHashAlgorithm),
                                 "objects/sha256", "native-macos-1", AgentDeploymentAdapter::targets(decoded),
                                 {skill("b", {file("SKILL.md", 'b')}), skill("a", {file("SKILL.md", 'a')})}, {},
                                 std::nullopt);
  EXPECT_NO_THROW(lock.validate(decoded));
}

TEST(ProjectManifestTest, FileAndCanonicalForms) {
  const ProjectManifest value(1, {"codex"}, {"personal/demo"}, {}, "project-rules");
  const std::string canonical = value.canonicalData();
  EXPECT_EQ(canonical,
            R"({"agents":["codex"],"instructions":[],"ruleBlockID":"project-rules","schemaVersion":1,"skills":["personal/demo"]})");
  // The digest covers the canonical text, which has no final line feed. Hashing the bytes of the
  // written file would give another value.
  EXPECT_EQ(value.digest(), "sha256:" + Sha256::hex(canonical));

  const std::string file = value.encodedData();
  // Guards the size() - 2 index below, which would wrap around on a shorter string.
  ASSERT_GE(file.size(), 2u);
  EXPECT_EQ(file.back(), '\n');
  EXPECT_NE(file[file.size() - 2], '\n') << "exactly one final line feed";
  EXPECT_NE(file.find("personal/demo"), std::string::npos) << "slashes are not escaped";
  EXPECT_EQ(decodeProjectManifest(file), value);
}

TEST(ProjectManifestTest, ValidationOrderAndMessages) {
  struct Row {
    std::string name;
    ProjectManifest manifest;
    std::string code;
    std::string message;
  };
  // Changes the fields after construction, because the constructor would tidy some bad values
  // away: an empty fragment name, for example, would be dropped before validation could see it.
  auto with = [](std::function<void(ProjectManifest&)> change) {
    ProjectManifest m(1, {"codex"}, {"personal/a"}, {"style"}, "project-rules");
    change(m);
    return m;
  };
  const std::string ruleBlockMessage = "项目清单无效：ruleBlockID 无效";
  // The first row breaks two rules at once, and its expected message shows that the schema version
  // is checked before the rule block. The other rows break one rule each.
  const std::vector<Row> rows = {
      {"schema before rule block", with([](auto& m) { m.schemaVersion = 2; m.ruleBlockID = "X"; }),
       "PROJECT_MANIFEST_INVALID", "项目清单无效：不支持的 schemaVersion 2"},
      {"65 characters", with([](auto& m) { m.ruleBlockID = std::string(65, 'a'); }), "PROJECT_MANIFEST_INVALID",
       ruleBlockMessage},
      {"upper case", with([](auto& m) { m.ruleBlockID = "Project"; }), "PROJECT_MANIFEST_INVALID", ruleBlockMessage},
      {"leading full stop", with([](auto& m) { m.ruleBlockID = ".rules"; }), "PROJECT_MANIFEST_INVALID",
       ruleBlockMessage},
      {"leading hyphen", with([](auto& m) { m.ruleBlockID = "-rules"; }), "PROJECT_MANIFEST_INVALID",
       ruleBlockMessage},
      {"empty rule block", with([](auto& m) { m.ruleBlockID = ""; }), "PROJECT_MANIFEST_INVALID", ruleBlockMessage},
      {"agent in capitals", with([](auto& m) { m.agents = {"Codex"}; }), "AGENT_UNSUPPORTED",
       "项目清单包含不支持的 agent：Codex"},
      {"escaping skill", with([](auto& m) { m.skills = {"../x"}; }), "PATH_OUTSIDE_ROOT",
       "项目清单包含不安全的相对路径：../x"},
      {"empty fragment", with([](auto& m) { m.instructions = {""}; }), "PATH_OUTSIDE_ROOT",
       "项目清单包含不安全的相对路径："},
  };
  for (const auto& row : rows) {
    const auto error = thrownBy<ProjectLockError>([&] { row.manifest.validated(); });
    EXPECT_EQ(error.code(), row.code) << row.name;
    EXPECT_EQ(std::string(error.what()), row.message) << row.name;
  }

  // One letter and 63 full stops make 64 characters, the longest accepted length; the 65-character
  // row above fails. A full stop is refused only in first place.
  EXPECT_NO_THROW(with([](auto& m) { m.ruleBlockID = "a" + std::string(63, '.'); }).validated());
  EXPECT_NO_THROW(with([](auto& m) { m.agents = {}; }).validated()) << "no hosts is refused by targets only";
}

TEST(ProjectManifestTest, RelativePathTest) {
  // A path is unsafe when it is empty, starts with a slash or has ".." as a whole component.
  // "a/..b" passes because its component merely begins with two dots, and "./a" and "a//b" pass
  // without being normalised.
  for (const char* unsafe : {"a/../b", "..", "/a", "", "a/.."}) EXPECT_TRUE(isUnsafeProjectRelativePath(unsafe)) << unsafe;
  for (const char* safe : {"a/..b", "./a", "a//b", "personal/demo"}) EXPECT_FALSE(isUnsafeProjectRelativePath(safe)) << safe;
}

TEST(AgentDeploymentAdapterTest, TargetsFollowTheManifestOrder) {
  const ProjectManifest both(1, {"codex", "claude-code"}, {}, {}, "project-rules");
  // codex was passed first but comes out second, since the targets follow the list the constructor
  // has already sorted.
  const auto targets = AgentDeploymentAdapter::targets(both);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0], (ProjectDeploymentTarget{"claude-code", ".claude/skills", "CLAUDE.md", "project-rules"}));
  EXPECT_EQ(targets[1], (ProjectDeploymentTarget{"codex", ".agents/skills", "AGENTS.md", "project-rules"}));

  const ProjectManifest none(1, {}, {}, {}, "project-rules");
  const auto error = thrownBy<ProjectLockError>([&] { AgentDeploymentAdapter::targets(none); });
  EXPECT_EQ(std::string(error.what()), "项目清单无效：至少选择一个目标 agent");
  // A single lookup reports an unknown agent with an empty result, whereas validating a manifest
  // that names one throws.
  EXPECT_FALSE(AgentDeploymentAdapter::target("Codex", "r"));
  EXPECT_EQ(AgentDeploymentAdapter::supportedAgents(), (std::vector<std::string>{"claude-code", "codex"}));
}

TEST(ProjectLockDocumentTest, ConstructionSortsSkillsFragmentsAndFiles) {
  const auto lock = lockFor(manifest());
  ASSERT_EQ(lock.skills.size(), 2u);
  EXPECT_EQ(lock.skills[0].id, "personal/a");
  // The sort is case-sensitive, with capitals first: SKILL.md precedes scripts/a, although
  // ignoring case would reverse them. The placeholder hash "h" is accepted because construction
  // does not validate.
  const LockedSkillRevision unordered("s", "src", "", std::nullopt, "h", "r",
                                      {file("z.md", 'a'), file("SKILL.md", 'b'), file("scripts/a", 'c')});
  EXPECT_EQ(unordered.files[0].path, "SKILL.md");
  EXPECT_EQ(unordered.files[1].path, "scripts/a");
}

TEST(ProjectLockDocumentTest, ValidationAgainstTheManifest) {
  const ProjectManifest selection = manifest();
  // Asserted first, so that a failing row below can be blamed on its own change and not on the
  // fixture.
  ASSERT_NO_THROW(lockFor(selection).validate(selection));

  struct Row {
    std::string name;
    std::function<void(ProjectLockDocument&)> change;
    std::string code;  // empty: still valid
  };
  // The codes differ by part: a bad source path on a skill gives PATH_OUTSIDE_ROOT, while the same
  // mistake on a fragment gives PROJECT_LOCK_STALE. The row that flips the executable flag leaves
  // contentHash alone, which shows that the flag is part of the content hash.
  const std::vector<Row> rows = {
      {"object store layout is not checked", [](auto& l) { l.objectStore = "elsewhere"; }, ""},
      {"adapter version is not checked", [](auto& l) { l.adapterVersion = "other"; }, ""},
      {"management revision is not checked", [](auto& l) { l.managementRevision = Uuid::random(); }, ""},
      {"file order does not matter",
       [](auto& l) { std::swap(l.skills[0].files[0], l.skills[0].files[1]); }, ""},
      {"schema version", [](auto& l) { l.schemaVersion = 2; }, "PROJECT_LOCK_STALE"},
      {"manifest digest", [](auto& l) { l.manifestDigest = "sha256:00"; }, "PROJECT_LOCK_STALE"},
      {"hash algorithm", [](auto& l) { l.hashAlgorithm = "sha1"; }, "PROJECT_LOCK_STALE"},
      {"targets in another order", [](auto& l) { std::swap(l.targets[0], l.targets[1]); }, "PROJECT_LOCK_STALE"},
      {"a skill twice", [](auto& l) { l.skills.push_back(l.skills[0]); }, "PROJECT_LOCK_STALE"},
      {"a skill missing", [](auto& l) { l.skills.pop_back(); }, "PROJECT_LOCK_STALE"},
      {"one skill more", [](auto& l) { l.skills.push_back(skill("personal/c", {file("SKILL.md", 'e')})); },
       "PROJECT_LOCK_STALE"},
      {"a fragment missing", [](auto& l) { l.instructions.clear(); }, "PROJECT_LOCK_STALE"},
      {"absolute skill source", [](auto& l) { l.skills[0].sourcePath = "/etc"; }, "PATH_OUTSIDE_ROOT"},
      {"escaping skill source", [](auto& l) { l.skills[0].sourcePath = "a/../.."; }, "PATH_OUTSIDE_ROOT"},
      {"absolute file path",
       [](auto& l) {
         l.skills[1].files[0].path = "/SKILL.md";
         // Recomputed so that the content hash fits the changed path and the path itself is what
         // gets refused.
         l.skills[1].contentHash = contentHashOf(l.skills[1].files);
       },
       "PROJECT_LOCK_STALE"},
      {"upper-case file hash",
       [](auto& l) {
         // skills[1] is personal/b, whose file hash is 64 times 'b', so the new value differs in
         // letter case alone.
         l.skills[1].files[0].sha256 = std::string(64, 'B');
         l.skills[1].contentHash = contentHashOf(l.skills[1].files);
       },
       "PROJECT_LOCK_STALE"},
      {"content hash differs from the files", [](auto& l) { l.skills[0].files[0].executable = true; },
       "PROJECT_LOCK_STALE"},
      {"escaping fragment source", [](auto& l) { l.instructions[0].sourcePath = "../x.md"; }, "PROJECT_LOCK_STALE"},
      {"short fragment hash", [](auto& l) { l.instructions[0].sha256 = "abc"; }, "PROJECT_LOCK_STALE"},
  };
  for (const auto& row : rows) {
    // A fresh lock for each row keeps one change from leaking into the next.
    auto lock = lockFor(selection);
    row.change(lock);
    if (row.code.empty()) {
      EXPECT_NO_THROW(lock.validate(selection)) << row.name;
    } else {
      EXPECT_EQ(thrownBy<ProjectLockError>([&] { lock.validate(selection); }).code(), row.code) << row.name;
    }
  }

  // Manifest errors come first, including the "no hosts" refusal of the targets.
  ProjectManifest noHosts = selection;
  noHosts.agents.clear();
  auto lock = lockFor(selection);
  // Brings the digest into line with the emptied manifest, so that a digest mismatch cannot be the
  // reason for the refusal.
  lock.manifestDigest = noHosts.digest();
  const auto error = thrownBy<ProjectLockError>([&] { lock.validate(noHosts); });
  EXPECT_EQ(std::string(error.what()), "项目清单无效：至少选择一个目标 agent");
}

TEST(ProjectLockDocumentTest, FileFormRoundTripsWithoutAbsentKeys) {
  const auto lock = lockFor(manifest());
  const std::string bytes = lock.encodedData();
  EXPECT_EQ(bytes.back(), '\n');
  EXPECT_EQ(bytes.find("managementRevision"), std::string::npos);
  EXPECT_EQ(bytes.find("declaredVersion"), std::string::npos);
  // Absent optional values leave no key behind, not even one set to null. The text search works
  // because no fixture value contains that word.
  EXPECT_EQ(bytes.find("null"), std::string::npos);
  EXPECT_EQ(decodeProjectLock(bytes), lock);

  // Key order of the lock's top level is the sorted one.
  const std::vector<std::string> keys = {"adapterVersion", "hashAlgorithm", "instructions", "managementRevision",
                                         "manifestDigest", "objectStore", "schemaVersion", "skills", "targets"};
  auto withRevision = lock;
  // Parsed from lower case but written in upper case, as the search below expects; the decoded
  // lock still compares equal.
  withRevision.managementRevision = Uuid::parse("3f2b8c1e-0d4a-4f6e-9a7b-5c1d2e3f4a5b");
  const std::string revised = withRevision.encodedData();
  // Zero works as the start because the opening brace takes offset 0, so even the first key lies
  // beyond it.
  std::size_t last = 0;
  for (const auto& key : keys) {
    const auto at = revised.find("\"" + key + "\"");
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, last) << key;
    last = at;
  }
  EXPECT_NE(revised.find("3F2B8C1E-0D4A-4F6E-9A7B-5C1D2E3F4A5B"), std::string::npos);
  EXPECT_EQ(decodeProjectLock(revised), withRevision);

  // Every key but the two optional ones is required.
  Json document = json::parse(bytes);
  // validate() ignores the value of objectStore, yet the key must be present for the lock to
  // decode.
  document.erase("objectStore");
  EXPECT_THROW(decodeProjectLock(document.dump()), JsonDecodeError);
  Json fileless = json::parse(bytes);
  // The requirement also reaches into nested records: one skill without its file list fails the
  // whole lock.
  fileless["skills"][0].erase("files");
  EXPECT_THROW(decodeProjectLock(fileless.dump()), JsonDecodeError);
  // ruleBlockID is the one key left out here, so its absence is what makes decoding fail.
  EXPECT_THROW(decodeProjectManifest(R"({"agents":[],"instructions":[],"schemaVersion":1,"skills":[]})"),
               JsonDecodeError);
}

}  // namespace
}  // namespace lumarc
