/*
 * Checks the skill library store against real folders: which index.json it accepts, how it merges
 * its records into a base catalog, and what hiding and removing leave on disk. A test plants an
 * index either as raw text, which allows forms the store must refuse, or through load, prepareRoot
 * and write. It then calls the store and compares the error code, the returned value or the bytes
 * left behind. The state under test lives in the files below root, so the order of steps matters:
 * a package is written before it is hashed, and its record is stored before it is removed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCoreTests/Library/SkillLibraryTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using testing::codeThrownBy;
using testing::personalEntry;
using testing::readFile;
using testing::repositoryEntry;
using testing::writeFile;
namespace fs = std::filesystem;

// Both are upper-case hexadecimal in groups of 8-4-4-4-12, the folder name a package must have.
// The package path test shows that lower case is accepted too.
constexpr const char* uuidA = "0E4A1C2B-1111-4222-8333-944455556666";
constexpr const char* uuidB = "1F5B2D3C-2222-4333-9444-A55566667777";
// The form of a valid source id: the prefix and 64 lower-case hexadecimal digits. The corrupt
// index cases break it once by upper case and once by length.
const std::string sourceA = "source-" + std::string(64, 'a');

// Gives a record with nothing but its entry. The keys originID and sourceOrigin are optional, so
// this is a complete record as far as load is concerned.
std::string recordJson(const std::string& id, const std::string& slug, const std::string& sourceId,
                       const std::string& path) {
  Json entry = testing::makeEntry(id, slug, sourceId, path);
  return Json{{"entry", entry}}.dump();
}

// Joins texts that are already JSON, without checking or escaping them, so a caller can plant a
// malformed record. `hidden` must be a whole JSON array, such as ["personal/a"]. An empty
// `records` gives "records":[].
std::string indexJson(const std::vector<std::string>& records, const std::string& hidden = "[]") {
  std::string text = R"({"schemaVersion":1,"hiddenIDs":)" + hidden + R"(,"records":[)";
  for (std::size_t i = 0; i < records.size(); ++i) text += (i ? "," : "") + records[i];
  return text + "]}";
}

class SkillLibraryStoreTest : public testing::SkillLibraryFixture {
 protected:
  // Writes past the store on purpose: the text reaches the disk byte for byte, even where the
  // store would not produce it.
  void writeIndex(const std::string& text) { writeFile(root / "index.json", text); }

  // A personal skill whose package exists on disk and whose record holds the package's real content hash.
  SkillEntry addPersonalSkill(const std::string& slug, const std::string& uuid) {
    const std::string path = std::string("packages/") + uuid;
    // The document must be on disk before analyze runs, because the hash is taken from the
    // folder's content. Files added later make the returned entry stale.
    writeFile(root / path / "SKILL.md", testing::skillDocument(slug));
    const SkillEntry entry =
        personalEntry(slug, path, SkillAssetCopier::analyze(root / path, FileManager()).contentHash);
    // Starts from the stored index, so a second call adds to the first one's record instead of
    // replacing it.
    LibraryIndex index = store.load();
    index.records.push_back({entry, std::nullopt, std::nullopt});
    store.prepareRoot();
    store.write(index);
    return entry;
  }
};

TEST_F(SkillLibraryStoreTest, MissingIndexIsTheEmptyLibrary) {
  EXPECT_EQ(store.load(), (LibraryIndex{1, {}, {}}));
  // The entries stand in reverse order so that the sort is visible, and the version 7 and the name
  // "scheme" differ from the library's own values so that the merge is seen to carry them over
  // from the base.
  CatalogDocument base{7, "scheme", {repositoryEntry("r/b", "b"), repositoryEntry("r/a", "a")}};
  const CatalogDocument merged = store.catalog(base);
  EXPECT_EQ(merged.schemaVersion, 7);
  EXPECT_EQ(merged.hashAlgorithm, "scheme");
  ASSERT_EQ(merged.entries.size(), 2u);
  EXPECT_EQ(merged.entries[0].id, "r/a");
  EXPECT_EQ(merged.entries[1].id, "r/b");
  // Reading must not create the library: neither load nor catalog may leave a folder behind.
  EXPECT_FALSE(fs::exists(root));
}

// Every way an index can be unusable gives LIBRARY_CORRUPT, and nothing touches the file: not load, not a
// mutating operation.
TEST_F(SkillLibraryStoreTest, CorruptIndexIsReportedAndLeftByteIdentical) {
  // Valid alone. The duplicate case pairs it with a record that has the same id but another
  // package, so the repeated id is what makes that index corrupt.
  const std::string good = recordJson("personal/a", "a", "personal", std::string("packages/") + uuidA);
  // Each text breaks one rule and keeps the rest intact, so a failure points at that rule. In
  // "slug with slash", for example, the id ends in the same "a/b" as the slug, so the two agree
  // and the slash itself is refused. The version must be the integer 1: 1.0 is refused although it
  // is numerically equal.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"not JSON", "{\"schemaVersion\":1,"},
      {"JSON null", "null"},
      {"missing hiddenIDs", R"({"schemaVersion":1,"records":[]})"},
      {"missing records", R"({"schemaVersion":1,"hiddenIDs":[]})"},
      {"schema version 2", R"({"schemaVersion":2,"records":[],"hiddenIDs":[]})"},
      {"schema version as float", R"({"schemaVersion":1.0,"records":[],"hiddenIDs":[]})"},
      {"record without entry", indexJson({R"({"originID":"x"})"})},
      {"duplicate ids",
       indexJson({good, recordJson("personal/a", "a", "personal", std::string("packages/") + uuidB)})},
      {"personal id and slug differ",
       indexJson({recordJson("personal/a", "b", "personal", std::string("packages/") + uuidA)})},
      {"upper-case source hash",
       indexJson({recordJson("source-" + std::string(64, 'A') + "/x/a", "a", "source-" + std::string(64, 'A'),
                             std::string("packages/") + uuidA)})},
      {"short source hash",
       indexJson({recordJson("source-abc/x/a", "a", "source-abc", std::string("packages/") + uuidA)})},
      {"other source id", indexJson({recordJson("repo/a", "a", "repo", std::string("packages/") + uuidA)})},
      {"slug ..",
       indexJson({recordJson(sourceA + "/x/..", "..", sourceA, std::string("packages/") + uuidA)})},
      {"slug with slash",
       indexJson({recordJson(sourceA + "/x/a/b", "a/b", sourceA, std::string("packages/") + uuidA)})},
  };
  // Hiding a repository entry needs no record or package, so with a readable index this removal
  // would succeed. The error can therefore come from the index alone.
  const SkillEntry hidden = repositoryEntry("r/x", "x");
  for (const auto& [label, text] : cases) {
    SCOPED_TRACE(label);
    writeIndex(text);
    EXPECT_EQ(codeThrownBy([&] { store.load(); }), "LIBRARY_CORRUPT");
    EXPECT_EQ(codeThrownBy([&] { store.remove(hidden); }), "LIBRARY_CORRUPT");
    EXPECT_EQ(codeThrownBy([&] { store.restoreHidden(); }), "LIBRARY_CORRUPT");
    EXPECT_EQ(codeThrownBy([&] { store.catalog(CatalogDocument{}); }), "LIBRARY_CORRUPT");
    // Compared after all four calls, so an attempt by any of them to repair or rewrite the index
    // would show here.
    EXPECT_EQ(readFile(root / "index.json"), text);
  }
  // A folder in the index's place is not the same as a missing index: it must be reported, not
  // taken for the empty library.
  fs::remove(root / "index.json");
  fs::create_directories(root / "index.json");
  EXPECT_EQ(codeThrownBy([&] { store.load(); }), "LIBRARY_CORRUPT");
}

TEST_F(SkillLibraryStoreTest, PackagePathsMustBeOneUuidUnderPackages) {
  // The entry built with substr(1) still has 36 characters, but its hyphens have moved: the groups
  // are 7-4-4-4-13 instead of 8-4-4-4-12. A check of length and character set alone would let it
  // through. The last entry has no hyphens at all.
  const std::vector<std::string> refused = {std::string("packages/") + uuidA + "/",
                                            std::string("/packages/") + uuidA,
                                            "packages/not-a-uuid",
                                            std::string("packages/") + uuidA + "/x",
                                            std::string("other/") + uuidA,
                                            "packages/",
                                            "packages",
                                            std::string("packages/") + std::string(uuidA).substr(1) + "0",
                                            std::string("packages//") + uuidA,
                                            "packages/0E4A1C2B11114222833394445555666600"};
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    writeIndex(indexJson({recordJson("personal/a", "a", "personal", path)}));
    // The JSON and the record are otherwise valid, so the path rule has its own code and is not
    // folded into LIBRARY_CORRUPT.
    EXPECT_EQ(codeThrownBy([&] { store.load(); }), "PATH_OUTSIDE_ROOT");
    EXPECT_EQ(codeThrownBy([&] { store.packageURL(path); }), "PATH_OUTSIDE_ROOT");
  }
  // Letter case is free, and the path keeps the spelling of the record. No package folder exists
  // here, so neither load nor packageURL requires one.
  const std::string lower = std::string("packages/") + "0e4a1c2b-1111-4222-8333-944455556666";
  writeIndex(indexJson({recordJson("personal/a", "a", "personal", lower)}));
  EXPECT_EQ(store.load().records.size(), 1u);
  EXPECT_EQ(store.packageURL(lower), root / lower);
}

TEST_F(SkillLibraryStoreTest, ValidRecordKindsLoadAndAbsentOriginsStayOutOfTheFile) {
  SourceSkillOrigin origin{"https://example.invalid/repo", "abc", "skills/b",
                           std::string(64, 'b'),           "MIT", {}};
  // One record of each kind: a personal one without origins and a source-derived one with both.
  // The middle of a source-derived id is free text, here "any/text here", between the source id
  // and the slug.
  LibraryIndex index{
      1,
      {{personalEntry("a", std::string("packages/") + uuidA), std::nullopt, std::nullopt},
       {testing::makeEntry(sourceA + "/any/text here/b", "b", sourceA, std::string("packages/") + uuidB),
        "origin-b", origin}},
      {"r/hidden"}};
  store.prepareRoot();
  store.write(index);
  EXPECT_EQ(store.load(), index);
  // Looks at the raw JSON because the round trip above cannot tell a key that is left out from one
  // written as null.
  const Json stored = json::parse(readFile(root / "index.json"));
  EXPECT_FALSE(stored["records"][0].contains("originID"));
  EXPECT_FALSE(stored["records"][0].contains("sourceOrigin"));
  EXPECT_EQ(stored["records"][1]["originID"], "origin-b");
  // The file ends with the JSON itself, without a final newline.
  EXPECT_NE(readFile(root / "index.json").back(), '\n');

  // Keyed by entry id. The personal record has no origin and so gets no element, while sourceURLs
  // below lists both records.
  EXPECT_EQ(store.sourceOrigins(),
            (std::map<std::string, SourceSkillOrigin>{{sourceA + "/any/text here/b", origin}}));
  const std::map<std::string, Path> urls = store.sourceURLs();
  EXPECT_EQ(urls.at("personal/a"), root / "packages" / uuidA);
  EXPECT_EQ(urls.size(), 2u);
}

TEST_F(SkillLibraryStoreTest, LibraryRootThroughASymbolicLinkIsUnsafe) {
  // The target is a real, empty folder. If the link were followed, load would find no index and
  // report an empty library instead of an error.
  fs::create_directories(temporary / "real");
  fs::create_directories(temporary / "data");
  fs::create_directory_symlink(temporary / "real", root);
  EXPECT_EQ(codeThrownBy([&] { store.load(); }), "PATH_OUTSIDE_ROOT");
  // This root does not exist itself; the link is its parent. The check must therefore cover the
  // folders above the root as well.
  const SkillLibraryStore below(root / "nested");
  EXPECT_EQ(codeThrownBy([&] { below.load(); }), "PATH_OUTSIDE_ROOT");
}

TEST_F(SkillLibraryStoreTest, IndexFileThatIsASymbolicLinkIsUnsafe) {
  // The target holds a valid empty index, so the link is the one reason to refuse it.
  writeFile(temporary / "elsewhere.json", indexJson({}));
  fs::create_directories(root);
  fs::create_symlink(temporary / "elsewhere.json", root / "index.json");
  EXPECT_EQ(codeThrownBy([&] { store.load(); }), "PATH_OUTSIDE_ROOT");
  EXPECT_EQ(codeThrownBy([&] { store.restoreHidden(); }), "PATH_OUTSIDE_ROOT");
}

TEST_F(SkillLibraryStoreTest, MergeSortsStablyKeepsDuplicatesAndHidesBothKinds) {
  const SkillEntry libraryA = addPersonalSkill("a", uuidA);
  // Has the same id as the library's record, with another path and description, so the two can be
  // told apart after the merge.
  SkillEntry baseA = repositoryEntry("personal/a", "skills/a");
  baseA.description = "from the base";
  const CatalogDocument base{1, "scheme", {repositoryEntry("r/b", "b"), baseA}};

  // Equal ids are not collapsed: the base entry comes first, then the library's, and "r/b" sorts
  // after both.
  std::vector<SkillEntry> entries = store.catalog(base).entries;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], baseA);
  EXPECT_EQ(entries[1], libraryA);
  EXPECT_EQ(entries[2].id, "r/b");

  store.remove(repositoryEntry("personal/a", "skills/a"));  // a repository entry: hidden, record kept
  // Hiding an id twice must be harmless: the list below still holds it once.
  store.remove(repositoryEntry("personal/a", "skills/a"));
  EXPECT_EQ(store.load().hiddenIDs, std::vector<std::string>{"personal/a"});
  EXPECT_EQ(store.hiddenCount(), 1);
  // Hiding works by id, so the one hidden id takes out the base entry and the library's record
  // together, and 3 entries become 1.
  entries = store.catalog(base).entries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, "r/b");

  store.restoreHidden();
  EXPECT_EQ(store.hiddenCount(), 0);
  // Hiding left the record in the index, which is why clearing the list is enough to bring all
  // three entries back.
  EXPECT_EQ(store.load().records.size(), 1u);
  EXPECT_EQ(store.catalog(base).entries.size(), 3u);
}

TEST_F(SkillLibraryStoreTest, MergeOrdersByScalarValueNotLocale) {
  // By scalar value B is U+0042, a is U+0061, z is U+007A and é is U+00E9, which gives B, a, z, é.
  // A locale-aware order would typically put B between a and z, and é before z.
  const CatalogDocument base{1,
                             "s",
                             {repositoryEntry("r/a", "a"), repositoryEntry("r/B", "B"),
                              repositoryEntry("r/é", "é"), repositoryEntry("r/z", "z")}};
  std::vector<std::string> ids;
  for (const SkillEntry& entry : store.catalog(base).entries) ids.push_back(entry.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"r/B", "r/a", "r/z", "r/é"}));
}

// Ids meet by their composed forms: a decomposed "é" sorts as the composed one (after "f", though its first
// byte is "e"), ties keep base entries first, a hidden id hides both spellings, and two records whose ids
// differ only in composition are one id twice.
TEST_F(SkillLibraryStoreTest, MergeAndLoadCompareIdsByComposedForm) {
  const std::string composed = "caf\xC3\xA9";     // café with U+00E9
  const std::string decomposed = "cafe\xCC\x81";  // café with e + U+0301
  const std::string pathA = std::string("packages/") + uuidA;
  writeIndex(indexJson({recordJson("personal/" + decomposed, decomposed, "personal", pathA)}));
  // The fourth letter decides the order: F is 0x46, f is 0x66, and the composed é is above both.
  // Compared by raw bytes, the decomposed id would have "e" (0x65) there and would land between
  // "cafF" and "caff".
  const CatalogDocument base{
      1,
      "s",
      {repositoryEntry("personal/" + composed, "skills/x"), repositoryEntry("personal/cafF", "skills/y"),
       repositoryEntry("personal/caff", "z")}};
  const auto mergedIDs = [&] {
    std::vector<std::string> ids;
    for (const SkillEntry& entry : store.catalog(base).entries) ids.push_back(entry.id);
    return ids;
  };
  // Composition affects the comparison, not the result: each entry comes back with the id as it
  // was spelled.
  EXPECT_EQ(mergedIDs(), (std::vector<std::string>{"personal/cafF", "personal/caff", "personal/" + composed,
                                                   "personal/" + decomposed}));

  // The hidden id is spelled composed while the record is decomposed, so both entries must vanish,
  // not just the base one.
  writeIndex(indexJson({recordJson("personal/" + decomposed, decomposed, "personal", pathA)},
                       "[\"personal/" + composed + "\"]"));
  EXPECT_EQ(mergedIDs(), (std::vector<std::string>{"personal/cafF", "personal/caff"}));

  writeIndex(indexJson(
      {recordJson("personal/" + decomposed, decomposed, "personal", pathA),
       recordJson("personal/" + composed, composed, "personal", std::string("packages/") + uuidB)}));
  EXPECT_EQ(codeThrownBy([&] { store.load(); }), "LIBRARY_CORRUPT");
}

// Only a link on the way to a record's package makes the library unsafe: the package itself or packages/
// being a link. Whatever else lies in packages/, and packages that are missing or not folders, do not.
TEST_F(SkillLibraryStoreTest, PackageReachedThroughALinkIsUnsafe) {
  const std::string text =
      indexJson({recordJson("personal/a", "a", "personal", std::string("packages/") + uuidA)});
  const fs::path elsewhere = temporary / "elsewhere";
  // `lay` receives the path of an existing, empty packages folder and changes it for the case.
  // "(nothing thrown)" is what codeThrownBy returns when the call succeeds.
  const struct {
    const char* label;
    std::function<void(const fs::path& packages)> lay;
    const char* expected;
  } cases[] = {
      {"package is a link to a folder",
       [&](const fs::path& p) { fs::create_directory_symlink(elsewhere, p / uuidA); }, "PATH_OUTSIDE_ROOT"},
      {"package is a dangling link",
       [&](const fs::path& p) { fs::create_symlink(temporary / "none", p / uuidA); }, "PATH_OUTSIDE_ROOT"},
      {"packages is a link",
       [&](const fs::path& p) {
         // The empty folder has to go first, since a link cannot be created where something
         // already exists. The package behind the link is a real folder, so the link at packages/
         // is the whole fault.
         fs::remove(p);
         fs::create_directories(elsewhere / uuidA);
         fs::create_directory_symlink(elsewhere, p);
       },
       "PATH_OUTSIDE_ROOT"},
      {"another package is a link",
       [&](const fs::path& p) {
         fs::create_directory(p / uuidA);
         // The index has no record for this package, so the link is not on the way to anything the
         // library uses.
         fs::create_directory_symlink(elsewhere, p / uuidB);
       },
       "(nothing thrown)"},
      {"package is missing", [](const fs::path&) {}, "(nothing thrown)"},
      {"package is a file", [](const fs::path& p) { writeFile(p / uuidA, "x"); }, "(nothing thrown)"},
      {"packages is a file",
       [](const fs::path& p) {
         fs::remove(p);
         writeFile(p, "x");
       },
       "(nothing thrown)"},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.label);
    // Both trees are rebuilt for each case, as one case leaves links or files in packages/ and
    // another a folder in `elsewhere`. Removing a tree deletes the links in it, not what they
    // point to.
    fs::remove_all(root);
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    fs::create_directories(root / "packages");
    writeIndex(text);
    example.lay(root / "packages");
    EXPECT_EQ(codeThrownBy([&] { store.load(); }), example.expected);
    EXPECT_EQ(codeThrownBy([&] { store.sourceURLs(); }), example.expected);
  }
}

TEST_F(SkillLibraryStoreTest, RemovingAPersonalSkillDropsTheRecordAndKeepsThePackage) {
  const SkillEntry kept = addPersonalSkill("kept", uuidB);
  const SkillEntry entry = addPersonalSkill("gone", uuidA);
  store.remove(entry);
  const LibraryIndex index = store.load();
  ASSERT_EQ(index.records.size(), 1u);
  EXPECT_EQ(index.records[0].entry, kept);
  // Removal edits the index and leaves the package's files alone.
  EXPECT_TRUE(fs::exists(root / entry.path / "SKILL.md"));
  // The package is still there with the same content, so the code comes from the missing record:
  // removing twice is reported, not ignored.
  EXPECT_EQ(codeThrownBy([&] { store.remove(entry); }), "LIBRARY_STALE");
}

TEST_F(SkillLibraryStoreTest, RemovingAChangedPersonalSkillIsStaleAndWritesNothing) {
  const SkillEntry entry = addPersonalSkill("a", uuidA);
  const std::string before = readFile(root / "index.json");
  // An extra file changes the package's content hash, so the entry the caller holds no longer
  // describes what is on disk.
  writeFile(root / entry.path / "notes.md", "added on disk");
  EXPECT_EQ(codeThrownBy([&] { store.remove(entry); }), "LIBRARY_STALE");
  SkillEntry otherHash = entry;
  // A hash that neither the record nor the package has, as from a caller with an outdated view, is
  // refused in the same way.
  otherHash.contentHash = std::string(64, 'f');
  EXPECT_EQ(codeThrownBy([&] { store.remove(otherHash); }), "LIBRARY_STALE");
  EXPECT_EQ(readFile(root / "index.json"), before);
}

TEST_F(SkillLibraryStoreTest, RepositoryEntriesNeedARootAndStayInsideIt) {
  const fs::path repository = temporary / "repo";
  writeFile(repository / "skills" / "pdf" / "SKILL.md", testing::skillDocument("pdf"));
  const SkillEntry entry = repositoryEntry("repo/pdf", "skills/pdf");
  EXPECT_EQ(codeThrownBy([&] { store.sourceURL(entry, std::nullopt); }), "REPOSITORY_NOT_FOUND");
  EXPECT_EQ(store.sourceURL(entry, repository), repository / "skills" / "pdf");
  EXPECT_EQ(store.document(entry, repository), testing::skillDocument("pdf"));
  // Goes down one folder and up two, which ends beside the repository at temporary/outside. An
  // absolute path needs its own check below, because joining it to a root with std::filesystem
  // discards the root.
  const SkillEntry climbing = repositoryEntry("repo/x", "skills/../../outside");
  EXPECT_EQ(codeThrownBy([&] { store.sourceURL(climbing, repository); }), "PATH_OUTSIDE_ROOT");
  EXPECT_EQ(codeThrownBy([&] { store.sourceURL(repositoryEntry("repo/y", "/etc"), repository); }),
            "PATH_OUTSIDE_ROOT");
  // A source-derived entry is a library entry even without a repository root.
  const SkillEntry derived =
      testing::makeEntry(sourceA + "/x/a", "a", sourceA, std::string("packages/") + uuidA);
  EXPECT_EQ(store.sourceURL(derived, std::nullopt), root / "packages" / uuidA);
}

TEST_F(SkillLibraryStoreTest, DocumentSizeLimitIsInclusive) {
  const fs::path repository = temporary / "repo";
  const SkillEntry entry = repositoryEntry("repo/pdf", "pdf");
  // 2,097,152 bytes is 2 MiB, 2 × 1024 × 1024, and is still accepted; one byte more is refused.
  // The text has no header, so document returns it without requiring one.
  writeFile(repository / "pdf" / "SKILL.md", std::string(2'097'152, 'a'));
  EXPECT_EQ(store.document(entry, repository).size(), 2'097'152u);
  writeFile(repository / "pdf" / "SKILL.md", std::string(2'097'153, 'a'));
  EXPECT_EQ(codeThrownBy([&] { store.document(entry, repository); }), "LIBRARY_DOCUMENT_INVALID");
  fs::remove(repository / "pdf" / "SKILL.md");
  // A missing document is a file system failure and arrives as PlatformError, unlike the size
  // limit with its library code.
  EXPECT_THROW(store.document(entry, repository), PlatformError);
}

// Each mutating operation holds the data root's lock from its load to its write, so concurrent writers in
// separate threads never drop each other's change.
TEST_F(SkillLibraryStoreTest, ConcurrentChangesAreNotLost) {
  store.prepareRoot();
  // The index exists before the threads start, so they compete over changes to it and not over its
  // creation.
  store.write(LibraryIndex{});
  constexpr int perThread = 15;
  auto hide = [&](const std::string& prefix) {
    // Each thread has its own store and shares just the root path, so a lock kept inside one store
    // object would not be enough to pass.
    const SkillLibraryStore own(root);
    // The prefixes keep all 30 ids distinct. With a shared id, the second hiding would change
    // nothing and the count would fall short without any lost write.
    for (int i = 0; i < perThread; ++i) own.remove(repositoryEntry(prefix + std::to_string(i), "x"));
  };
  std::thread first(hide, "r/first-");
  std::thread second(hide, "r/second-");
  first.join();
  second.join();
  EXPECT_EQ(store.hiddenCount(), 2 * perThread);
}

}  // namespace
}  // namespace lumarc
