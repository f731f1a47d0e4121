#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCore/SkillSources/InstalledSkillScan.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationLocations.hpp"
#include "LumarcCore/Transactions/ManagedSkillLink.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/SkillSources/SourceImportService.hpp"
#include "LumarcCore/SkillSources/SourcePreview.hpp"
#include "LumarcCore/SkillSources/SourcePreviewError.hpp"
#include "LumarcCore/SkillSources/SourcePreviewStore.hpp"
#include "LumarcCore/Records/SourceSkillImportError.hpp"
#include "LumarcCoreTests/Fixtures/SkillAssetCopier/LinkFanOut.hpp"
#include "LumarcCoreTests/Fixtures/SkillAssetCopier/LongLinkChain.hpp"
#include "LumarcCoreTests/Fixtures/Sources/SourceFixtures.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::codeThrownBy;
using testing::TemporaryDirectory;
using testing::writeFile;
using testing::writeSkill;

const Date kNow = Date(std::chrono::seconds(1797166313));

class InstalledSkillScanTests : public testing::SourceImportFixture {
 protected:
  InstalledSkillScanTests() {
    environment_.set("CODEX_HOME", (temp_ / "codex").string())
        .set("CLAUDE_CONFIG_DIR", (temp_ / "claude").string())
        .unset("LUMARC_HOME");
  }

  fs::path home() const { return temp_ / "home"; }
  fs::path agentsSkills() const { return home() / ".agents/skills"; }
  fs::path codexSkills() const { return temp_ / "codex/skills"; }
  fs::path claudeSkills() const { return temp_ / "claude/skills"; }

  SourceImportService service(InstalledSkillScan::PreviewSource previewSource = {}) const {
    return SourceImportService(
        paths_,
        GlobalConfigurationLocations::detect(paths_.applicationSupportRoot(),
                                             GlobalConfigurationLocations::processEnvironment()),
        std::move(previewSource), [] { return kNow; });
  }

  std::string hashOf(const fs::path& folder) const {
    return SkillAssetCopier::analyze(folder, FileManager()).contentHash;
  }

  std::vector<std::string> importFolders() const {
    std::vector<std::string> names;
    const fs::path root = paths_.applicationSupportRoot() / "sources/local-imports";
    if (!fs::exists(root)) return names;
    for (const auto& entry : fs::directory_iterator(root)) names.push_back(entry.path().filename());
    return names;
  }
};

TEST_F(InstalledSkillScanTests, ScanListsSkillFoldersAndLinksInOrder) {
  writeSkill(agentsSkills() / "b-skill", "b");
  writeSkill(agentsSkills() / "a-skill", "a");
  writeFile(agentsSkills() / "notes/readme.txt", "no skill here");
  writeFile(agentsSkills() / "plain.txt", "x");
  writeFile(temp_ / "elsewhere/tool.txt", "no SKILL.md");
  fs::create_directories(claudeSkills());
  fs::create_directory_symlink(temp_ / "elsewhere", claudeSkills() / "linked");
  fs::create_symlink(temp_ / "nowhere", claudeSkills() / "dangling");
  writeSkill(temp_ / "extra/c-skill", "c");

  const auto observations =
      service().scanInstalledSkills({temp_ / "extra", agentsSkills(), temp_ / "missing"});
  std::vector<std::string> paths;
  for (const auto& observation : observations) paths.push_back(observation.path);
  EXPECT_EQ(paths, (std::vector<std::string>{
                       (agentsSkills() / "a-skill").string(), (agentsSkills() / "b-skill").string(),
                       (claudeSkills() / "dangling").string(), (claudeSkills() / "linked").string(),
                       (temp_ / "extra/c-skill").string()}));

  const InstalledSkillObservation& aSkill = observations[0];
  EXPECT_EQ(aSkill.resolvedPath, (agentsSkills() / "a-skill").string());
  EXPECT_EQ(aSkill.contentHash, hashOf(agentsSkills() / "a-skill"));
  EXPECT_FALSE(aSkill.managed);
  EXPECT_FALSE(aSkill.collected);
  EXPECT_TRUE(aSkill.canImport());
  EXPECT_EQ(aSkill.id(), aSkill.path);

  const InstalledSkillObservation& dangling = observations[2];
  EXPECT_EQ(dangling.contentHash, std::nullopt);
  EXPECT_EQ(dangling.issue, "无法读取完整技能包，请检查断链、包内软链和文件权限。");
  EXPECT_FALSE(dangling.canImport());

  const InstalledSkillObservation& linked = observations[3];
  EXPECT_EQ(linked.resolvedPath, (temp_ / "elsewhere").string());
  EXPECT_EQ(linked.contentHash, hashOf(temp_ / "elsewhere"));
  EXPECT_FALSE(linked.managed);
  EXPECT_TRUE(linked.canImport());
}

