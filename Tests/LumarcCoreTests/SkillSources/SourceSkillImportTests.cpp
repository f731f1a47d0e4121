/*
 * Exercises the way from a stored source preview to an entry in the skill library: a candidate is
 * located and checked, turned into a draft, and imported under the draft's slug. The tests build a
 * checkout on disk, let a real scan write the preview record, and for many refusals then alter the
 * record or the checkout. State passes between the steps through files under the fixture's paths
 * and through the draft that is handed on. Refusals are mostly compared by error code, so the
 * order in which the importer makes its checks is pinned here too.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "LumarcCore/Library/SkillLibraryError.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/SkillSources/SourceCandidateScan.hpp"
#include "LumarcCore/SkillSources/SourcePreviewError.hpp"
#include "LumarcCore/SkillSources/SourcePreviewStore.hpp"
#include "LumarcCore/SkillSources/SourceSkillImport.hpp"
#include "LumarcCore/Records/SourceSkillImportError.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCoreTests/Fixtures/SkillAssetCopier/LinkFanOut.hpp"
#include "LumarcCoreTests/Fixtures/Sources/SourceFixtures.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::codeThrownBy;
using testing::TemporaryDirectory;
using testing::writeFile;
using testing::writeSkill;

// Builds previews under the fixture's own paths. The helpers keep no state of their own, so the
// preview's id is all a test needs to find its checkout and record again.
class SourceSkillImportTests : public testing::SourceImportFixture {
 protected:
  // A stored preview whose checkout `fill` builds, scanned and saved as a preview flow would.
  Uuid makePreview(const std::function<void(const fs::path&)>& fill) const {
    // The order matters: the folder must exist before it is filled, and the scan must come after
    // filling because it records the content hashes that later calls compare against. Anything a
    // test changes in the checkout after this returns therefore counts as a change since the
    // preview.
    const Uuid id = Uuid::random();
    const SourcePreviewStore store(paths_.previewsRoot());
    fs::create_directories(store.checkoutURL(id));
    fill(store.checkoutURL(id));
    const SourcePreviewRecord record = SourceCandidateScan(FileManager(), systemNow)
                                           .scan(store.checkoutURL(id), id, "https://git.example/team/skills",
                                                 SourceAddress::parse("https://git.example/team/skills"),
                                                 std::string(40, 'c'), std::nullopt);
    store.save(record);
    return id;
  }

  // Rewrites the stored preview.json through `edit`.
  void editRecord(const Uuid& id, const std::function<void(Json&)>& edit) const {
    const SourcePreviewStore store(paths_.previewsRoot());
    Json document = json::parse(testing::readFile(store.recordURL(id)));
    edit(document);
    // Written straight to the file instead of through the store's save, so the importer meets the
    // edited values exactly as a test set them.
    writeFile(store.recordURL(id), document.dump());
  }

  fs::path checkout(const Uuid& id) const {
    return SourcePreviewStore(paths_.previewsRoot()).checkoutURL(id);
  }
  // A new importer for each call, so nothing one call held in memory can help the next; what they
  // share is on disk.
  SourceSkillImport importer() const { return SourceSkillImport(paths_); }
};

// One skill with hidden files in it, and around it names that are near the edge of what counts as
// a licence file. A suffix after a dot or hyphen counts and case does not matter, while LICENSES,
// UNLICENSE and LICENSE2 are passed over.
void fillStandard(const fs::path& root) {
  writeSkill(root / "skills/engineering/My Review", "review");
  writeFile(root / "skills/engineering/My Review/.gitignore", "*.tmp\n");
  writeFile(root / "skills/engineering/My Review/.github/workflows/ci.yml", "on: push\n");
  writeFile(root / "skills/engineering/My Review/.git/config", "[core]\n");
  writeFile(root / "LICENSE", "MIT License");
  writeFile(root / "license.txt", "copy");
  writeFile(root / "NOTICE-FONTS", "fonts");
  writeFile(root / "COPYING.LESSER", "lgpl");
  writeFile(root / "LICENSES", "not one");
  writeFile(root / "UNLICENSE", "not one");
  writeFile(root / "LICENSE2", "not one");
  // A folder whose name would match, to show that a matching name alone is not enough: it must not
  // turn up among the licences or make the import fail.
  fs::create_directories(root / "LICENCE");
}

TEST_F(SourceSkillImportTests, CandidateIsLocatedCheckedDraftedAndImported) {
  const Uuid id = makePreview(fillStandard);
  const std::string path = "skills/engineering/My Review";
  const SourceImportCandidate found = importer().sourceForImport(id, path);
  EXPECT_EQ(found.source, checkout(id) / path);
  EXPECT_EQ(found.candidate.path, path);
  EXPECT_EQ(found.analysis.contentHash, found.candidate.contentHash);
  EXPECT_EQ(found.origin.url, "https://git.example/team/skills");
  EXPECT_EQ(found.origin.commit, std::string(40, 'c'));
  EXPECT_EQ(found.origin.path, path);
  EXPECT_EQ(found.origin.contentHash, found.candidate.contentHash);
  // The text reads "MIT, still to be reviewed skill by skill": a licence at the root is reported
  // as evidence and not as a verdict on the single skill.
  EXPECT_EQ(found.origin.licenseEvidence, "MIT · 仍需逐 skill 审查");
  // Keys are the names as spelled on disk, in byte order, which puts the lower-case license.txt
  // last. The four hashes cover the file contents, so a later edit to a licence can be noticed.
  EXPECT_EQ(found.origin.licenseHashes,
            (std::map<std::string, std::string>{{"COPYING.LESSER", Sha256::hex("lgpl")},
                                                {"LICENSE", Sha256::hex("MIT License")},
                                                {"NOTICE-FONTS", Sha256::hex("fonts")},
                                                {"license.txt", Sha256::hex("copy")}}));
  EXPECT_EQ(found.licenses.at("license.txt"), "copy");
  EXPECT_EQ(found.licenses.size(), 4u);

  const SourceSkillImportDraft draft = importer().sourceSkillImportDraft(id, path);
  EXPECT_EQ(draft.previewID, id);
  EXPECT_EQ(draft.origin, found.origin);
  EXPECT_EQ(draft.document, testing::readFile(found.source / "SKILL.md"));
  std::vector<std::string> files;
  for (const auto& file : draft.files) files.push_back(file.path);
  // SKILL.md is missing from the list because the draft carries it as its document, and .git is
  // left out altogether, while .github and .gitignore are kept as ordinary files.
  EXPECT_EQ(files, (std::vector<std::string>{".github/workflows/ci.yml", ".gitignore", "notes.txt"}));
  EXPECT_EQ(draft.slug, "my-review");
  EXPECT_NE(draft.id, importer().sourceSkillImportDraft(id, path).id) << "every draft is new";

  SourceSkillImportDraft edited = draft;
  // The proposed slug is only a suggestion; the value in the draft at import time decides the
  // entry's id, here personal/code-review instead of personal/my-review.
  edited.slug = "code-review";
  const SkillEntry entry = importer().importSourceSkill(edited);
  EXPECT_EQ(entry.id, "personal/code-review");
  const LibraryIndex index = SkillLibraryStore(paths_.libraryRoot()).load();
  ASSERT_EQ(index.records.size(), 1u);
  EXPECT_EQ(index.records[0].sourceOrigin, draft.origin);

  // A second draft of the same candidate is independent; the same slug is then taken.
  EXPECT_EQ(codeThrownBy([&] { importer().importSourceSkill(edited); }), "LIBRARY_DUPLICATE");
}

// With the path "." the skill folder is the checkout root, so LICENSE is already one of the
// skill's own files and is not gathered a second time as a separate licence.
TEST_F(SourceSkillImportTests, TheCheckoutItselfCarriesNoLicenceFiles) {
  const Uuid id = makePreview([](const fs::path& root) {
    writeFile(root / "SKILL.md", "---\nname: root\n---\n");
    writeFile(root / "LICENSE", "MIT License");
  });
  const SourceImportCandidate found = importer().sourceForImport(id, ".");
  EXPECT_EQ(found.source, checkout(id));
  EXPECT_TRUE(found.origin.licenseHashes.empty());
  EXPECT_TRUE(found.licenses.empty());
  // The slug comes from the folder's name, not from the "name: root" in the document's front
  // matter.
  EXPECT_EQ(importer().sourceSkillImportDraft(id, ".").slug, "checkout");
}

// Three outcomes are kept apart: a record or candidate that cannot be used is UNAVAILABLE, a
// listed candidate with an unacceptable path is PATH_OUTSIDE_ROOT, and content that no longer
// matches its recorded hash is CHANGED.
TEST_F(SourceSkillImportTests, RecordsAndCandidatesThatCannotServeAreRefused) {
  const Uuid id = makePreview([](const fs::path& root) {
    writeSkill(root / "a", "a");
    writeSkill(root / "b", "b");
    writeSkill(root / "bad", "bad");
    fs::create_symlink("/etc/hostname", root / "bad/leak");
  });
  struct Row {
    const char* what;
    std::function<void(Json&)> edit;
    std::string path;
    std::string code;
  };
  // "../x" yields UNAVAILABLE and not PATH_OUTSIDE_ROOT because it is not in the record at all. To
  // reach the path checks, the later rows write the odd path into the record and then ask for that
  // same path.
  const std::vector<Row> rows = {
      {"unknown path", nullptr, "../x", "SOURCE_IMPORT_UNAVAILABLE"},
      {"issues", nullptr, "bad", "SOURCE_IMPORT_UNAVAILABLE"},
      {"schema 2", [](Json& j) { j["schemaVersion"] = 2; }, "a", "SOURCE_IMPORT_UNAVAILABLE"},
      {"other id", [](Json& j) { j["id"] = Uuid::random().string(); }, "a", "SOURCE_IMPORT_UNAVAILABLE"},
      {"empty hash", [](Json& j) { j["candidates"][0]["contentHash"] = ""; }, "a",
       "SOURCE_IMPORT_UNAVAILABLE"},
      {"first match decides",
       [](Json& j) {
         // Both entries now claim the path "a": the first has an issue, the second has none. The
         // refusal shows that the search stops at the first match and does not go on to a usable
         // one. This relies on the scan listing "a" before "b".
         j["candidates"][0]["issues"] = {"x"};
         j["candidates"][1]["path"] = "a";
       },
       "a", "SOURCE_IMPORT_UNAVAILABLE"},
      {"dot-dot", [](Json& j) { j["candidates"][0]["path"] = "a/../b"; }, "a/../b", "PATH_OUTSIDE_ROOT"},
      {"absolute", [](Json& j) { j["candidates"][0]["path"] = "/a"; }, "/a", "PATH_OUTSIDE_ROOT"},
      {"double slash", [](Json& j) { j["candidates"][0]["path"] = "x//a"; }, "x//a", "PATH_OUTSIDE_ROOT"},
      {"trailing slash", [](Json& j) { j["candidates"][0]["path"] = "a/"; }, "a/", "PATH_OUTSIDE_ROOT"},
      {"git", [](Json& j) { j["candidates"][0]["path"] = ".git/a"; }, ".git/a", "PATH_OUTSIDE_ROOT"},
      {"dot component", [](Json& j) { j["candidates"][0]["path"] = "./a"; }, "./a", "PATH_OUTSIDE_ROOT"},
      {"hash differs", [](Json& j) { j["candidates"][0]["contentHash"] = std::string(64, '0'); }, "a",
       "SOURCE_IMPORT_CHANGED"},
  };
  const SourcePreviewStore store(paths_.previewsRoot());
  const std::string original = testing::readFile(store.recordURL(id));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row starts from the record as scanned; otherwise the edits of earlier rows would pile
    // up and a row could pass for the wrong reason.
    writeFile(store.recordURL(id), original);
    // Rows given nullptr hold an empty function, which must not be called; they test the record
    // untouched.
    if (row.edit) editRecord(id, row.edit);
    EXPECT_EQ(codeThrownBy([&] { importer().sourceForImport(id, row.path); }), row.code);
  }

  const Uuid missing = Uuid::random();
  try {
    importer().sourceForImport(missing, "a");
    FAIL();
  } catch (const SourcePreviewError& error) {
    // A preview that was never stored surfaces as the store's own error type, and the comparison
    // includes the record's path, not just a code.
    EXPECT_EQ(error, SourcePreviewError::corruptPreview(store.recordURL(missing).string()));
  }
}

TEST_F(SourceSkillImportTests, LinksOnTheWayAreUnsafe) {
  const Uuid id = makePreview([](const fs::path& root) {
    writeSkill(root / "a", "a");
    fs::create_directory_symlink("a", root / "z");
    writeSkill(root / "linked-doc", "x");
    // The real document stays in the same folder under another name, so the link never leaves the
    // checkout. It is refused for being a link, not for where it points.
    fs::rename(root / "linked-doc/SKILL.md", root / "linked-doc/real.md");
    fs::create_symlink("real.md", root / "linked-doc/SKILL.md");
    // Makes SKILL.md a folder, which has the right name but is no regular file.
    writeFile(root / "folder-doc/SKILL.md/inner.txt", "x");
  });
  for (const std::string path : {"z", "linked-doc", "folder-doc"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(codeThrownBy([&] { importer().sourceForImport(id, path); }), "PATH_OUTSIDE_ROOT");
  }

  // A data root reached through a link makes every candidate unsafe.
  const Uuid plain = makePreview([](const fs::path& root) { writeSkill(root / "a", "a"); });
  fs::create_directory_symlink(paths_.applicationSupportRoot(), temp_ / "data-link");
  const SourceSkillImport linked((LumarcRuntimePaths(temp_ / "data-link")));
  EXPECT_EQ(codeThrownBy([&] { linked.sourceForImport(plain, "a"); }), "PATH_OUTSIDE_ROOT");
  // The same preview through the direct path still works, so the refusal above comes from the link
  // in the data root alone.
  EXPECT_NO_THROW(importer().sourceForImport(plain, "a"));
}

// Each limit is tested on both sides: 32 licence files pass and 33 do not, and a single file of
// 2097152 bytes (2 x 1024 x 1024) passes while one more byte does not. Links are refused with a
// different code than the limits.
TEST_F(SourceSkillImportTests, LicenceFilesAreBoundedAndNeverLinks) {
  struct Row {
    const char* what;
    std::function<void(const fs::path&)> fill;
    std::string code;
  };
  const std::vector<Row> rows = {
      {"32 files",
       [](const fs::path& root) {
         for (int i = 0; i < 32; ++i) writeFile(root / ("LICENSE-" + std::to_string(i)), "x");
       },
       "(nothing thrown)"},
      {"33 files",
       [](const fs::path& root) {
         for (int i = 0; i < 33; ++i) writeFile(root / ("NOTICE." + std::to_string(i)), "x");
       },
       "SOURCE_IMPORT_UNAVAILABLE"},
      {"2 MiB", [](const fs::path& root) { writeFile(root / "COPYING", std::string(2097152, 'x')); },
       "(nothing thrown)"},
      {"2 MiB and one byte",
       [](const fs::path& root) { writeFile(root / "COPYING", std::string(2097153, 'x')); },
       "SOURCE_IMPORT_UNAVAILABLE"},
      {"link",
       [](const fs::path& root) {
         writeFile(root / "docs/LICENSE", "MIT");
         // The target lies inside the checkout and is harmless text, yet the link is still refused
         // rather than followed or skipped.
         fs::create_symlink("docs/LICENSE", root / "LICENSE");
       },
       "PATH_OUTSIDE_ROOT"},
      {"link to /dev/zero",
       [](const fs::path& root) { fs::create_symlink("/dev/zero", root / "licence.md"); },
       "PATH_OUTSIDE_ROOT"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Uuid id = makePreview([&](const fs::path& root) {
      writeSkill(root / "skill", "skill");
      row.fill(root);
    });
    EXPECT_EQ(codeThrownBy([&] { importer().sourceForImport(id, "skill"); }), row.code);
  }
}

TEST_F(SourceSkillImportTests, ProposedSlugs) {
  // Letters are lowered, and each run of anything outside a-z and 0-9 becomes one hyphen, with
  // hyphens trimmed at both ends. If nothing is left, the fallback is imported-skill. In the last
  // row the cut at 80 characters leaves 79 letters and a hyphen, so trimming must also happen
  // after the cut.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"My Skill", "my-skill"},
      {"--Foo__Bar--", "foo-bar"},
      {"日本語のスキル", "imported-skill"},
      {"", "imported-skill"},
      {"Ünïcode Mix 2", "n-code-mix-2"},
      {std::string(100, 'a'), std::string(80, 'a')},
      {std::string(79, 'a') + " more text", std::string(79, 'a')},
  };
  for (const auto& [input, expected] : rows) {
    SCOPED_TRACE(input);
    EXPECT_EQ(SourceSkillImport::proposedSlug(input), expected);
  }
}

TEST_F(SourceSkillImportTests, DraftDocumentIsBounded) {
  const std::string header = "---\nname: big\n---\n";
  const Uuid id = makePreview([&](const fs::path& root) {
    // The header is 18 bytes long, so 2097134 filler bytes bring the document to exactly 2097152,
    // the largest size accepted.
    writeFile(root / "fits/SKILL.md", header + std::string(2097152 - header.size(), 'x'));
    writeFile(root / "over/SKILL.md", header + std::string(2097153 - header.size(), 'x'));
    // These two bytes are not valid UTF-8, so the document cannot be taken as text; this fails
    // with a PlatformError instead of a size code.
    writeFile(root / "binary/SKILL.md", "\xff\xfe");
  });
  EXPECT_EQ(importer().sourceSkillImportDraft(id, "fits").document.size(), 2097152u);
  // One byte over what the readers take: refused as the preview marked it.
  EXPECT_EQ(codeThrownBy([&] { importer().sourceSkillImportDraft(id, "over"); }), "SKILL_DOCUMENT_TOO_LARGE");
  EXPECT_THROW(importer().sourceSkillImportDraft(id, "binary"), PlatformError);
}

// The draft is a snapshot, and the import compares it with the checkout again before storing
// anything. The licence rows touch files outside the skill folder, so the skill's own hash would
// not reveal them; added and removed licences count as well as edited ones.
TEST_F(SourceSkillImportTests, ChangesAfterTheDraftStopTheImport) {
  struct Row {
    const char* what;
    std::function<void(const fs::path&)> change;
  };
  const std::vector<Row> rows = {
      {"skill file edited", [](const fs::path& root) { writeFile(root / "skill/notes.txt", "edited"); }},
      {"licence edited", [](const fs::path& root) { writeFile(root / "LICENSE", "changed"); }},
      {"licence added", [](const fs::path& root) { writeFile(root / "NOTICE", "new"); }},
      {"licence removed", [](const fs::path& root) { fs::remove(root / "LICENSE"); }},
      // 262144 paths through links to folders: checked at the preview's limits, never walked whole.
      {"link fan-out added",
       [](const fs::path& root) { testing::writeLinkFanOut(root / "skill/tree", 6, 8, "leaf"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Uuid id = makePreview([](const fs::path& root) {
      writeSkill(root / "skill", "skill");
      writeFile(root / "LICENSE", "MIT License");
    });
    SourceSkillImportDraft draft = importer().sourceSkillImportDraft(id, "skill");
    // A slug of its own for every row, so that a clash of slugs in the library cannot be what
    // stops the import.
    draft.slug = "skill-" + id.lowercaseString().substr(0, 8);
    row.change(checkout(id));
    EXPECT_EQ(codeThrownBy([&] { importer().importSourceSkill(draft); }), "SOURCE_IMPORT_CHANGED");
  }
  // Checked after all rows: a refused import must leave no record behind.
  EXPECT_TRUE(SkillLibraryStore(paths_.libraryRoot()).load().records.empty());
}

}  // namespace
}  // namespace lumarc
