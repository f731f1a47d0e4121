/*
 * Constructs a LumarcService over stores laid out on disk and checks what the new object reports,
 * or that construction stops with a given outcome. A test first arranges the files, the repository
 * root and the environment variable, then calls service(), because these are the inputs whose
 * effect on the snapshot and on the source folder map is compared. The fixture shares dataRoot,
 * temp and repositoryRoot among its helpers, so a change to one of them matters for the next
 * service() call in the same test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "LumarcCore/Records/LumarcServiceError.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Service/PresetStore.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

using testing::ServiceWorld;
using testing::outcomeOf;
using testing::writeFile;
namespace fs = std::filesystem;

// Keeps order and duplicates, so a comparison with its result also checks where the merge places
// each entry.
std::vector<std::string> idsOf(const std::vector<SkillEntry>& entries) {
  std::vector<std::string> ids;
  for (const SkillEntry& entry : entries) ids.push_back(entry.id);
  return ids;
}

class LumarcServiceConstructionTest : public ServiceWorld {
 protected:
  // A development checkout whose catalog names two skill folders, one of them by a path that leaves it.
  void writeRepository() {
    // Set before the writes below, which dereference it; a test may reset it afterwards to stand
    // for having no checkout.
    repositoryRoot = temp / "checkout";
    CatalogDocument catalog;
    catalog.hashAlgorithm = "sha256:path-content-executable:v1";
    // The spelled-out std::pair fixes the element type of the list, which the second, bare pair of
    // braces relies on.
    for (const auto& [id, path] : {std::pair{"repo/alpha", "skills/alpha"}, {"repo/escape", "../outside"}}) {
      SkillEntry entry;
      entry.id = id;
      // The last path component becomes the slug: "skills/alpha" gives "alpha" and "../outside"
      // gives "outside".
      entry.slug = fs::path(path).filename().string();
      entry.path = path;
      // No skill folder is created here, so the hash matches no content; the tests expect the
      // mapping of repo/alpha without its folder being written.
      entry.contentHash = std::string(64, 'a');
      catalog.entries.push_back(entry);
    }
    writeFile(*repositoryRoot / "registry/catalog.json", json::writePrettySorted(Json(catalog)));
    SourceDocument sources;
    sources.capturedOn = "2026-01-01";
    writeFile(*repositoryRoot / "registry/sources.json", json::writePrettySorted(Json(sources)));
  }
};

TEST_F(LumarcServiceConstructionTest, TheRepositoryLibraryIsUsedOnlyWhenAskedForExactly) {
  writeRepository();
  const SkillEntry personal = addPersonalSkill("mine");
  // An unset variable and an empty one are separate rows, and " 1" shows that the value is not
  // trimmed before it is compared.
  const struct {
    std::optional<std::string> value;
    bool used;
  } rows[] = {{std::nullopt, false}, {"true", false}, {" 1", false}, {"", false}, {"1", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value.value_or("(unset)"));
    testing::ScopedEnvironment variable;
    if (row.value) {
      variable.set("LUMARC_REPOSITORY_LIBRARY", *row.value);
    }
    // The caller's own folder is passed in every row, to show that it stays in the map whether or
    // not the checkout is used.
    const LumarcService facade = service({.skillSourceURLs = {{"other/given", temp / "given"}}});

    EXPECT_EQ(LumarcService::usesRepositoryLibrary(), row.used);
    if (row.used) {
      // The personal entry comes first here but after "given/skill" in a later test, so a personal
      // entry has no fixed place before or after the others.
      EXPECT_EQ(idsOf(facade.snapshot().catalog.entries),
                (std::vector<std::string>{personal.id, "repo/alpha", "repo/escape"}));
      EXPECT_EQ(facade.snapshot().sources.capturedOn, "2026-01-01");
      // The entry whose path leaves the checkout is listed but never becomes a folder to copy from.
      EXPECT_EQ(facade.injectedSkillSourceURLs(),
                (std::map<std::string, fs::path>{{"other/given", temp / "given"},
                                                 {"repo/alpha", *repositoryRoot / "skills/alpha"}}));
    } else {
      EXPECT_EQ(idsOf(facade.snapshot().catalog.entries), std::vector<std::string>{personal.id});
      EXPECT_EQ(facade.snapshot().sources, SourceDocument{});
      EXPECT_EQ(facade.injectedSkillSourceURLs(),
                (std::map<std::string, fs::path>{{"other/given", temp / "given"}}));
    }
    // Compared while the variable still holds the row's value: defaultSnapshot must follow the
    // same switch, giving "2026-01-01" for "1" and empty sources otherwise.
    EXPECT_EQ(facade.snapshot().sources, LumarcService::defaultSnapshot(paths()).sources);
  }
}

TEST_F(LumarcServiceConstructionTest, GivenSourceFoldersWinOverTheRepositoryAndNeedARealCatalog) {
  testing::ScopedEnvironment variable;
  variable.set("LUMARC_REPOSITORY_LIBRARY", "1");
  writeRepository();
  // Both the caller and the checkout name repo/alpha; the caller's folder is kept, and repo/escape
  // adds nothing, which leaves one pair.
  EXPECT_EQ(service({.skillSourceURLs = {{"repo/alpha", temp / "mine"}}}).injectedSkillSourceURLs(),
            (std::map<std::string, fs::path>{{"repo/alpha", temp / "mine"}}));

  // Without a repository root, or with one that lacks its catalog, the bundled catalog is kept and no folder
  // of the bundled catalog is looked for under the root.
  fs::remove(*repositoryRoot / "registry/catalog.json");
  // sources.json is still in the checkout, so this covers a registry with only its catalog gone.
  EXPECT_TRUE(service().injectedSkillSourceURLs().empty());
  repositoryRoot.reset();
  const LumarcService withoutRoot = service();
  EXPECT_TRUE(withoutRoot.injectedSkillSourceURLs().empty());
  EXPECT_EQ(withoutRoot.snapshot().catalog.entries, AppSnapshot::load(std::nullopt).catalog.entries);
}

TEST_F(LumarcServiceConstructionTest, AGivenSnapshotKeepsItsSourcesAndIsStillMergedWithStoredContent) {
  const SkillEntry personal = addPersonalSkill("mine");
  PresetRecord stored("research-first", "我的研究", "", 1, {personal.id}, {}, {}, {}, "local");
  PresetStore(dataRoot).save(stored, LumarcService::defaultSnapshot(paths()).presets);

  AppSnapshot given = LumarcService::defaultSnapshot(paths());
  // These marks differ from what a default snapshot holds, so reloading the sources instead of
  // keeping them would show in the comparisons.
  given.sources.capturedOn = "given";
  given.kelm.commit = "given commit";
  SkillEntry builtIn;
  builtIn.id = "given/skill";
  given.catalog.entries = {builtIn};
  const LumarcService facade = service({.snapshot = given});

  EXPECT_EQ(facade.snapshot().sources.capturedOn, "given");
  EXPECT_EQ(facade.snapshot().kelm, given.kelm);
  EXPECT_EQ(idsOf(facade.snapshot().catalog.entries), (std::vector<std::string>{"given/skill", personal.id}));
  // An unchanged count with the stored name at index 2 means that the stored preset takes the
  // place of a given one instead of being appended. The count is asserted first because the next
  // check indexes the list.
  ASSERT_EQ(facade.snapshot().presets.size(), given.presets.size());
  EXPECT_EQ(facade.snapshot().presets[2].name, "我的研究");
  EXPECT_EQ(facade.snapshot().templates, given.templates);
}

TEST_F(LumarcServiceConstructionTest, DamagedStoresStopConstructionAndStayAsTheyWere) {
  // All three texts are well-formed JSON, so each refusal rests on the shape or version of the
  // content and not on a syntax error.
  const struct {
    const char* file;
    const char* bytes;
    const char* outcome;
  } rows[] = {
      {"presets.json", R"({"presets": []})", "PRESET_INVALID|本机预设文件无法读取，请检查文件后重试。"},
      {"templates.json", R"({"schemaVersion": 2, "records": [], "deletedIDs": []})",
       "TEMPLATE_STORE_CORRUPT|本机片段库无法读取，请检查数据文件后重试。"},
      {"skills/index.json", "[]", "LIBRARY_CORRUPT|LIBRARY_CORRUPT"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    // Clears the previous row's damaged file, which could otherwise stop construction first and
    // hide this row's outcome.
    fs::remove_all(dataRoot);
    writeFile(dataRoot / row.file, row.bytes);
    fs::permissions(dataRoot, fs::perms::owner_all);  // a wider data root is made private, by design
    // Taken after the permission change, so that the comparison covers only what construction
    // does.
    const testing::TreeSnapshot before = testing::TreeSnapshot::of(dataRoot);
    EXPECT_EQ(outcomeOf([&] { service(); }), row.outcome);
    EXPECT_EQ(testing::TreeSnapshot::of(dataRoot), before);
  }
}

TEST_F(LumarcServiceConstructionTest, MissingStoresAreEmptyAndNothingIsWrittenButTheDataRoot) {
  const LumarcService facade = service();
  EXPECT_TRUE(facade.snapshot().catalog.entries.empty());
  EXPECT_EQ(facade.snapshot().presets, LumarcService::defaultSnapshot(paths()).presets);
  EXPECT_EQ(facade.snapshot().templates, LumarcService::defaultSnapshot(paths()).templates);
  EXPECT_EQ(facade.paths(), paths());
  // is_empty throws for a path that does not exist, so this needs the data root to be there as
  // well as to hold nothing.
  EXPECT_TRUE(fs::is_empty(dataRoot));
}

}  // namespace
}  // namespace lumarc