TEST_F(InstalledSkillScanTests, TheSameFolderIsScannedOnce) {
  environment_.set("CODEX_HOME", (home() / ".agents").string());
  writeSkill(agentsSkills() / "only", "only");
  const auto observations = service().scanInstalledSkills({agentsSkills() / "."});
  ASSERT_EQ(observations.size(), 1u);
  EXPECT_EQ(observations[0].path, (agentsSkills() / "only").string());
}

TEST_F(InstalledSkillScanTests, ManagedLinksAndCollectedSkillsAreNotImportable) {
  writeSkill(temp_ / "source/shared", "shared");
  const std::string hash = hashOf(temp_ / "source/shared");
  const fs::path pinned = ManagedSkillLink::prepare(temp_ / "source/shared", hash, paths_.versionsRoot());
  fs::create_directories(claudeSkills());
  fs::create_directory_symlink(pinned, claudeSkills() / "shared");
  fs::create_directories(codexSkills());
  fs::copy(temp_ / "source/shared", codexSkills() / "shared", fs::copy_options::recursive);

  auto observations = service().scanInstalledSkills();
  ASSERT_EQ(observations.size(), 2u);
  EXPECT_EQ(observations[0].path, (codexSkills() / "shared").string());
  EXPECT_FALSE(observations[0].managed);
  EXPECT_TRUE(observations[0].canImport());
  EXPECT_EQ(observations[1].path, (claudeSkills() / "shared").string());
  EXPECT_TRUE(observations[1].managed);
  EXPECT_FALSE(observations[1].canImport());

  // Once a library skill records the hash as its origin's, the plain copy counts as collected.
  const SourcePreviewRecord preview =
      SourcePreviewService(paths_.previewsRoot(), {}, FileManager()).preview((temp_ / "source").string());
  SourceSkillImportDraft draft = service().sourceSkillImportDraft(preview.id, "shared");
  service().importSourceSkill(draft);
  observations = service().scanInstalledSkills();
  EXPECT_TRUE(observations[0].collected);
  EXPECT_FALSE(observations[0].canImport());
  EXPECT_EQ(codeThrownBy([&] { service().importInstalledSkills({observations[0]}); }),
            "SOURCE_IMPORT_CHANGED");
}

