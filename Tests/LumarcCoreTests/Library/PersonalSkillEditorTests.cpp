#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCoreTests/Library/SkillLibraryTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using testing::codeThrownBy;
using testing::namesIn;
using testing::readFile;
using testing::skillDocument;
using testing::writeFile;
namespace fs = std::filesystem;

class PersonalSkillEditorTest : public testing::SkillLibraryFixture {
 protected:
  fs::path repository = temporary / "repo";

  SkillEntry saveNew(const std::string& slug, const std::string& document) {
    return store.save(SkillEditorDraft(slug, document, std::nullopt), std::nullopt);
  }

  SkillEntry repositorySkill(const std::string& slug) {
    writeFile(repository / "skills" / slug / "SKILL.md", skillDocument(slug));
    writeFile(repository / "skills" / slug / "scripts" / "run.sh", "#!/bin/sh\n", 0755);
    SkillEntry entry = testing::repositoryEntry(
        "repo/" + slug, "skills/" + slug,
        SkillAssetCopier::analyze(repository / "skills" / slug, FileManager()).contentHash);
    entry.licenseReview = "reviewed-mit";
    return entry;
  }

  std::vector<std::string> packages() { return namesIn(root / "packages"); }
};

TEST(SkillSlugTest, SlugRule) {
  for (const std::string& slug : std::vector<std::string>{"a", "a-b1", "0", std::string(80, 'x'),
                                                          std::string("ab-") + std::string(77, '9')}) {
    EXPECT_TRUE(SkillLibraryStore::isValidSlug(slug)) << slug;
  }
  for (const std::string& slug : std::vector<std::string>{"", "A", "-a", "a-", "a--b", "a_b", "a b", "é",
                                                          "a/b", std::string(81, 'x')}) {
    EXPECT_FALSE(SkillLibraryStore::isValidSlug(slug)) << slug;
  }
}

TEST_F(PersonalSkillEditorTest, NewSkillGetsItsOwnPackageAndRecord) {
  const std::string document = "---\nname: Notes\ndescription: Keeps notes.\nversion: 2\n---\nBody\n";
  const SkillEntry entry = saveNew("notes", document);

  EXPECT_EQ(entry.id, "personal/notes");
  EXPECT_EQ(entry.slug, "notes");
  EXPECT_EQ(entry.declaredName, "Notes");
  EXPECT_EQ(entry.description, "Keeps notes.");
  EXPECT_EQ(entry.declaredVersion, "2");
  EXPECT_EQ(entry.metadataReview, "not-schema-validated");
  EXPECT_EQ(entry.sourceId, "personal");
  EXPECT_EQ(entry.integrity, "snapshotted");
  EXPECT_EQ(entry.licenseReview, "required");
  EXPECT_EQ(entry.fileCount, 1);
  EXPECT_EQ(entry.bytes, static_cast<std::int64_t>(document.size()));
  EXPECT_TRUE(entry.issues.empty());
  EXPECT_TRUE(entry.excludedPaths.empty());
  ASSERT_TRUE(entry.path.starts_with("packages/"));
  const std::string uuid = entry.path.substr(9);
  EXPECT_EQ(Uuid::parse(uuid)->string(), uuid);  // canonical upper case
  EXPECT_EQ(readFile(root / entry.path / "SKILL.md"), document);
  EXPECT_EQ(entry.contentHash, SkillAssetCopier::analyze(root / entry.path, FileManager()).contentHash);

  const LibraryIndex index = store.load();
  ASSERT_EQ(index.records.size(), 1u);
  EXPECT_EQ(index.records[0], (LibrarySkillRecord{entry, std::nullopt, std::nullopt}));
}

TEST_F(PersonalSkillEditorTest, RefusalsBeforeAnythingIsWritten) {
  saveNew("taken", skillDocument("taken"));
  const std::string before = readFile(root / "index.json");
  EXPECT_EQ(codeThrownBy([&] { saveNew("Bad", skillDocument("x")); }), "LIBRARY_SLUG_INVALID");
  EXPECT_EQ(codeThrownBy([&] { saveNew("fine", "no header"); }), "LIBRARY_DOCUMENT_INVALID");
  EXPECT_EQ(codeThrownBy([&] { saveNew("taken", skillDocument("again")); }), "LIBRARY_DUPLICATE");
  EXPECT_EQ(packages().size(), 1u);
  EXPECT_EQ(readFile(root / "index.json"), before);
}

