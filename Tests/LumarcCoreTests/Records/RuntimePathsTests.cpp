/*
 * Exercises LumarcRuntimePaths on real temporary folders: deriving folders from a data root,
 * finding a repository, locating the home folder and migrating legacy state. The migration tests
 * share a fixture that points HOME at the temporary folder and fills a legacy folder first, so the
 * standard data root lands inside that folder too. They take a flat text listing of a folder tree
 * before the call and compare it afterwards, which shows lost, changed and extra entries at once.
 * Where a migration fails, they expect PlatformError, an unchanged source and nothing left at or
 * beside the data root.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Support/Concat.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;
using testing::ScopedEnvironment;
using testing::TemporaryDirectory;
using Environment = LumarcRuntimePaths::Environment;

// The catalog file alone makes a folder count as a repository in these tests. The registry folder
// is not created here, so this relies on writeFile to make missing parents.
void makeRepository(const fs::path& root) {
  writeFile(root / "registry" / "catalog.json", "{}");
}

// Appends l1, l2 and so on to its own copy of base: nested(root, 3) creates and returns
// root/l1/l2/l3, exactly three folders below root.
fs::path nested(fs::path base, int levels) {
  for (int i = 1; i <= levels; ++i) base /= concat("l", std::to_string(i));
  fs::create_directories(base);
  return base;
}

// Gives one string per entry below root, with a file's content appended, such as "projects.json =
// mine", so comparing two sets compares names and contents together. A missing root and an empty
// folder both give an empty set; a test that must tell them apart has to check existence itself.
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> entries;
  // symlink_status does not follow a link at root itself. A dangling link therefore passes this
  // check and makes the iterator below throw, instead of being taken for a missing folder.
  if (!fs::exists(fs::symlink_status(root))) return entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string line = fs::relative(it->path(), root).string();
    if (it->is_regular_file()) {
      std::ifstream in(it->path());
      // The empty braces become a default-built istreambuf_iterator, which stands for the end of
      // the stream, so the whole file is read.
      line += " = " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    entries.insert(line);
  }
  return entries;
}

// stat follows links, so for a linked data root this reports the mode of the target. The mask
// drops the file type and keeps the permission, set-id and sticky bits.
mode_t modeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// ---- the value and its derived folders ----

TEST(LumarcRuntimePaths, DerivesEveryFolderFromTheStandardisedDataRoot) {
  // The path is reduced by its text: "." goes, "x/.." cancels out and the trailing slash is
  // dropped, leaving /a/b. None of these folders has to exist.
  const LumarcRuntimePaths paths(fs::path("/a/./x/../b/"));
  EXPECT_EQ(paths.applicationSupportRoot(), fs::path("/a/b"));
  EXPECT_EQ(paths.libraryRoot(), fs::path("/a/b/skills"));
  EXPECT_EQ(paths.plansRoot(), fs::path("/a/b/plans"));
  EXPECT_EQ(paths.operationsRoot(), fs::path("/a/b/operations"));
  EXPECT_EQ(paths.versionsRoot(), fs::path("/a/b/versions"));
  EXPECT_EQ(paths.stagingRoot(), fs::path("/a/b/staging"));
  EXPECT_EQ(paths.previewsRoot(), fs::path("/a/b/cache/sources"));
  EXPECT_EQ(paths.repositoryRoot(), std::nullopt);
  EXPECT_EQ(paths.repositoryCatalogURL(), std::nullopt);
}

TEST(LumarcRuntimePaths, StoresTheRepositoryRootWithLinksResolved) {
  TemporaryDirectory temp;
  makeRepository(temp / "repo");
  fs::create_symlink(temp / "repo", temp / "repo-link");
  // The link and the trailing "." both have to disappear. The expected side is not resolved, so
  // the comparison holds only while the temporary folder's own path is free of links.
  const LumarcRuntimePaths paths(temp / "data", temp / "repo-link" / ".");
  EXPECT_EQ(paths.repositoryRoot(), temp / "repo");
  EXPECT_EQ(paths.repositoryCatalogURL(), temp / "repo" / "registry" / "catalog.json");
}

// ---- detection ----

TEST(LumarcRuntimePathsDetect,
     FindsTheRepositoryFromTheVariableThenTheExecutableButNeverTheCurrentDirectory) {
  // The repositories have different names, so a wrong answer shows which source detection took it
  // from.
  TemporaryDirectory temp;
  makeRepository(temp / "env-repo");
  makeRepository(temp / "exe-repo");
  makeRepository(temp / "cwd-repo");
  fs::create_directories(temp / "plain");
  fs::create_symlink(temp / "env-repo", temp / "env-link");
  // Lies in exe-repo/l1/l2/l3, so detection has to climb three folders to reach the catalog.
  const fs::path executable = nested(temp / "exe-repo", 3) / "Lumarc";
  writeFile(executable, "");
  // These depths sit on both sides of the search limit. The starting folder and eleven above it
  // are looked at, twelve in all: from l11 the eleventh step up reaches deep-repo, while from l12
  // the same step ends at l1, one short of deeper-repo.
  const fs::path elevenUp = nested(temp / "deep-repo", 11);
  makeRepository(temp / "deep-repo");
  const fs::path twelveUp = nested(temp / "deeper-repo", 12);
  makeRepository(temp / "deeper-repo");
  // Writing a file inside catalog.json turns that name into a folder, for the case showing that
  // the catalog need not be a regular file.
  writeFile(temp / "dir-repo" / "registry" / "catalog.json" / "inside", "");

  struct Case {
    const char* name;
    // nullopt leaves the variable out of the environment, while an empty string sets it to
    // nothing; the two are separate cases.
    std::optional<std::string> variable;
    std::optional<fs::path> executable;
    std::optional<fs::path> expected;
  };
  const std::vector<Case> cases = {
      {"variable wins", (temp / "env-repo").string(), executable, temp / "env-repo"},
      {"variable without trailing slash is a folder", (temp / "env-repo" / "registry").string(), std::nullopt,
       temp / "env-repo"},
      {"empty variable is ignored", "", executable, temp / "exe-repo"},
      {"variable leading nowhere falls back to the executable", (temp / "plain").string(), executable,
       temp / "exe-repo"},
      {"executable starts at its own folder", std::nullopt, executable, temp / "exe-repo"},
      {"a root eleven folders up is found", (elevenUp).string(), std::nullopt, temp / "deep-repo"},
      {"a root twelve folders up is not", (twelveUp).string(), std::nullopt, std::nullopt},
      {"executable eleven folders below", std::nullopt, elevenUp / "tool", temp / "deep-repo"},
      {"executable twelve folders below", std::nullopt, twelveUp / "tool", std::nullopt},
      {"a root reached through a link is resolved", (temp / "env-link").string(), std::nullopt,
       temp / "env-repo"},
      {"a catalog folder counts", (temp / "dir-repo").string(), std::nullopt, temp / "dir-repo"},
      {"the file-system root ends the search", std::nullopt, fs::path("/lumarc-no-such-program"),
       std::nullopt},
      {"nothing given", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    Environment environment{{"PATH", "/usr/bin"}};
    if (c.variable) environment["LUMARC_REPOSITORY_ROOT"] = *c.variable;
    // The current directory holds a repository, and must never be taken.
    const LumarcRuntimePaths paths =
        LumarcRuntimePaths::detect(environment, c.executable, temp / "cwd-repo" / "", temp / "data");
    EXPECT_EQ(paths.repositoryRoot(), c.expected) << c.name;
  }
}

TEST(LumarcRuntimePathsDetect, ResolvesTheDataRootOnceSoALinkedDataRootWorks) {
  TemporaryDirectory temp;
  fs::create_directories(temp / "disk" / "ombrel");
  fs::create_symlink(temp / "disk" / "ombrel", temp / ".ombrel");
  // This link replaces the parent of the data root, so a child that does not exist yet still has a
  // linked ancestor to resolve.
  fs::create_symlink(temp / "disk", temp / "disk-link");
  const Environment none;
  EXPECT_EQ(
      LumarcRuntimePaths::detect(none, std::nullopt, temp.path(), temp / ".ombrel").applicationSupportRoot(),
      temp / "disk" / "ombrel");
  // A data root that does not exist yet is resolved as far as it exists.
  EXPECT_EQ(LumarcRuntimePaths::detect(none, std::nullopt, temp.path(), temp / "disk-link" / "new")
                .applicationSupportRoot(),
            temp / "disk" / "new");
  // The plain constructor keeps links: only detection resolves.
  EXPECT_EQ(LumarcRuntimePaths(temp / ".ombrel").applicationSupportRoot(), temp / ".ombrel");
}

TEST(LumarcRuntimePathsHome, UsesHomeUnlessEmptyThenThePasswordDatabase) {
  // The password entry supplies the expected folder for an empty and for an unset HOME. The test
  // stops here without one, because pw_dir is read further down.
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  ScopedEnvironment environment;
  environment.set("HOME", "/somewhere/home");
  EXPECT_EQ(LumarcRuntimePaths::homeDirectory(), fs::path("/somewhere/home"));
  EXPECT_EQ(LumarcRuntimePaths::standardApplicationSupportRoot(), fs::path("/somewhere/home/.ombrel"));
  environment.set("HOME", "");
  EXPECT_EQ(LumarcRuntimePaths::homeDirectory(), fs::path(entry->pw_dir));
  environment.unset("HOME");
  EXPECT_EQ(LumarcRuntimePaths::homeDirectory(), fs::path(entry->pw_dir));
}

// ---- legacy migration ----

class LegacyMigrationTest : public ::testing::Test {
 protected:
  // HOME has to be set before a test body runs: the standard data root is HOME plus .ombrel, which
  // makes dataRoot the standard one. The legacy files hold different words, so a listing shows
  // which of them ended up where.
  void SetUp() override {
    environment.set("HOME", temp.path().string());
    writeFile(legacy / "skill-library" / "index.json", "library");
    writeFile(legacy / "previews" / "p1" / "preview.json", "preview");
    writeFile(legacy / "plans" / "P" / "plan.json", "plan");
    writeFile(legacy / "projects.json", "projects");
    writeFile(legacy / "operations" / "O" / "journal.json", "journal");
  }

  // Lists hidden names as well, so a leftover temporary copy beside the data root shows up
  // whatever it is called.
  std::set<std::string> siblingsOfDataRoot() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dataRoot.parent_path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Must stay ahead of legacy and dataRoot: members are initialised in the order of declaration,
  // and both paths are built from temp.
  TemporaryDirectory temp;
  ScopedEnvironment environment;
  fs::path legacy = temp / "legacy";
  fs::path dataRoot = temp / ".ombrel";
};

TEST_F(LegacyMigrationTest, MovesACopyWithRenamedFoldersAndWithoutPlans) {
  const auto legacyBefore = tree(legacy);
  LumarcRuntimePaths(dataRoot).migrateLegacyState(legacy);
  // skill-library arrives as skills and previews as cache/sources, while operations and
  // projects.json keep their names. Comparing the full set also proves that plans is absent and
  // that nothing else came along.
  EXPECT_EQ(tree(dataRoot),
            (std::set<std::string>{"cache", "cache/sources", "cache/sources/p1",
                                   "cache/sources/p1/preview.json = preview", "skills",
                                   "skills/index.json = library", "operations", "operations/O",
                                   "operations/O/journal.json = journal", "projects.json = projects"}));
  EXPECT_EQ(modeOf(dataRoot), 0700u);
  EXPECT_EQ(tree(legacy), legacyBefore);
  EXPECT_EQ(siblingsOfDataRoot(), (std::set<std::string>{".ombrel", "legacy"}));
}

TEST_F(LegacyMigrationTest, ALegacyFolderReachedThroughALinkIsCopiedNotLinked) {
  fs::create_symlink(legacy, temp / "legacy-link");
  const auto legacyBefore = tree(legacy);
  LumarcRuntimePaths(dataRoot).migrateLegacyState(temp / "legacy-link");
  // If the link itself were carried over, the data root would be a second name for the legacy
  // folder, and later writes would change the legacy files.
  EXPECT_FALSE(fs::is_symlink(dataRoot));
  EXPECT_TRUE(fs::exists(dataRoot / "skills" / "index.json"));
  EXPECT_EQ(tree(legacy), legacyBefore);
}

TEST_F(LegacyMigrationTest, MovesNothingIntoAnExistingDataRootButMakesItPrivate) {
  // "mine" differs from the legacy content "projects", so overwriting or merging would show in the
  // listing.
  writeFile(dataRoot / "projects.json", "mine");
  const auto legacyBefore = tree(legacy);
  // Copies of the hosts' private files end up in here: group and others lose access, the owner keeps his.
  for (const mode_t mode : {0755u, 0750u, 0707u, 0700u, 0500u}) {
    ::chmod(dataRoot.c_str(), mode);
    LumarcRuntimePaths(dataRoot).migrateLegacyState(legacy);
    EXPECT_EQ(tree(dataRoot), (std::set<std::string>{"projects.json = mine"}));
    // The owner's bits are kept, not filled up: 0755, 0750 and 0707 become 0700, but 0500 stays
    // 0500.
    EXPECT_EQ(modeOf(dataRoot), mode & 0700u) << std::oct << mode;
  }
  ::chmod(dataRoot.c_str(), 0700);
  EXPECT_EQ(tree(legacy), legacyBefore);
}

TEST_F(LegacyMigrationTest, ADataRootReachedThroughALinkIsMadePrivateNotTheLink) {
  fs::create_directories(temp / "real-root");
  ::chmod((temp / "real-root").c_str(), 0755);
  fs::create_directory_symlink(temp / "real-root", temp / "linked-root");
  // The source is missing on purpose: permissions have to be tightened even when there is nothing
  // to copy.
  LumarcRuntimePaths(temp / "linked-root").migrateLegacyState(temp / "no-such-legacy");
  EXPECT_EQ(modeOf(temp / "real-root"), 0700u);
}

TEST_F(LegacyMigrationTest, WithNothingToMoveCreatesAPrivateEmptyDataRoot) {
  // The parent folder is missing too, so the call has to create both levels.
  const fs::path elsewhere = temp / "elsewhere" / "data";
  LumarcRuntimePaths(elsewhere).migrateLegacyState(temp / "no-such-legacy");
  EXPECT_TRUE(fs::is_directory(elsewhere));
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_EQ(modeOf(elsewhere), 0700u);
}

TEST_F(LegacyMigrationTest, WithoutASourceOnlyTheStandardDataRootTakesTheDefaultLegacyFolder) {
  const fs::path defaultLegacy = temp / "Library" / "Application Support" / "Lumarc";
  // rename does not create missing parents, so they have to exist first.
  fs::create_directories(defaultLegacy.parent_path());
  fs::rename(legacy, defaultLegacy);

  // Runs while the default legacy folder is in place, so an empty result means that it was passed
  // over and not that it was missing.
  const fs::path other = temp / "other-root";
  LumarcRuntimePaths(other).migrateLegacyState();
  EXPECT_TRUE(fs::is_empty(other)) << "a non-standard data root never takes the legacy state";

  LumarcRuntimePaths(dataRoot).migrateLegacyState();
#if defined(__APPLE__)
  EXPECT_TRUE(fs::exists(dataRoot / "skills" / "index.json"));
#else
  // Elsewhere there is no default legacy folder: nothing is carried over.
  EXPECT_TRUE(fs::is_empty(dataRoot));
#endif
  EXPECT_TRUE(fs::exists(defaultLegacy / "skill-library" / "index.json"));
}

TEST_F(LegacyMigrationTest, AFailedMoveLeavesNoDataRootAndNoTemporaryCopy) {
  // previews is to be renamed to cache/sources, but that folder now exists and is not empty, so
  // the rename fails after the copy has been made.
  writeFile(legacy / "cache" / "sources" / "old", "x");  // the copy already holds the new name of a row
  const auto legacyBefore = tree(legacy);
  EXPECT_THROW(LumarcRuntimePaths(dataRoot).migrateLegacyState(legacy), PlatformError);
  // symlink_status also notices a dangling link left at this name, which a check that follows
  // links would miss.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dataRoot)));
  EXPECT_EQ(siblingsOfDataRoot(), (std::set<std::string>{"legacy"}));
  EXPECT_EQ(tree(legacy), legacyBefore);
}

TEST_F(LegacyMigrationTest, ASourceHoldingTheDataRootIsRefusedRatherThanCopiedIntoItself) {
  const auto legacyBefore = tree(legacy);
  // The first data root has a missing parent inside the source. The unchanged listing below proves
  // that the refusal comes before that parent is created.
  EXPECT_THROW(LumarcRuntimePaths(legacy / "nested" / "data").migrateLegacyState(legacy), PlatformError);
  EXPECT_THROW(LumarcRuntimePaths(legacy / "data").migrateLegacyState(legacy), PlatformError);
  EXPECT_EQ(tree(legacy), legacyBefore);
}

TEST_F(LegacyMigrationTest, AFailureAtAnyStepLeavesNoDataRootAndNoTemporaryCopy) {
  const auto legacyBefore = tree(legacy);
  // Fails the first file operation, then the second, and so on until the fault lies beyond the
  // end. If a migration took 12 operations, failAt 12 would hit the last one and failAt 13 would
  // end the loop.
  for (std::uint64_t failAt = 1;; ++failAt) {
    SCOPED_TRACE("failAt=" + std::to_string(failAt));
    // A new manager for each round starts its operation count afresh.
    const FileManager faulty(FaultInjector::failingAt(failAt));
    try {
      LumarcRuntimePaths(dataRoot).migrateLegacyState(legacy, faulty);
    } catch (const PlatformError&) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(dataRoot)));
      EXPECT_EQ(siblingsOfDataRoot(), (std::set<std::string>{"legacy"}));
      EXPECT_EQ(tree(legacy), legacyBefore);
      // Ends the test if no round succeeds, since the loop has no upper bound of its own.
      ASSERT_LT(failAt, 100u);
      continue;
    }
    // The one step whose failure is ignored is the removal of the plans folder.
    EXPECT_TRUE(fs::exists(dataRoot / "skills" / "index.json"));
    // Fewer operations than failAt means that the fault did not strike. Otherwise it struck the
    // step whose failure is ignored, and later operations still have to be tried.
    if (faulty.faults()->operationCount() < failAt) break;
    // An existing data root takes no legacy state, so without this removal the next round would
    // skip the migration it is meant to test.
    fs::remove_all(dataRoot);
  }
}

}  // namespace
}  // namespace lumarc