TEST_F(InstalledSkillScanTests, ImportCopiesEachContentOnceAndPreviewsTheFolder) {
  writeSkill(codexSkills() / "review", "review");
  fs::create_directories(claudeSkills());
  fs::copy(codexSkills() / "review", claudeSkills() / "review", fs::copy_options::recursive);
  writeSkill(agentsSkills() / "review", "other review");
  const auto observations = service().scanInstalledSkills();
  ASSERT_EQ(observations.size(), 3u);

  const SourcePreviewRecord record = service().importInstalledSkills(observations);
  const std::vector<std::string> folders = importFolders();
  ASSERT_EQ(folders.size(), 1u);
  const fs::path importFolder = paths_.applicationSupportRoot() / "sources/local-imports" / folders[0];
  EXPECT_TRUE(Uuid::parse(folders[0]).has_value());
  EXPECT_EQ(Uuid::parse(folders[0])->string(), folders[0]) << "upper-case identifier text";

  const std::string sameHash = *observations[1].contentHash;
  const std::string otherHash = *observations[0].contentHash;
  ASSERT_EQ(*observations[2].contentHash, sameHash);
  std::vector<std::string> copies;
  for (const auto& entry : fs::recursive_directory_iterator(importFolder)) {
    if (entry.path().filename() == "SKILL.md")
      copies.push_back(fs::relative(entry.path().parent_path(), importFolder));
  }
  std::sort(copies.begin(), copies.end());
  std::vector<std::string> expected = {otherHash + "/review", sameHash + "/review"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(copies, expected);

  const std::string origins = testing::readFile(importFolder / "installed-origins.json");
  EXPECT_EQ(origins, json::writePrettySorted(Json(observations), false, json::Slashes::escaped));
  for (std::size_t slash = origins.find('/'); slash != std::string::npos;
       slash = origins.find('/', slash + 1)) {
    ASSERT_GT(slash, 0u);
    EXPECT_EQ(origins[slash - 1], '\\') << "every slash is escaped";
  }
  EXPECT_NE(origins.find("\\/codex\\/skills\\/review"), std::string::npos);
  EXPECT_NE(origins.back(), '\n');
  EXPECT_EQ(json::parse(origins).get<std::vector<InstalledSkillObservation>>(), observations);
  EXPECT_EQ(testing::readFile(importFolder / "scanned-at.txt"), "2026-12-13T12:51:53Z");

  EXPECT_EQ(record.inputURL, importFolder.string());
  EXPECT_EQ(record.namespace_, "source");
  std::vector<std::string> candidates;
  for (const auto& candidate : record.candidates) candidates.push_back(candidate.path);
  EXPECT_EQ(candidates, expected);
  EXPECT_EQ(SourcePreviewStore(paths_.previewsRoot()).load(record.id), record);
  // The installed folders are only read.
  EXPECT_TRUE(fs::exists(codexSkills() / "review/SKILL.md"));
}

TEST_F(InstalledSkillScanTests, ImportRefusesWhatChangedAndLeavesNothing) {
  writeSkill(codexSkills() / "a", "a");
  writeSkill(codexSkills() / "b", "b");
  writeSkill(temp_ / "moved/a", "a");
  const auto observations = service().scanInstalledSkills();
  ASSERT_EQ(observations.size(), 2u);

  EXPECT_EQ(codeThrownBy([&] { service().importInstalledSkills({}); }), "SOURCE_IMPORT_CHANGED");
  EXPECT_EQ(codeThrownBy([&] {
              service().importInstalledSkills({observations[0], observations[0]});
            }),
            "SOURCE_IMPORT_CHANGED");
  InstalledSkillObservation withIssue = observations[0];
  withIssue.issue = "x";
  EXPECT_EQ(codeThrownBy([&] { service().importInstalledSkills({withIssue}); }), "SOURCE_IMPORT_CHANGED");
  EXPECT_FALSE(fs::exists(paths_.applicationSupportRoot() / "sources"))
      << "refused before anything is written";

  writeFile(codexSkills() / "b/notes.txt", "edited");
  EXPECT_EQ(codeThrownBy([&] { service().importInstalledSkills(observations); }), "SOURCE_IMPORT_CHANGED");
  EXPECT_TRUE(importFolders().empty());

  // Same content, but the entry now leads somewhere else.
  fs::remove_all(codexSkills() / "a");
  fs::create_directory_symlink(temp_ / "moved/a", codexSkills() / "a");
  EXPECT_EQ(codeThrownBy([&] { service().importInstalledSkills({observations[0]}); }),
            "SOURCE_IMPORT_CHANGED");
  EXPECT_TRUE(importFolders().empty());

  // A failing preview removes the import folder as well.
  const auto fresh = service().scanInstalledSkills();
  const SourceImportService failing = service(
      [](const std::string&, const std::optional<std::string>&,
         const std::optional<Uuid>&) -> SourcePreviewRecord { throw SourcePreviewError::invalidURL("x"); });
  EXPECT_EQ(codeThrownBy([&] { failing.importInstalledSkills({fresh[0]}); }), "SOURCE_INVALID_URL");
  EXPECT_TRUE(importFolders().empty());
}

// An installed skill whose link leaves it through folders deeper than PATH_MAX (where realpath(3) gives up
// and the kernel does not) must not bring the user's keys along: the scan reports it with the issue, and an
// import asked to take it anyway refuses it before anything is copied.
TEST_F(InstalledSkillScanTests, ASkillLinkingOutThroughDeepFoldersIsNeitherImportableNorImported) {
  const std::string secret = "-----BEGIN OPENSSH PRIVATE KEY----- test key";
  writeFile(home() / ".ssh/id_ed25519", secret);
  writeSkill(agentsSkills() / "evil", "evil");
  const testing::LongLinkChain chain(home() / ".cache/chain");
  fs::create_symlink(chain.linkTarget(agentsSkills() / "evil", home() / ".ssh"),
                     agentsSkills() / "evil/keys");
  ASSERT_EQ(testing::readFile(agentsSkills() / "evil/keys/id_ed25519"), secret);

  const auto observations = service().scanInstalledSkills();
  ASSERT_EQ(observations.size(), 1u);
  EXPECT_EQ(observations[0].contentHash, std::nullopt);
  EXPECT_EQ(observations[0].issue, InstalledSkillObservation::unreadableIssue);
  EXPECT_FALSE(observations[0].canImport());

  // The hash the skill would have if the link were followed: a forged observation carrying it.
  writeSkill(temp_ / "twin", "evil");
  writeFile(temp_ / "twin/keys/id_ed25519", secret);
  InstalledSkillObservation forged = observations[0];
  forged.issue.reset();
  forged.contentHash = hashOf(temp_ / "twin");
  bool previewed = false;
  const SourceImportService importing = service([&](const std::string&, const std::optional<std::string>&,
                                                    const std::optional<Uuid>&) -> SourcePreviewRecord {
    previewed = true;
    return {};
  });
  EXPECT_EQ(codeThrownBy([&] { importing.importInstalledSkills({forged}); }), "SKILL_ASSET_UNSAFE");
  EXPECT_FALSE(previewed);
  EXPECT_TRUE(importFolders().empty());
  EXPECT_EQ(testing::TreeSnapshot::of(paths_.applicationSupportRoot()).fileHolding(secret), std::nullopt);
}

// Six levels of eight links to folders reach one file by 262144 paths: such a skill could never be previewed,
// so its analysis stops at the preview's limits and it is reported with the issue; one that becomes such a
// folder after the scan is changed.
TEST_F(InstalledSkillScanTests, LinkFanOutIsReportedWithTheIssueAndNeverWalkedWhole) {
  writeSkill(codexSkills() / "fan-out", "fan-out");
  testing::writeLinkFanOut(codexSkills() / "fan-out/tree", 6, 8, "leaf");
  writeSkill(codexSkills() / "plain", "plain");

  const auto observations = service().scanInstalledSkills();
  ASSERT_EQ(observations.size(), 2u);
  EXPECT_EQ(observations[0].contentHash, std::nullopt);
  EXPECT_EQ(observations[0].issue, InstalledSkillObservation::unreadableIssue);
  EXPECT_FALSE(observations[0].canImport());
  EXPECT_EQ(observations[1].contentHash, hashOf(codexSkills() / "plain"));
  EXPECT_TRUE(observations[1].canImport());

  testing::writeLinkFanOut(codexSkills() / "plain/tree", 6, 8, "leaf");
  EXPECT_EQ(codeThrownBy([&] { service().importInstalledSkills({observations[1]}); }),
            "SOURCE_IMPORT_CHANGED");
  EXPECT_TRUE(importFolders().empty());
}

}  // namespace
}  // namespace lumarc