TEST_F(PersonalSkillEditorTest, NewVersionReplacesTheRecordAndKeepsTheOldPackage) {
  const SkillEntry first = saveNew("first", skillDocument("first"));
  const SkillEntry other = saveNew("other", skillDocument("other"));
  writeFile(root / first.path / "notes.md", "attached");
  // The user edits the package's files only through the editor; recompute what the catalog would show.
  LibraryIndex index = store.load();
  index.records[0].entry.contentHash =
      SkillAssetCopier::analyze(root / first.path, FileManager()).contentHash;
  index.records[0].originID = "kept-origin";
  store.write(index);
  const SkillEntry opened = index.records[0].entry;

  const SkillEditorDraft draft("first", skillDocument("first", "Edited."), opened);
  const SkillEntry saved = store.save(draft, std::nullopt);
  EXPECT_EQ(saved.description, "Edited.");
  EXPECT_NE(saved.path, first.path);
  EXPECT_EQ(saved.fileCount, 2);  // the attached file came along
  EXPECT_EQ(readFile(root / saved.path / "notes.md"), "attached");
  EXPECT_TRUE(fs::exists(root / first.path / "SKILL.md"));

  index = store.load();
  ASSERT_EQ(index.records.size(), 2u);
  EXPECT_EQ(index.records[0].entry, other);
  EXPECT_EQ(index.records[1].entry, saved);
  EXPECT_EQ(index.records[1].originID, "kept-origin");

  // The draft still holds the old entry: saving it again is stale.
  EXPECT_EQ(codeThrownBy([&] { store.save(draft, std::nullopt); }), "LIBRARY_STALE");
}

TEST_F(PersonalSkillEditorTest, StaleEditsLeaveNoPackageBehind) {
  const SkillEntry opened = saveNew("skill", skillDocument("skill"));
  saveNew("other", skillDocument("other"));
  const std::string before = readFile(root / "index.json");

  writeFile(root / opened.path / "SKILL.md", skillDocument("skill", "changed on disk"));
  EXPECT_EQ(
      codeThrownBy([&] { store.save(SkillEditorDraft("skill", skillDocument("s"), opened), std::nullopt); }),
      "LIBRARY_STALE");
  // A personal skill cannot change its slug: a free slug is stale, a taken one a duplicate.
  EXPECT_EQ(codeThrownBy(
                [&] { store.save(SkillEditorDraft("renamed", skillDocument("s"), opened), std::nullopt); }),
            "LIBRARY_STALE");
  EXPECT_EQ(
      codeThrownBy([&] { store.save(SkillEditorDraft("other", skillDocument("s"), opened), std::nullopt); }),
      "LIBRARY_DUPLICATE");
  EXPECT_EQ(packages().size(), 2u);
  EXPECT_EQ(readFile(root / "index.json"), before);
}

TEST_F(PersonalSkillEditorTest, PersonalCopyOfARepositoryEntry) {
  const SkillEntry original = repositorySkill("pdf");
  const SkillEditorDraft draft("my-pdf", skillDocument("My PDF"), original);
  EXPECT_EQ(codeThrownBy([&] { store.save(draft, std::nullopt); }), "REPOSITORY_NOT_FOUND");
  EXPECT_TRUE(packages().empty());

  const SkillEntry copy = store.save(draft, repository);
  EXPECT_EQ(copy.id, "personal/my-pdf");
  EXPECT_EQ(copy.declaredName, "My PDF");
  EXPECT_EQ(copy.licenseReview, "reviewed-mit");
  EXPECT_EQ(copy.fileCount, 2);
  EXPECT_EQ(fs::status(root / copy.path / "scripts" / "run.sh").permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);
  const LibraryIndex index = store.load();
  ASSERT_EQ(index.records.size(), 1u);
  EXPECT_EQ(index.records[0].originID, "repo/pdf");
  EXPECT_EQ(index.records[0].sourceOrigin, std::nullopt);
  // The repository folder is untouched.
  EXPECT_EQ(readFile(repository / "skills" / "pdf" / "SKILL.md"), skillDocument("pdf"));
}

