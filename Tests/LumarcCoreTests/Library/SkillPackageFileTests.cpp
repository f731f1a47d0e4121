/*
 * Runs SkillLibraryStore against real files in a temporary folder and checks how it lists, locates
 * and previews the files attached to a skill package. A test writes files into the package folder,
 * adjusts the entry's excluded paths if needed, then calls the store and compares the result or
 * the error code. The entry is handed over on each call, so a change to it takes effect at the
 * next one. Personal entries are read with no repository root; the last test covers entries that
 * need one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Library/SkillPackageFile.hpp"
#include "LumarcCoreTests/Library/SkillLibraryTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using testing::codeThrownBy;
using testing::writeFile;
namespace fs = std::filesystem;

// Relative to the store's root. The folder on disk and the entry both use it, so they must keep
// naming the same place.
constexpr const char* packagePath = "packages/0E4A1C2B-1111-4222-8333-944455556666";

class SkillPackageFileTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, and the store and the package path both
  // start from this folder, so it has to stay first. It is also destroyed last.
  testing::TemporaryDirectory temporary;
  SkillLibraryStore store{temporary / "skills"};
  fs::path package = temporary / "skills" / packagePath;
  SkillEntry entry = testing::personalEntry("pkg", packagePath);

  void SetUp() override { fs::create_directories(package); }

  // Drops the sizes but keeps the store's order, so callers also check the sorting. It reads the
  // fixture's entry as it stands at the time of the call.
  std::vector<std::string> listedPaths() {
    std::vector<std::string> paths;
    for (const SkillPackageFile& file : store.attachedFiles(entry, std::nullopt)) paths.push_back(file.path);
    return paths;
  }
};

TEST(SkillPackageFileValueTest, NameAndDirectoryFollowThePath) {
  const SkillPackageFile nested{"docs/guide.md", 3};
  EXPECT_EQ(nested.id(), "docs/guide.md");
  EXPECT_EQ(nested.name(), "guide.md");
  EXPECT_EQ(nested.directory(), "docs");
  const SkillPackageFile top{"a.md", 0};
  EXPECT_EQ(top.name(), "a.md");
  EXPECT_EQ(top.directory(), "");
  EXPECT_EQ(SkillPackageError::fileLimitExceeded().code(), "SKILL_FILE_LIMIT_EXCEEDED");
}

TEST_F(SkillPackageFileTest, ListsAttachedFilesSortedWithSizesAndWithoutTheTopDocument) {
  writeFile(package / "SKILL.md", "doc");
  writeFile(package / "a.md", "12345");
  writeFile(package / "B.md", "");
  writeFile(package / "docs" / "x.md", "x");
  writeFile(package / "docs" / "SKILL.md", "nested");
  writeFile(package / ".hidden", "h");
  writeFile(package / ".cache" / "y", "y");
  fs::create_directories(package / "empty" / "deeper");

  const std::vector<SkillPackageFile> files = store.attachedFiles(entry, std::nullopt);
  // The order is by byte value, not alphabetical: '.' comes before 'B', and 'B' before 'a', so
  // B.md precedes a.md. Dot files and a nested SKILL.md are listed; only the package's own
  // SKILL.md is left out, and the empty folders add nothing.
  EXPECT_EQ(files, (std::vector<SkillPackageFile>{{".cache/y", 1},
                                                  {".hidden", 1},
                                                  {"B.md", 0},
                                                  {"a.md", 5},
                                                  {"docs/SKILL.md", 6},
                                                  {"docs/x.md", 1}}));
}

TEST_F(SkillPackageFileTest, PackageWithOnlyTheDocumentAndEmptyFoldersListsNothing) {
  writeFile(package / "SKILL.md", "doc");
  fs::create_directories(package / "a" / "b");
  EXPECT_TRUE(store.attachedFiles(entry, std::nullopt).empty());
}

TEST_F(SkillPackageFileTest, ExcludedPathsSkipTheFolderButNotItsNamesakes) {
  entry.excludedPaths = {"assets"};
  // A link in a walked folder fails the whole listing, so the result below also shows that the
  // walk does not enter assets. The name assets2 merely begins with the same letters: an exclusion
  // matches whole path components.
  writeFile(package / "assets" / "big.bin", "x");
  writeFile(package / "assets2" / "logo.png", "png");
  fs::create_symlink("/etc/hostname", package / "assets" / "link");  // never reached
  EXPECT_EQ(listedPaths(), (std::vector<std::string>{"assets2/logo.png"}));
}

TEST_F(SkillPackageFileTest, SymbolicLinkAnywhereFailsTheListingUnlessExcluded) {
  writeFile(package / "docs" / "a.md", "a");
  // The target is relative to docs and so lies inside the package. The link is refused for being a
  // link, not for where it leads.
  fs::create_symlink("a.md", package / "docs" / "b.md");
  EXPECT_EQ(codeThrownBy([&] { store.attachedFiles(entry, std::nullopt); }), "PATH_OUTSIDE_ROOT");
  entry.excludedPaths = {"docs/b.md"};
  EXPECT_EQ(listedPaths(), (std::vector<std::string>{"docs/a.md"}));
}

TEST_F(SkillPackageFileTest, FifoFailsTheListing) {
  // A pipe is neither a file nor a folder, and opening one for reading can block until a writer
  // appears.
  ASSERT_EQ(::mkfifo((package / "pipe").c_str(), 0644), 0);
  EXPECT_EQ(codeThrownBy([&] { store.attachedFiles(entry, std::nullopt); }), "PATH_OUTSIDE_ROOT");
}

// Every item the walk takes counts: files, folders, the top-level SKILL.md and an excluded folder itself, but
// not what lies below an excluded folder.
TEST_F(SkillPackageFileTest, ListingLimitCountsEveryTakenItem) {
  entry.excludedPaths = {"skipped"};
  writeFile(package / "SKILL.md", "doc");       // 1
  writeFile(package / "skipped" / "one", "1");  // 2 (the folder only)
  writeFile(package / "skipped" / "two", "2");
  fs::create_directories(package / "folder");                                              // 3
  for (int i = 0; i < 11'997; ++i) writeFile(package / "folder" / std::to_string(i), "");  // 12,000
  // The count reaches 12,000 exactly (1 + 1 + 1 + 11,997), which is still allowed. The result is
  // three shorter because SKILL.md and the two folders are counted but not listed.
  EXPECT_EQ(store.attachedFiles(entry, std::nullopt).size(), 11'997u);

  writeFile(package / "one-more", "");
  EXPECT_EQ(codeThrownBy([&] { store.attachedFiles(entry, std::nullopt); }), "SKILL_FILE_LIMIT_EXCEEDED");
}

TEST_F(SkillPackageFileTest, LocationCheckRefusesEveryUnsafePath) {
  writeFile(package / "a.md", "a");
  writeFile(package / "b.md", "b");
  writeFile(package / "assets" / "x.png", "x");
  fs::create_symlink("a.md", package / "link.md");
  entry.excludedPaths = {"assets"};

  EXPECT_EQ(store.attachedFileURL("a.md", entry, std::nullopt), package / "a.md");
  // Several of these would lead to a real file once normalised, such as ./a.md, so the spelling
  // itself is refused. The explicit length 6 keeps the zero byte and the x after it; without it
  // the string would end at a.md, which is accepted.
  const std::vector<std::string> refused = {"",
                                            "/a.md",
                                            "a.md/",
                                            "a//b.md",
                                            "./a.md",
                                            "a/../b.md",
                                            std::string("a.md\0x", 6),
                                            "assets/x.png",
                                            "assets",
                                            "link.md",
                                            "..",
                                            "../skills/index.json"};
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    EXPECT_EQ(codeThrownBy([&] { store.attachedFileURL(path, entry, std::nullopt); }), "PATH_OUTSIDE_ROOT");
  }
  fs::create_directories(package / "folder");
  EXPECT_EQ(codeThrownBy([&] { store.attachedFileURL("folder", entry, std::nullopt); }), "PATH_OUTSIDE_ROOT");
  // A well-formed path with nothing behind it is a different failure from a refused one, so the
  // type of the error is checked here.
  EXPECT_THROW(store.attachedFileURL("missing.md", entry, std::nullopt), PlatformError);
}

TEST_F(SkillPackageFileTest, PreviewLimitIsInclusive) {
  writeFile(package / "limit.txt", std::string(SkillLibraryStore::previewByteLimit, 'a'));
  writeFile(package / "over.txt", std::string(SkillLibraryStore::previewByteLimit + 1, 'a'));
  const SkillFilePreview atLimit = store.previewAttachedFile("limit.txt", entry, std::nullopt);
  ASSERT_EQ(atLimit.kind, SkillFilePreview::Kind::text);
  // The files are sized from the constant, so they would follow a change to it. This literal, 2 ×
  // 1,024 × 1,024, is what pins the limit.
  EXPECT_EQ(atLimit.text.size(), 2'097'152u);
  EXPECT_EQ(store.previewAttachedFile("over.txt", entry, std::nullopt), SkillFilePreview::tooLarge());
}

TEST_F(SkillPackageFileTest, PreviewAcceptsOnlyPlainText) {
  struct Case {
    const char* label;
    std::string bytes;
    SkillFilePreview expected;
  };
  // Tab, CR, LF and DEL pass, while other control characters such as escape and form feed do not.
  // In the invalid case 0xC3 opens a two-byte character, but '(' cannot continue it.
  const std::vector<Case> cases = {
      {"empty", "", SkillFilePreview::makeText("")},
      {"tabs, CR, LF and DEL", "a\tb\r\nc\x7F\n", SkillFilePreview::makeText("a\tb\r\nc\x7F\n")},
      {"multi-byte text", "鸾匣 ✓\n", SkillFilePreview::makeText("鸾匣 ✓\n")},
      {"zero byte", std::string("a\0b", 3), SkillFilePreview::unsupported()},
      {"invalid UTF-8", "a\xC3(", SkillFilePreview::unsupported()},
      {"escape character", "a\x1B[0m", SkillFilePreview::unsupported()},
      {"form feed", "a\fb", SkillFilePreview::unsupported()},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.label);
    writeFile(package / "file.txt", item.bytes);
    EXPECT_EQ(store.previewAttachedFile("file.txt", entry, std::nullopt), item.expected);
  }
}

TEST_F(SkillPackageFileTest, RepositoryEntriesNeedTheRepositoryRoot) {
  const fs::path repository = temporary / "repo";
  writeFile(repository / "skills" / "pdf" / "ref.md", "r");
  const SkillEntry repoEntry = testing::repositoryEntry("repo/pdf", "skills/pdf");
  // The path of a repository entry is relative to the repository, so without a root there is
  // nothing to resolve it against. Listed paths still start at the package: ref.md, not
  // skills/pdf/ref.md.
  EXPECT_EQ(codeThrownBy([&] { store.attachedFiles(repoEntry, std::nullopt); }), "REPOSITORY_NOT_FOUND");
  const std::vector<SkillPackageFile> files = store.attachedFiles(repoEntry, repository);
  EXPECT_EQ(files, (std::vector<SkillPackageFile>{{"ref.md", 1}}));
}

}  // namespace
}  // namespace lumarc
