/*
 * Drives importSource on real folders in a temporary directory: a candidate is copied to a package
 * under the library root, held against the content hash in the draft's origin, read for its header
 * and recorded in the index. Successful imports are checked on disk as well as in the returned
 * entry, refused ones by their error code and by what they leave behind. draft() hashes the
 * candidate at the moment it is called, so whether a test edits the files before or after that
 * call decides which check the import meets.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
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

class SkillLibraryImportTest : public testing::SkillLibraryFixture {
 protected:
  // The base class is constructed first, so its temporary directory already exists when this
  // initialiser uses it.
  fs::path candidate = temporary / "checkout" / "skills" / "pdf";

  // Two files make up the plain candidate, and the file counts expected further down start from
  // these two.
  void SetUp() override {
    writeFile(candidate / "SKILL.md",
              "---\nname: PDF tools\ndescription: Fills forms.\nversion: 1.0\n---\nBody\n");
    writeFile(candidate / "ref" / "forms.md", "forms");
  }

  // The draft as the facade hands it over: the origin's content hash is the candidate as it is now.
  SourceSkillImportDraft draft(const std::string& slug) {
    SourceSkillImportDraft result;
    result.id = Uuid::random();
    result.previewID = Uuid::random();
    result.origin = {"https://example.invalid/tools",
                     "c0ffee",
                     "skills/pdf",
                     SkillAssetCopier::analyze(candidate, FileManager()).contentHash,
                     "MIT",
                     {}};
    result.document = "---\nname: Draft text\ndescription: Not used.\n---\nx\n";
    result.slug = slug;
    return result;
  }

  // Lists the package folders, which shows whether a refused import left its copy behind.
  std::vector<std::string> packages() { return namesIn(root / "packages"); }
};

TEST_F(SkillLibraryImportTest, ImportCopiesTheCandidateAndRecordsItsOrigin) {
  const SourceSkillImportDraft imported = draft("pdf");
  const SkillEntry entry = store.importSource(imported, candidate, {});

  EXPECT_EQ(entry.id, "personal/pdf");
  EXPECT_EQ(entry.sourceId, "personal");
  EXPECT_EQ(entry.declaredName, "PDF tools");  // from the copied SKILL.md, not the draft's document
  EXPECT_EQ(entry.description, "Fills forms.");
  EXPECT_EQ(entry.declaredVersion, "1.0");
  EXPECT_EQ(entry.licenseReview, "required");
  EXPECT_EQ(entry.integrity, "snapshotted");
  EXPECT_EQ(entry.fileCount, 2);
  // With no licences to add and no .git to drop, the copy is identical to the candidate, so the
  // entry, the origin and the folder on disk all share one hash.
  EXPECT_EQ(entry.contentHash, imported.origin.contentHash);
  EXPECT_EQ(SkillAssetCopier::analyze(root / entry.path, FileManager()).contentHash,
            imported.origin.contentHash);
  EXPECT_FALSE(fs::exists(root / entry.path / "_source_licenses"));

  const LibraryIndex index = store.load();
  ASSERT_EQ(index.records.size(), 1u);
  EXPECT_EQ(index.records[0].entry, entry);
  // The origin id is the origin's url, a "#" and its path.
  EXPECT_EQ(index.records[0].originID, "https://example.invalid/tools#skills/pdf");
  EXPECT_EQ(index.records[0].sourceOrigin, imported.origin);
}

// The slug, not the origin, tells skills apart: importing the same folder again works under a new
// slug and fails under a used one.
TEST_F(SkillLibraryImportTest, SameCandidateUnderTwoSlugsIsTwoSkillsAndATakenSlugIsADuplicate) {
  store.importSource(draft("pdf"), candidate, {});
  EXPECT_EQ(codeThrownBy([&] { store.importSource(draft("pdf"), candidate, {}); }), "LIBRARY_DUPLICATE");
  // Still one folder, so the refused second import added nothing.
  EXPECT_EQ(packages().size(), 1u);
  store.importSource(draft("pdf-2"), candidate, {});
  const LibraryIndex index = store.load();
  ASSERT_EQ(index.records.size(), 2u);
  EXPECT_EQ(index.records[0].originID, index.records[1].originID);
  EXPECT_EQ(index.records[0].sourceOrigin, index.records[1].sourceOrigin);
  // Uppercase is refused for the form of the slug; it is not folded to "pdf" and reported as a
  // duplicate.
  EXPECT_EQ(codeThrownBy([&] { store.importSource(draft("PDF"), candidate, {}); }), "LIBRARY_SLUG_INVALID");
}

TEST_F(SkillLibraryImportTest, ChangedCandidateIsRefusedAndItsCopyRemoved) {
  const SourceSkillImportDraft imported = draft("pdf");
  // Changed after the draft was made, so the origin's hash is out of date. "forms" and "Forms"
  // have the same length, so a comparison of sizes would miss it.
  writeFile(candidate / "ref" / "forms.md", "Forms");
  EXPECT_EQ(codeThrownBy([&] { store.importSource(imported, candidate, {}); }), "SOURCE_IMPORT_CHANGED");
  EXPECT_TRUE(packages().empty());
  // The index file was not even created, so the refusal came before anything was recorded.
  EXPECT_FALSE(fs::exists(root / "index.json"));
}

TEST_F(SkillLibraryImportTest, InvalidHeaderIsRefusedAfterTheCopyAndTheCopyRemoved) {
  writeFile(candidate / "SKILL.md", "---\nname: n\ndescription: d\nBody without a closing line\n");
  // The draft is made after the edit, so its hash matches the broken file and the import gets as
  // far as reading the header.
  EXPECT_EQ(codeThrownBy([&] { store.importSource(draft("pdf"), candidate, {}); }),
            "LIBRARY_DOCUMENT_INVALID");
  EXPECT_TRUE(packages().empty());
}

// Only the .git at the top of the package is left out. The origin's hash still covers it, so the
// copy has to be compared with the origin before the entry is dropped, and the entry's own hash
// taken afterwards.
TEST_F(SkillLibraryImportTest, GitEntryIsDroppedAndTheEntryHashesTheFinishedFolder) {
  writeFile(candidate / ".git" / "HEAD", "ref: refs/heads/main\n");
  writeFile(candidate / "sub" / ".git", "not at the top: kept");
  const SkillEntry entry = store.importSource(draft("pdf"), candidate, {});
  EXPECT_FALSE(fs::exists(root / entry.path / ".git"));
  EXPECT_TRUE(fs::exists(root / entry.path / "sub" / ".git"));
  EXPECT_EQ(entry.contentHash, SkillAssetCopier::analyze(root / entry.path, FileManager()).contentHash);
  // A fresh draft hashes the candidate with its .git still there, which is why the two values
  // differ.
  EXPECT_NE(entry.contentHash, draft("pdf").origin.contentHash);
  EXPECT_TRUE(fs::exists(candidate / ".git" / "HEAD"));  // the source is never changed
}

TEST_F(SkillLibraryImportTest, LicencesLandInAFreeLicenceFolder) {
  // Both the default folder name and the same name with one underscore added are taken, one by a
  // folder and one by a plain file, so the licences end up under two added underscores and neither
  // existing item is touched.
  writeFile(candidate / "_source_licenses" / "own.txt", "the candidate's own");
  writeFile(candidate / "_source_licenses_", "a file in the way");
  const std::map<std::string, std::string> licenses = {{"LICENSE", "MIT text"},
                                                       {"NOTICE", std::string("\0\xFF", 2)}};
  const SkillEntry entry = store.importSource(draft("pdf"), candidate, licenses);

  const fs::path package = root / entry.path;
  EXPECT_EQ(namesIn(package / "_source_licenses"), std::vector<std::string>{"own.txt"});
  EXPECT_EQ(readFile(package / "_source_licenses_"), "a file in the way");
  EXPECT_EQ(namesIn(package / "_source_licenses__"), (std::vector<std::string>{"LICENSE", "NOTICE"}));
  EXPECT_EQ(readFile(package / "_source_licenses__" / "LICENSE"), "MIT text");
  EXPECT_EQ(readFile(package / "_source_licenses__" / "NOTICE"), std::string("\0\xFF", 2));
  // SKILL.md, ref/forms.md, own.txt, the file in the way, LICENSE and NOTICE make six: added
  // licences count as package files.
  EXPECT_EQ(entry.fileCount, 6);
  EXPECT_EQ(entry.contentHash, SkillAssetCopier::analyze(package, FileManager()).contentHash);
}

// Licence names become file names inside the package; anything but a plain name is refused before anything
// is written.
TEST_F(SkillLibraryImportTest, UnsafeLicenceNamesAreRefused) {
  // The last name is built with an explicit length of 8 so that its NUL byte survives; a plain
  // literal would end at "LIC".
  for (const std::string& name : std::vector<std::string>{"", ".", "..", "../LICENSE", "a/b", "/etc/passwd",
                                                          std::string("LIC\0ENSE", 8)}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(codeThrownBy([&] {
                store.importSource(draft("pdf"), candidate, {{name, "x"}});
              }),
              "PATH_OUTSIDE_ROOT");
  }
  // After all these attempts the library root itself does not exist, so the names are checked
  // before any folder is made.
  EXPECT_FALSE(fs::exists(root));
}

}  // namespace
}  // namespace lumarc
