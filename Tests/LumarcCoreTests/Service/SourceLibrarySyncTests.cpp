/*
 * Follows skills from a local source folder into the library. Previewing a folder puts a copy
 * under cache/sources/<id>/checkout and also synchronizes the library, which writes a package
 * folder per skill and a record in index.json. Most of the tests then alter the checkout or a
 * package on disk and check what the next run reuses, replaces or refuses. The index is compared
 * byte by byte where a run must leave it untouched.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "LumarcCore/Library/SkillHeaderYaml.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc {
namespace {

using testing::codeThrownBy;
using testing::readFile;
using testing::ServiceWorld;
using testing::writeFile;
namespace fs = std::filesystem;

// Adds source folders and views of the library's disk state to the shared test machine. The views
// read the disk on each call, so a test sees the effect of the step just before.
class SourceLibrarySyncTest : public ServiceWorld {
 protected:
  // A local source folder holding one skill and a licence.
  fs::path writeSource(const std::string& name, const std::string& skill = "alpha") {
    const fs::path root = temp / "sources" / name;
    // The folder name goes into the licence text and the skill name into the path, so two sources
    // can be told apart by either.
    writeFile(root / "skills" / skill / "SKILL.md", testing::skillDocument(skill));
    writeFile(root / "LICENSE", "MIT " + name + "\n");
    return root;
  }

  std::vector<std::string> packages() const {
    std::vector<std::string> names;
    // Iterating a folder that does not exist would throw, so no folder counts as no packages.
    if (!fs::exists(dataRoot / "skills/packages")) return names;
    for (const auto& entry : fs::directory_iterator(dataRoot / "skills/packages")) names.push_back(entry.path().filename());
    // Directory iteration has no defined order; without sorting, comparing two listings could fail
    // by chance.
    std::sort(names.begin(), names.end());
    return names;
  }

  LibraryIndex index() const { return SkillLibraryStore(dataRoot / "skills").load(); }
};

TEST_F(SourceLibrarySyncTest, APreviewedFolderBecomesLibraryRecordsThatASecondSyncReuses) {
  const SkillEntry personal = addPersonalSkill("mine");
  const fs::path source = writeSource("one");
  const LumarcService facade = service();
  const SourcePreviewRecord preview = facade.previewSource(source.string(), std::nullopt, std::nullopt);

  // No explicit synchronization has run yet: the preview alone has added the second record.
  const LibraryIndex first = index();
  ASSERT_EQ(first.records.size(), 2u);
  EXPECT_EQ(first.records[0].entry.id, personal.id);  // kept records come first
  const LibrarySkillRecord& derived = first.records[1];
  const std::string sourceID = "source-" + Sha256::hex(preview.canonicalURL);
  // The ID is built from the source's hash, the first 12 hex digits of the hash of the skill's
  // path inside the source, and the slug, giving "source-<64 digits>/<12 digits>/alpha". The same
  // folder and path therefore lead to the same ID.
  EXPECT_EQ(derived.entry.id, sourceID + "/" + Sha256::hex("skills/alpha").substr(0, 12) + "/alpha");
  EXPECT_EQ(derived.entry.sourceId, sourceID);
  EXPECT_EQ(derived.entry.integrity, "snapshotted");
  EXPECT_EQ(derived.originID, preview.canonicalURL + "#skills/alpha");
  const fs::path package = dataRoot / "skills" / derived.entry.path;
  // The licence lies at the root of the source, outside the skill's folder, and is carried into
  // the package under a folder of its own.
  EXPECT_EQ(readFile(package / "_source_licenses/LICENSE"), "MIT one\n");

  // With nothing changed, the second run must neither add a package nor alter a byte of the index.
  const std::vector<std::string> before = packages();
  const std::string indexBytes = readFile(dataRoot / "skills/index.json");
  facade.synchronizeSourceLibrary(std::nullopt);
  EXPECT_EQ(packages(), before);
  EXPECT_EQ(readFile(dataRoot / "skills/index.json"), indexBytes);

  // A package edited on disk is not reused: a fresh one is made and the old one stays.
  writeFile(package / "SKILL.md", "edited\n");
  facade.synchronizeSourceLibrary(std::nullopt);
  EXPECT_EQ(packages().size(), before.size() + 1);
  // The record moves to the fresh package; position 1 is still the derived skill because the
  // personal one stays first.
  EXPECT_NE(index().records[1].entry.path, derived.entry.path);
  EXPECT_TRUE(fs::exists(package));
}

TEST_F(SourceLibrarySyncTest, AChangedCheckoutFailsTheRunAndLeavesTheIndexAndPackagesAsTheyWere) {
  const LumarcService facade = service();
  const SourcePreviewRecord preview = facade.previewSource(writeSource("one").string(), std::nullopt, std::nullopt);
  fs::remove_all(dataRoot / "skills/packages");  // so the run has to copy again
  fs::create_directories(dataRoot / "skills/packages");
  const std::string indexBytes = readFile(dataRoot / "skills/index.json");
  // The edit goes to the cached checkout, not to the user's source folder, so the content no
  // longer agrees with what was previewed.
  writeFile(dataRoot / "cache/sources" / preview.id.string() / "checkout/skills/alpha/SKILL.md", "changed\n");

  EXPECT_EQ(codeThrownBy([&] { facade.synchronizeSourceLibrary(std::nullopt); }), "SOURCE_IMPORT_CHANGED");
  EXPECT_EQ(readFile(dataRoot / "skills/index.json"), indexBytes);
  // The failed run leaves no half-made package behind in the folder emptied above.
  EXPECT_TRUE(packages().empty());
}

TEST_F(SourceLibrarySyncTest, RemovingASourceDropsItsRecordsAndIsUndoneWhenTheSyncFails) {
  const LumarcService facade = service();
  const SourcePreviewRecord one = facade.previewSource(writeSource("one").string(), std::nullopt, std::nullopt);
  const SourcePreviewRecord two = facade.previewSource(writeSource("two", "beta").string(), std::nullopt, std::nullopt);
  ASSERT_EQ(index().records.size(), 2u);

  // While another preview no longer verifies, the removal is undone and the records stay.
  const fs::path changed = dataRoot / "cache/sources" / two.id.string() / "checkout/skills/beta/SKILL.md";
  const std::string original = readFile(changed);
  writeFile(changed, "changed\n");
  // An intact package could be reused without copying from the checkout; with the packages gone,
  // the run has to read the changed file and fail.
  fs::remove_all(dataRoot / "skills/packages");
  EXPECT_EQ(codeThrownBy([&] { facade.removeSource(one.id); }), "SOURCE_IMPORT_CHANGED");
  EXPECT_TRUE(fs::exists(dataRoot / "cache/sources" / one.id.string() / "preview.json"));
  EXPECT_EQ(index().records.size(), 2u);

  // With the original bytes back, the second preview verifies again and the same removal goes
  // through.
  writeFile(changed, original);
  facade.removeSource(one.id);
  EXPECT_FALSE(fs::exists(dataRoot / "cache/sources" / one.id.string()));
  // The folder under the pending name must be gone as well, or the removal would be only half
  // finished.
  EXPECT_FALSE(fs::exists(dataRoot / "cache/sources" / (".pending-remove-" + one.id.string())));
  ASSERT_EQ(index().records.size(), 1u);
  EXPECT_EQ(index().records[0].entry.slug, "beta");
  EXPECT_EQ(facade.sourcePreviews().size(), 1u);

  // Removing the same source twice is an error, not a silent success, as its preview record no
  // longer exists.
  EXPECT_EQ(codeThrownBy([&] { facade.removeSource(one.id); }), "SOURCE_PREVIEW_CORRUPT");
}

// A header the hosts read otherwise than the old line reader (a byte-order mark, a header that is not YAML) is a
// note, never an issue: the skill is still previewed as importable, synced, imported and shows what the hosts
// show; a block-scalar description reads as its text.
TEST_F(SourceLibrarySyncTest, HeadersReadAsTheHostsReadThemAndUnreadableOnesCarryANoteThatDoesNotBlock) {
  const fs::path source = temp / "sources" / "headers";
  // The three leading bytes are the UTF-8 byte-order mark, placed before the opening dashes.
  writeFile(source / "skills/marked/SKILL.md", "\xEF\xBB\xBF---\nname: marked\ndescription: Marked.\n---\nBody.\n");
  // The ">" folds the line break into a space, so two lines become "Reads and fills PDF forms.";
  // the expected text also drops the final newline that YAML would keep here.
  writeFile(source / "skills/folded/SKILL.md",
            "---\nname: folded\ndescription: >\n  Reads and fills\n  PDF forms.\n---\nBody.\n");
  // An unquoted YAML value may not contain a colon followed by a space, so this header is not
  // valid YAML, yet its description is still expected whole.
  writeFile(source / "skills/colon/SKILL.md", "---\nname: colon\ndescription: Use when: asked\n---\nBody.\n");
  const LumarcService facade = service();
  const SourcePreviewRecord preview = facade.previewSource(source.string(), std::nullopt, std::nullopt);

  const std::vector<std::string> note = {std::string(skillHeaderNotReadable)};
  std::map<std::string, SourceSkillCandidate> candidates;
  for (const SourceSkillCandidate& candidate : preview.candidates) candidates[candidate.slug] = candidate;
  // The lookups below use operator[], which would quietly insert an empty candidate for a missing
  // slug, so the size is checked first.
  ASSERT_EQ(candidates.size(), 3u);
  for (const auto& [slug, candidate] : candidates) EXPECT_TRUE(candidate.issues.empty()) << slug;
  EXPECT_EQ(candidates["marked"].notes, note);
  EXPECT_EQ(candidates["marked"].description, "Marked.");
  EXPECT_EQ(candidates["folded"].notes, std::vector<std::string>{});
  EXPECT_EQ(candidates["folded"].description, "Reads and fills PDF forms.");
  EXPECT_EQ(candidates["colon"].notes, note);
  EXPECT_EQ(candidates["colon"].description, "Use when: asked");

  std::map<std::string, SkillEntry> synced;
  // The same notes and descriptions must survive the step from preview candidate to library entry.
  for (const LibrarySkillRecord& record : index().records) synced[record.entry.slug] = record.entry;
  ASSERT_EQ(synced.size(), 3u);
  EXPECT_EQ(synced["marked"].notes, note);
  EXPECT_EQ(synced["folded"].description, "Reads and fills PDF forms.");
  EXPECT_TRUE(synced["folded"].notes.empty());

  // Imported as a personal skill too, with the same note.
  SourceSkillImportDraft draft = facade.sourceSkillImportDraft(preview.id, "skills/marked");
  // Gives the personal copy a slug different from that of the entry already synced from the
  // source.
  draft.slug = "marked-copy";
  const SkillEntry imported = facade.importSourceSkill(draft);
  EXPECT_EQ(imported.notes, note);
  EXPECT_EQ(imported.description, "Marked.");
}

}  // namespace
}  // namespace lumarc