TEST_F(PersonalSkillEditorTest, CopyOfAChangedOrBlockedEntryIsRefused) {
  SkillEntry original = repositorySkill("pdf");
  original.integrity = "blocked";
  EXPECT_EQ(
      codeThrownBy([&] { store.save(SkillEditorDraft("a", skillDocument("a"), original), repository); }),
      "SKILL_BLOCKED");
  original.integrity = "snapshotted";
  writeFile(repository / "skills" / "pdf" / "extra.md", "new");
  EXPECT_EQ(
      codeThrownBy([&] { store.save(SkillEditorDraft("a", skillDocument("a"), original), repository); }),
      "LIBRARY_STALE");
  EXPECT_TRUE(packages().empty());
}

TEST_F(PersonalSkillEditorTest, SourceOriginTravelsWithEditsAndCopies) {
  const SourceSkillOrigin origin{"https://example.invalid/x", "c0ffee", "skills/x",
                                 std::string(64, '1'),        "MIT",    {{"LICENSE", std::string(64, '2')}}};
  // An imported skill (personal, with an origin) and a skill synchronised from a source (source-derived).
  const SkillEntry imported = saveNew("imported", skillDocument("imported"));
  const std::string sourceId = "source-" + std::string(64, 'c');
  const std::string derivedPath = "packages/2A3B4C5D-0000-4000-8000-000000000001";
  writeFile(root / derivedPath / "SKILL.md", skillDocument("derived"));
  const SkillEntry derived =
      testing::makeEntry(sourceId + "/repo/derived", "derived", sourceId, derivedPath,
                         SkillAssetCopier::analyze(root / derivedPath, FileManager()).contentHash);
  LibraryIndex index = store.load();
  index.records[0].originID = "https://example.invalid/x#skills/x";
  index.records[0].sourceOrigin = origin;
  index.records.push_back({derived, std::nullopt, origin});
  store.write(index);

  const SkillEntry edited =
      store.save(SkillEditorDraft("imported", skillDocument("imported", "v2"), imported), std::nullopt);
  const SkillEntry copy = store.save(SkillEditorDraft("copy", skillDocument("copy"), derived), std::nullopt);
  index = store.load();
  ASSERT_EQ(index.records.size(), 3u);
  EXPECT_EQ(index.records[0].entry, derived);  // source-derived records are never replaced by a copy
  EXPECT_EQ(index.records[1], (LibrarySkillRecord{edited, "https://example.invalid/x#skills/x", origin}));
  EXPECT_EQ(index.records[2], (LibrarySkillRecord{copy, derived.id, origin}));
}

// Whichever file operation of a save fails, the save leaves neither a package folder nor a changed index.
TEST_F(PersonalSkillEditorTest, FailedSaveLeavesNoPackageFolder) {
  const SkillEntry original = repositorySkill("pdf");
  store.prepareRoot();
  store.write(LibraryIndex{});
  const std::string before = readFile(root / "index.json");

  auto counting = FaultInjector::counting();
  SkillLibraryStore(root, FileManager(counting))
      .save(SkillEditorDraft("probe", skillDocument("p"), original), repository);
  const std::uint64_t operations = counting->operationCount();
  ASSERT_GT(operations, 3u);
  fs::remove_all(root);
  store.prepareRoot();
  store.write(LibraryIndex{});

  for (std::uint64_t failing = 1; failing <= operations; ++failing) {
    SCOPED_TRACE(failing);
    const SkillLibraryStore faulty(root, FileManager(FaultInjector::failingAt(failing)));
    EXPECT_THROW(faulty.save(SkillEditorDraft("copy", skillDocument("c"), original), repository),
                 PlatformError);
    EXPECT_TRUE(packages().empty());
    EXPECT_EQ(readFile(root / "index.json"), before);
  }
}

}  // namespace
}  // namespace lumarc
