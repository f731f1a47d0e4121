/*
 * Exercises SkillAssetCopier, which walks a folder, turns its files into a sorted JSON manifest,
 * hashes that text and can copy the folder. A small worked example with fixed digests runs through
 * the tests and ties manifest text, analysis, collection and copy to one result. Further tests
 * feed the walk links, unsafe entries and limits, and make single file operations fail. The rule
 * behind the copy tests is all or nothing: a refused, stopped or failed copy leaves the
 * destination and its surroundings as they were, which is checked by listing the tree before and
 * after.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/SkillAssetFileReader.hpp"
#include "LumarcCoreTests/Fixtures/SkillAssetCopier/LinkFanOut.hpp"
#include "LumarcCoreTests/Fixtures/SkillAssetCopier/LongLinkChain.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

// SHA-256 of the three bytes "abc", the content of the example's SKILL.md.
constexpr const char* kAbcHash = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// SHA-256 of empty input, which is the content of the example's scripts/run.sh.
constexpr const char* kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
// Digest of the example's manifest text, not of a file. The two digests above are part of that
// text, so a change in content, path or execute bit reaches this value.
constexpr const char* kWorkedExampleHash = "16ea52c92ae9c0dd58be4b772a3afbc3d713ca068722603b0a2fa2cd464261c3";
// Digest of the two characters "[]", the manifest of a folder without files. Such a folder
// therefore has an ordinary hash and is no special case.
constexpr const char* kEmptyFolderHash = "4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945";

// The mode is set by chmod because the umask would cut bits from a mode given at creation. It
// comes after the stream has closed, since writing to a file can clear its set-user-id bit. A
// failed ASSERT leaves this helper but not the calling test.
void writeFile(const fs::path& path, const std::string& content, mode_t mode = 0644) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Takes the target first. The target is stored as given, so a relative one such as ".." is read
// from the folder that holds the link, not from the current directory.
void link(const fs::path& target, const fs::path& at) {
  fs::create_directories(at.parent_path());
  fs::create_symlink(target, at);
}

// lstat does not follow links, so an entry that was wrongly copied as a link would report its own
// mode and not that of its target.
mode_t modeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry below `root`, as relative paths with a type letter, so a test can assert "nothing else
// changed".
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> entries;
  if (!fs::exists(fs::symlink_status(root))) return entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    // The link test has to come first: is_directory follows links and would report a linked folder
    // as "d".
    const char kind = it->is_symlink() ? 'l' : it->is_directory() ? 'd' : 'f';
    // A file line ends with its content, as in "f SKILL.md abc". An empty file keeps the
    // separating space, which is why expected sets contain "f scripts/run.sh " with a blank at the
    // end.
    entries.insert(std::string(1, kind) + " " + fs::relative(it->path(), root).string() +
                   (kind == 'f' ? " " + readFile(it->path()) : ""));
  }
  return entries;
}

// The folder of the worked example: SKILL.md ("abc", 0644) and scripts/run.sh (empty, 0755).
void makeWorkedExample(const fs::path& folder) {
  writeFile(folder / "SKILL.md", "abc", 0644);
  writeFile(folder / "scripts" / "run.sh", "", 0755);
}

// temp is declared before skill because skill is built from it. The shared fileManager has no
// fault set up; the test of failing writes builds its own managers and uses this one for checking
// results. A test starts with an empty skill folder.
class SkillAssetCopierTest : public ::testing::Test {
 protected:
  TemporaryDirectory temp;
  FileManager fileManager;
  fs::path skill = temp / "skill";
  void SetUp() override { fs::create_directories(skill); }
};

// ---- content hash ----

TEST(SkillAssetCopierHash, WorkedExampleTextAndHashAreByteExact) {
  // The entries are given in the wrong order on purpose, so the expected text also proves the
  // sorting: "S" (53) comes before "s" (73).
  const std::vector<SkillAssetHashEntry> entries = {{"scripts/run.sh", 0755, kEmptyHash},
                                                    {"SKILL.md", 0644, kAbcHash}};
  const std::string expected =
      R"([{"executable":false,"path":"SKILL.md","sha256":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},)"
      R"({"executable":true,"path":"scripts/run.sh","sha256":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}])";
  EXPECT_EQ(SkillAssetCopier::manifestText(entries), expected);
  // Guards the literal itself: a stray space or line break in it would change the text that gets
  // hashed.
  EXPECT_EQ(expected.size(), 236u);
  EXPECT_EQ(SkillAssetCopier::hashManifest(entries), kWorkedExampleHash);
  EXPECT_EQ(SkillAssetCopier::manifestText({}), "[]");
  EXPECT_EQ(SkillAssetCopier::hashManifest({}), kEmptyFolderHash);
  EXPECT_EQ(SkillAssetCopier::sha256("abc"), kAbcHash);
}

TEST(SkillAssetCopierHash, OnlyExecuteBitsAndPathOrderCount) {
  const std::string base = SkillAssetCopier::hashManifest({{"a", 0644, kAbcHash}, {"b", 0755, kEmptyHash}});
  // "same" tells whether the entries must hash like the base, where a is not executable and b is.
  struct Case {
    const char* name;
    std::vector<SkillAssetHashEntry> entries;
    bool same;
  };
  // A file is executable if one of its three execute bits is set. 0600 and 0644 have none, so a is
  // unchanged; 0100 has one, so b still counts like 0755; 0744 has the owner's, so a changes and
  // the hash with it.
  const std::vector<Case> cases = {
      {"entries in another order", {{"b", 0755, kEmptyHash}, {"a", 0644, kAbcHash}}, true},
      {"0600 instead of 0644", {{"a", 0600, kAbcHash}, {"b", 0755, kEmptyHash}}, true},
      {"0711 and 0100 are executable too", {{"a", 0644, kAbcHash}, {"b", 0100, kEmptyHash}}, true},
      {"0744 counts as executable", {{"a", 0744, kAbcHash}, {"b", 0755, kEmptyHash}}, false},
      {"a renamed file", {{"c", 0644, kAbcHash}, {"b", 0755, kEmptyHash}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SkillAssetCopier::hashManifest(c.entries) == base, c.same) << c.name;
  }
}

TEST(SkillAssetCopierHash, WholePathsAreOrderedByCanonicalFormThenBytes) {
  // "-" precedes "/", so a-b/x comes before a/y although folder a sorts before a-b.
  EXPECT_THAT(SkillAssetCopier::manifestText({{"a/y", 0644, "1"}, {"a-b/x", 0644, "2"}}),
              ::testing::StartsWith(R"([{"executable":false,"path":"a-b/x")"));
  // Upper case before lower case (scalar order), and canonically equal names ordered by their raw bytes:
  // the decomposed "e" + U+0301 (65 CC 81) before the composed U+00E9 (C3 A9).
  const std::string text = SkillAssetCopier::manifestText(
      {{"\xC3\xA9", 0644, "1"}, {"e\xCC\x81", 0644, "2"}, {"scripts", 0644, "3"}, {"SKILL.md", 0644, "4"}});
  // Looks for the key together with the quoted path, so that a path cannot match inside a longer
  // one.
  const auto at = [&](const std::string& path) { return text.find("\"path\":\"" + path + "\""); };
  EXPECT_LT(at("SKILL.md"), at("scripts"));
  // This separates canonical order from plain byte order. The raw bytes of the decomposed name
  // start with 65, which would put it before "scripts" (73); its canonical form is U+00E9, which
  // comes after.
  EXPECT_LT(at("scripts"), at("e\xCC\x81"));
  EXPECT_LT(at("e\xCC\x81"), at("\xC3\xA9"));
}

TEST(SkillAssetCopierHash, PathsAreEscapedAsJsonWithoutEscapingSlashes) {
  const std::string text = SkillAssetCopier::manifestText({{"d/q\"b\\c\n\t\x01\xE4\xB8\xAD", 0644, "h"}});
  EXPECT_EQ(text,
            "[{\"executable\":false,\"path\":\"d/q\\\"b\\\\c\\n\\t\\u0001\xE4\xB8\xAD\",\"sha256\":\"h\"}]");
  // The text is JSON that reads back to the same path.
  EXPECT_EQ(json::parse(text)[0]["path"], "d/q\"b\\c\n\t\x01\xE4\xB8\xAD");
}

TEST(SkillAssetCopierHash, RecordedFilesHashWithTheirNominalModes) {
  // A recorded file holds just an executable flag, so its mode is rebuilt as 0755 or 0644. The
  // manifest keeps no more than that flag either, so a file with mode 0750 hashes the same from
  // its record as from disk.
  EXPECT_EQ(SkillAssetCopier::hashEntry({"run.sh", "h", true, 3}),
            (SkillAssetHashEntry{"run.sh", 0755, "h"}));
  EXPECT_EQ(SkillAssetCopier::hashEntry({"a.md", "h", false, 3}), (SkillAssetHashEntry{"a.md", 0644, "h"}));
}

TEST(SkillAssetFileJson, RoundTripsAndRequiresAllFourKeys) {
  const SkillAssetFile file{"scripts/run.sh", kEmptyHash, true, 42};
  const Json encoded = file;
  EXPECT_EQ(encoded, Json::parse(R"({"path":"scripts/run.sh","sha256":")" + std::string(kEmptyHash) +
                                 R"(","executable":true,"bytes":42})"));
  Json withExtra = encoded;
  // Unknown keys are skipped on reading, so a record with additional keys still decodes to the
  // same value.
  withExtra["unknown"] = "ignored";
  EXPECT_EQ(withExtra.get<SkillAssetFile>(), file);

  for (const char* key : {"path", "sha256", "executable", "bytes"}) {
    // Starts from the full record each time, so exactly one key is missing.
    Json missing = encoded;
    missing.erase(key);
    EXPECT_THROW(missing.get<SkillAssetFile>(), JsonDecodeError) << key;
  }
  // Numbers and flags are not converted: 4.5 is refused instead of being cut to 4, and the text
  // "true" is not taken for a boolean.
  Json fractional = encoded;
  fractional["bytes"] = 4.5;
  EXPECT_THROW(fractional.get<SkillAssetFile>(), JsonDecodeError);
  Json textual = encoded;
  textual["executable"] = "true";
  EXPECT_THROW(textual.get<SkillAssetFile>(), JsonDecodeError);
}

TEST(SkillAssetCopyResultTest, KeepsTheManifestInPathOrder) {
  // The files are passed in reverse, so the constructor has to sort them. Two results can then be
  // compared without regard to the order in which files were found.
  const SkillAssetCopyResult result({{"scripts/run.sh", "h", true, 0}, {"SKILL.md", "h", false, 3}}, "c", 3);
  EXPECT_EQ(result.files(), (std::vector<std::string>{"SKILL.md", "scripts/run.sh"}));
}

// ---- walking a folder ----

TEST_F(SkillAssetCopierTest, WorkedExampleAnalysisCollectionAndCopyAgree) {
  makeWorkedExample(skill);
  const SkillAssetCopyResult analysis = SkillAssetCopier::analyze(skill, fileManager);
  const std::vector<SkillAssetFile> expected = {{"SKILL.md", kAbcHash, false, 3},
                                                {"scripts/run.sh", kEmptyHash, true, 0}};
  EXPECT_EQ(analysis.fileManifest, expected);
  EXPECT_EQ(analysis.contentHash, kWorkedExampleHash);
  EXPECT_EQ(analysis.bytes, 3);

  // A collected record carries the content and the real mode, where the analysis keeps a digest
  // and the executable flag.
  const auto records = SkillAssetCopier::collectFiles(skill, fileManager);
  EXPECT_EQ(records,
            (std::vector<SkillAssetFileRecord>{{"SKILL.md", "abc", 0644}, {"scripts/run.sh", "", 0755}}));

  const fs::path copy = temp / "out" / "copy";
  EXPECT_EQ(SkillAssetCopier::copy(skill, copy, fileManager), analysis);
  // Analysing the copy again proves that paths, contents and execute bits survived on disk, and
  // not just that copy returned the right value.
  EXPECT_EQ(SkillAssetCopier::analyze(copy, fileManager), analysis);
  EXPECT_EQ(modeOf(copy / "SKILL.md"), 0644u);
  EXPECT_EQ(modeOf(copy / "scripts" / "run.sh"), 0755u);
  // Lists the parent of the copy, so a temporary folder left beside it would show up as well.
  EXPECT_EQ(tree(temp / "out"), (std::set<std::string>{"d copy", "f copy/SKILL.md abc", "d copy/scripts",
                                                       "f copy/scripts/run.sh "}));
}

// A file of several pieces is copied while it is hashed: the copy holds its bytes and mode, and copy, analysis
// and collection give one result.
TEST_F(SkillAssetCopierTest, LargeFilesAreCopiedWhileHashedWithOneResult) {
  // 5 × 524288 + 9 = 2621449 bytes. The 9 extra bytes make the size odd, so reading in even-sized
  // pieces ends with a short one.
  std::string large((5u << 19) + 9, '\0');
  // The bytes vary with their position, so a piece that was dropped, repeated or swapped would
  // show. A file of zeros would hide a swap.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 2654435761u) >> 11);
  writeFile(skill / "SKILL.md", "abc");
  writeFile(skill / "data" / "large.bin", large, 0750);
  const SkillAssetCopyResult analysis = SkillAssetCopier::analyze(skill, fileManager);
  EXPECT_EQ(SkillAssetCopier::collect(skill, fileManager).analysis, analysis);
  const fs::path copy = temp / "out" / "copy";
  EXPECT_EQ(SkillAssetCopier::copy(skill, copy, fileManager), analysis);
  EXPECT_EQ(readFile(copy / "data" / "large.bin"), large);
  // The copy keeps the real mode 0750, not the nominal 0755 used for hashing recorded files.
  EXPECT_EQ(modeOf(copy / "data" / "large.bin"), 0750u);
  EXPECT_EQ(analysis.bytes, static_cast<std::int64_t>(3 + large.size()));

  // Handed on after hashing, each file is read from its start again.
  std::vector<std::string> handedOn;
  EXPECT_EQ(SkillAssetCopier::analyzeHandingOn(
                skill,
                [&](const std::string& path, std::uint16_t, const std::string& digest, std::int64_t bytes,
                    SkillAssetFileReader& content) {
                  // Joins the pieces to check them in two ways: the count returned by stream must
                  // equal the size passed in, and hashing the joined bytes must give the digest
                  // passed in.
                  std::string read;
                  EXPECT_EQ(content.stream([&](std::string_view piece) { read.append(piece); }), bytes);
                  EXPECT_EQ(SkillAssetCopier::sha256(read), digest);
                  handedOn.push_back(path);
                }),
            analysis);
  EXPECT_EQ(handedOn, (std::vector<std::string>{"SKILL.md", "data/large.bin"}));
}

TEST_F(SkillAssetCopierTest, EmptyFoldersAreCopiedButNeverHashed) {
  // A folder without files is a valid source: no entries, zero bytes and the hash of "[]".
  EXPECT_EQ(SkillAssetCopier::analyze(skill, fileManager), SkillAssetCopyResult({}, kEmptyFolderHash, 0));
  const fs::path emptyCopy = temp / "empty-copy";
  SkillAssetCopier::copy(skill, emptyCopy, fileManager);
  EXPECT_TRUE(fs::is_directory(emptyCopy));
  EXPECT_TRUE(fs::is_empty(emptyCopy));

  makeWorkedExample(skill);
  fs::create_directories(skill / "empty" / "nested");
  const SkillAssetCopyResult result = SkillAssetCopier::copy(skill, temp / "copy", fileManager);
  // Equal hashes therefore do not prove equal folder trees: this source has empty folders that the
  // plain example lacks.
  EXPECT_EQ(result.contentHash, kWorkedExampleHash);
  EXPECT_TRUE(fs::is_directory(temp / "copy" / "empty" / "nested"));
}

TEST_F(SkillAssetCopierTest, HiddenEntriesAndGitFoldersTakePart) {
  writeFile(skill / ".hidden", "h");
  writeFile(skill / ".git" / "HEAD", "ref");
  const SkillAssetCopyResult result = SkillAssetCopier::copy(skill, temp / "copy", fileManager);
  // Names starting with a dot are not filtered out, so changes inside .git alter the hash too.
  // ".git/HEAD" comes first because "g" precedes "h".
  EXPECT_EQ(result.files(), (std::vector<std::string>{".git/HEAD", ".hidden"}));
  EXPECT_EQ(readFile(temp / "copy" / ".git" / "HEAD"), "ref");
}

TEST_F(SkillAssetCopierTest, HashFollowsContentNamesAndExecuteBitsOnly) {
  makeWorkedExample(skill);
  const std::string original = SkillAssetCopier::analyze(skill, fileManager).contentHash;

  // Two changes that must not count: an older modification time, and 0600 in place of 0644,
  // neither of which has an execute bit.
  fs::last_write_time(skill / "SKILL.md", fs::file_time_type::clock::now() - std::chrono::hours(48));
  ::chmod((skill / "SKILL.md").c_str(), 0600);
  EXPECT_EQ(SkillAssetCopier::analyze(skill, fileManager).contentHash, original);

  ::chmod((skill / "SKILL.md").c_str(), 0744);
  EXPECT_NE(SkillAssetCopier::analyze(skill, fileManager).contentHash, original);
  ::chmod((skill / "SKILL.md").c_str(), 0644);

  // The mode was put back to 0644 just before, so the name is now the only difference from the
  // original.
  fs::rename(skill / "SKILL.md", skill / "skill.md");
  EXPECT_NE(SkillAssetCopier::analyze(skill, fileManager).contentHash, original);
}

TEST_F(SkillAssetCopierTest, CopiedModesKeepOnlyPermissionBits) {
  writeFile(skill / "tool", "#!/bin/sh\n", 04755);
  // Without the bit on the source there is nothing for the copy to remove, and the check below
  // would prove nothing.
  if ((modeOf(skill / "tool") & 04000) == 0) GTEST_SKIP() << "the file system dropped the set-user-id bit";
  const SkillAssetCopyResult result = SkillAssetCopier::copy(skill, temp / "copy", fileManager);
  // The bit 04000 is dropped and the other bits are kept: 04755 becomes 0755.
  EXPECT_EQ(modeOf(temp / "copy" / "tool"), 0755u);
  EXPECT_TRUE(result.fileManifest.at(0).executable);
}

TEST_F(SkillAssetCopierTest, FoldersAreWalkedByNameButListedByWholePath) {
  // By name, folder a comes before a-b, but by whole path "a-b/x" comes before "a/y", because "-"
  // (2D) is less than "/" (2F). The order in which folders are visited therefore cannot serve as
  // the order of the list.
  writeFile(skill / "a-b" / "x", "1");
  writeFile(skill / "a" / "y", "2");
  EXPECT_EQ(SkillAssetCopier::analyze(skill, fileManager).files(),
            (std::vector<std::string>{"a-b/x", "a/y"}));
  const auto records = SkillAssetCopier::collectFiles(skill, fileManager);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].relativePath, "a-b/x");
}

TEST_F(SkillAssetCopierTest, LinksInsideTheFolderAreFollowedAndCopiedAsRealEntries) {
  writeFile(skill / "b.md", "bee", 0755);
  link("b.md", skill / "a.md");
  writeFile(skill / "docs" / "guide.md", "guide");
  link("docs", skill / "alias");

  const SkillAssetCopyResult analysis = SkillAssetCopier::analyze(skill, fileManager);
  EXPECT_EQ(analysis.files(), (std::vector<std::string>{"a.md", "alias/guide.md", "b.md", "docs/guide.md"}));
  // In the sorted list, index 0 is the link a.md and index 2 its target b.md.
  EXPECT_EQ(analysis.fileManifest[0].sha256, analysis.fileManifest[2].sha256);
  EXPECT_TRUE(analysis.fileManifest[0].executable);  // the target's permissions
  EXPECT_EQ(analysis.fileManifest[0].bytes, 3);
  EXPECT_EQ(analysis.bytes, 3 + 3 + 5 + 5);  // each path counts

  const fs::path copy = temp / "copy";
  EXPECT_EQ(SkillAssetCopier::copy(skill, copy, fileManager), analysis);
  // The links become real entries, so the copy does not depend on the source staying in place.
  EXPECT_FALSE(fs::is_symlink(copy / "a.md"));
  EXPECT_FALSE(fs::is_symlink(copy / "alias"));
  EXPECT_EQ(readFile(copy / "alias" / "guide.md"), "guide");
  EXPECT_EQ(modeOf(copy / "a.md"), 0755u);
}

TEST_F(SkillAssetCopierTest, AFolderReachedThroughALinkIsHashedAsItsTarget) {
  makeWorkedExample(skill);
  // A link as the starting point is no escape: its target becomes the folder to walk, and the
  // rules for links apply to what lies inside.
  link(skill, temp / "skill-link");
  EXPECT_EQ(SkillAssetCopier::analyze(temp / "skill-link", fileManager).contentHash, kWorkedExampleHash);
}

TEST_F(SkillAssetCopierTest, MissingSourceOrFileSourceIsSkillSourceMissingWithTheResolvedPath) {
  writeFile(temp / "file", "x");
  link(temp / "file", temp / "file-link");
  // Pairs of the source passed in and the path expected in the error. The link is reported as the
  // file behind it, and in the last pair "." and "missing/.." cancel out, giving temp/gone.
  const std::vector<std::pair<fs::path, fs::path>> cases = {
      {temp / "missing", temp / "missing"},
      {temp / "file", temp / "file"},
      {temp / "file-link", temp / "file"},
      {temp / "." / "missing" / ".." / "gone", temp / "gone"},
  };
  // Wraps the three entry points in one signature, so that the four sources are tried with each of
  // them, twelve runs in all.
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> operations = {
      {"analyze", [&](const fs::path& p) { SkillAssetCopier::analyze(p, fileManager); }},
      {"collectFiles", [&](const fs::path& p) { SkillAssetCopier::collectFiles(p, fileManager); }},
      {"copy", [&](const fs::path& p) { SkillAssetCopier::copy(p, temp / "dest", fileManager); }},
  };
  for (const auto& [source, resolved] : cases) {
    for (const auto& [name, operation] : operations) {
      try {
        operation(source);
        ADD_FAILURE() << name << " accepted " << source;
      } catch (const DeploymentError& error) {
        EXPECT_EQ(error, DeploymentError::skillSourceMissing(resolved.string())) << name << " " << source;
      }
    }
  }
  // The source is checked before the destination is created.
  EXPECT_FALSE(fs::exists(temp / "dest"));
}

// ---- unsafe entries ----

struct UnsafeCase {
  const char* name;
  // Adds the fault to a skill folder that already holds the worked example. The folder "outside"
  // lies beside it and serves for targets beyond the root.
  std::function<void(const fs::path& skill, const fs::path& outside)> make;
  // Path expected in the error, relative to the skill folder. It must be valid text: the byte FF
  // in "bad\xFFname" is expected as EF BF BD, the replacement character U+FFFD.
  std::string path;
  // A view without a copy of its own, so it has to refer to text that outlives the case, as the
  // constants of SkillAssetCopyError do.
  std::string_view reason;
};

// A link to the skill folder, or to a folder inside it that the walk is still in, is a cycle. A
// link to the parent of the skill folder is an escape, even though it would lead back into the
// folder as well.
std::vector<UnsafeCase> unsafeCases() {
  return {
      {"link to the folder itself", [](auto& s, auto&) { link(".", s / "self"); }, "self",
       SkillAssetCopyError::linkCycle},
      {"link to a folder on its own way",
       [](auto& s, auto&) {
         // ".." is read from sub/deeper, so "up" leads to sub, which the walk is still inside.
         // Following it would go round without end.
         writeFile(s / "sub" / "deeper" / "f", "x");
         link("..", s / "sub" / "deeper" / "up");
       },
       "sub/deeper/up", SkillAssetCopyError::linkCycle},
      {"link to the folder's parent", [](auto& s, auto&) { link("..", s / "parent"); }, "parent",
       SkillAssetCopyError::linkEscapesRoot},
      {"link to a file outside",
       [](auto& s, auto& o) {
         writeFile(o / "secret", "s");
         link(o / "secret", s / "docs" / "leak");
       },
       "docs/leak", SkillAssetCopyError::linkEscapesRoot},
      {"dangling link", [](auto& s, auto&) { link("nowhere.md", s / "a.md"); }, "a.md",
       SkillAssetCopyError::linkTargetMissing},
      {"link loop",
       [](auto& s, auto&) {
         // The two links point at each other and reach no entry, so the reason is a missing target
         // and not a folder cycle. loop-a is reported because it comes first by name.
         link("loop-b", s / "loop-a");
         link("loop-a", s / "loop-b");
       },
       "loop-a", SkillAssetCopyError::linkTargetMissing},
      {"named pipe",
       [](auto& s, auto&) {
         // A pipe has to be recognised by its type before it is opened: opening one for reading
         // waits until something opens it for writing.
         fs::create_directories(s / "scripts");
         ASSERT_EQ(::mkfifo((s / "scripts" / "pipe").c_str(), 0644), 0);
       },
       "scripts/pipe", SkillAssetCopyError::regularFilesOnly},
      {"name that is not UTF-8", [](auto& s, auto&) { writeFile(s / "bad\xFFname", "x"); },
       "bad\xEF\xBF\xBDname", SkillAssetCopyError::regularFilesOnly},
      {"first fault in walk order wins",
       [](auto& s, auto& o) {
         // The dangling link is made first but comes last by name. The walk goes by name and meets
         // b/escape before it, so the reported fault does not depend on the order of creation.
         link("missing", s / "z-dangling");
         writeFile(o / "x", "x");
         link(o / "x", s / "b" / "escape");
       },
       "b/escape", SkillAssetCopyError::linkEscapesRoot},
  };
}

TEST_F(SkillAssetCopierTest, UnsafeEntriesAreRefusedByEveryWalkAndACopyLeavesNothingBehind) {
  for (const UnsafeCase& c : unsafeCases()) {
    SCOPED_TRACE(c.name);
    // A new area for each case keeps the fault of one case from being reported in the next.
    TemporaryDirectory area;
    const fs::path source = area / "skill";
    const fs::path outside = area / "outside";
    fs::create_directories(outside);
    // Valid files beside the fault mean that a copy has something to write, and so something to
    // clean up.
    makeWorkedExample(source);
    c.make(source, outside);
    const SkillAssetCopyError expected(c.path, std::string(c.reason));
    EXPECT_EQ(expected.code(), "SKILL_ASSET_UNSAFE");
    EXPECT_EQ(expected.message(), c.path + "：" + std::string(c.reason));

    // Catches the one expected type; another exception leaves the lambda and fails the test. The
    // comparison covers the path and the reason.
    const auto expectRefused = [&](const std::function<void()>& operation) {
      try {
        operation();
        ADD_FAILURE() << "accepted";
      } catch (const SkillAssetCopyError& error) {
        EXPECT_EQ(error, expected) << error.what();
      }
    };
    expectRefused([&] { SkillAssetCopier::analyze(source, fileManager); });
    expectRefused([&] { SkillAssetCopier::collectFiles(source, fileManager); });

    // A fresh destination under missing parents: none of it may remain.
    expectRefused([&] { SkillAssetCopier::copy(source, area / "new" / "deep" / "dest", fileManager); });
    EXPECT_FALSE(fs::exists(area / "new"));
    // An existing destination stays exactly as it was, and no hidden sibling is left beside it.
    writeFile(area / "out" / "dest" / "old.md", "old");
    const auto before = tree(area / "out");
    expectRefused([&] { SkillAssetCopier::copy(source, area / "out" / "dest", fileManager); });
    EXPECT_EQ(tree(area / "out"), before);
  }
}

// The kernel follows a link through folders deeper than PATH_MAX where realpath(3) gives up; such a link that
// leaves the folder is refused as the escape it is, and nothing behind it reaches a copy.
TEST_F(SkillAssetCopierTest, ALinkLeavingThroughFoldersDeeperThanPathMaxIsRefusedByEveryWalk) {
  makeWorkedExample(skill);
  writeFile(temp / "outside" / "id_ed25519", "secret key");
  const testing::LongLinkChain chain(temp / "chain");
  link(chain.linkTarget(skill, temp / "outside"), skill / "keys");
  // Proves the starting condition: the system really does follow this link to the file outside.
  // Without this check, a refusal might just mean that the link leads nowhere.
  ASSERT_EQ(readFile(skill / "keys" / "id_ed25519"), "secret key");

  // The reason must be the escape, not a missing target, although the target lies behind a path
  // too long for realpath.
  const SkillAssetCopyError expected("keys", std::string(SkillAssetCopyError::linkEscapesRoot));
  const std::vector<std::pair<const char*, std::function<void()>>> walks = {
      {"analyze", [&] { SkillAssetCopier::analyze(skill, fileManager); }},
      {"collectFiles", [&] { SkillAssetCopier::collectFiles(skill, fileManager); }},
      {"copy", [&] { SkillAssetCopier::copy(skill, temp / "copies" / "dest", fileManager); }},
  };
  for (const auto& [name, walk] : walks) {
    try {
      walk();
      ADD_FAILURE() << name << " accepted the link";
    } catch (const SkillAssetCopyError& error) {
      EXPECT_EQ(error, expected) << name << ": " << error.what();
    }
  }
  // The parent of the destination is checked, so this also proves that the refused copy left no
  // folder of its own there.
  EXPECT_FALSE(fs::exists(temp / "copies"));
}

TEST_F(SkillAssetCopierTest, ADestinationEqualToInsideOrAroundTheSourceIsRefusedBeforeAnythingChanges) {
  makeWorkedExample(skill);
  link(skill, temp / "skill-link");
  // Replacing one of these would destroy the source or copy it into itself: the source, a present
  // and a new folder inside it, and the folder around it. The last two reach the source through a
  // link and through "..", so comparing the path texts alone would let them pass.
  const std::vector<fs::path> destinations = {
      skill,       skill / "scripts",         skill / "new" / "copy",
      temp.path(), temp / "skill-link" / "x", skill / ".." / "skill",
  };
  const auto before = tree(temp.path());
  for (const fs::path& destination : destinations) {
    try {
      SkillAssetCopier::copy(skill, destination, fileManager);
      ADD_FAILURE() << destination;
    } catch (const SkillAssetCopyError& error) {
      // The error names the destination as it was passed in, so skill/../skill is not shortened.
      EXPECT_EQ(error, SkillAssetCopyError(destination.string(), "目标不能位于来源目录内"));
    }
  }
  EXPECT_EQ(tree(temp.path()), before);
}

// ---- replacing a destination ----

TEST_F(SkillAssetCopierTest, CopyingOntoAnExistingFolderReplacesItEntirely) {
  makeWorkedExample(skill);
  const fs::path destination = temp / "dest";
  // only-old.md would survive a merge, and SKILL.md would keep its old text if existing files were
  // skipped.
  writeFile(destination / "only-old.md", "old");
  writeFile(destination / "SKILL.md", "old");
  SkillAssetCopier::copy(skill, destination, fileManager);
  EXPECT_EQ(tree(temp / "dest"), tree(skill));
  // Temporary and set-aside folders would have names starting with a dot. The test creates no such
  // name in temp itself, so one found here was left by the copy.
  for (const auto& entry : fs::directory_iterator(temp.path())) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();
  }
}

TEST_F(SkillAssetCopierTest, ALinkAtTheDestinationIsReplacedWithoutTouchingItsTarget) {
  makeWorkedExample(skill);
  writeFile(temp / "elsewhere" / "keep.md", "keep");
  link(temp / "elsewhere", temp / "dest");
  // The link is exchanged for a real folder. Writing through it would put the skill's files into
  // elsewhere.
  SkillAssetCopier::copy(skill, temp / "dest", fileManager);
  EXPECT_FALSE(fs::is_symlink(temp / "dest"));
  EXPECT_EQ(readFile(temp / "dest" / "SKILL.md"), "abc");
  EXPECT_EQ(tree(temp / "elsewhere"), (std::set<std::string>{"f keep.md keep"}));
}

TEST_F(SkillAssetCopierTest, AFailureAtAnyWriteLeavesTheDestinationAsItWas) {
  makeWorkedExample(skill);
  writeFile(skill / "docs" / "a.md", "a");
  for (const bool existing : {false, true}) {
    // Fails operation 1, then 2, and so on, once with a missing and once with an existing
    // destination, until a copy finishes without meeting the fault.
    for (std::uint64_t failAt = 1;; ++failAt) {
      // A new folder for each round, since a round that succeeds leaves a finished copy behind.
      TemporaryDirectory area;
      const fs::path destination = area / "parent" / "dest";
      // Without an old destination the parent folder is missing as well, so after a failure it
      // must be gone again.
      if (existing) writeFile(destination / "old.md", "old");
      const auto before = tree(area.path());
      SCOPED_TRACE("existing=" + std::to_string(existing) + " failAt=" + std::to_string(failAt));
      const FileManager faulty(FaultInjector::failingAt(failAt));
      try {
        const SkillAssetCopyResult result = SkillAssetCopier::copy(skill, destination, faulty);
        // Every step that matters succeeded: the copy is complete and in place.
        EXPECT_EQ(result.contentHash, SkillAssetCopier::analyze(skill, fileManager).contentHash);
        EXPECT_EQ(tree(destination), tree(skill));
        std::vector<fs::path> others;
        for (const auto& entry : fs::directory_iterator(area / "parent")) {
          if (entry.path() != destination) others.push_back(entry.path());
        }
        // A copy that returns although the fault was reached has met the one failure it tolerates.
        // With fewer operations than failAt, the fault did not strike and the loop is done.
        if (faulty.faults()->operationCount() >= failAt) {
          // The injected failure hit the removal of the set-aside old folder, after the copy was in place:
          // the old folder may stay under a hidden name, whole.
          ASSERT_TRUE(existing);
          ASSERT_EQ(others.size(), 1u);
          EXPECT_EQ(tree(others[0]), (std::set<std::string>{"f old.md old"}));
          continue;
        }
        EXPECT_TRUE(others.empty());
        break;
      } catch (const PlatformError&) {
        // Lists the whole area, so created parents, half-written copies and a moved old folder
        // would all show.
        EXPECT_EQ(tree(area.path()), before);
      }
      // Stops the test if no round ends the loop.
      ASSERT_LT(failAt, 100u);
    }
  }
}

// ---- walk limits ----

// The fan-out folder of these tests: l0 … l3, three links per level, "x" of four bytes in l3. Walked from the
// root it holds 40 file paths (27 through l0, 9 through l1, 3 through l2, l3/x) with 160 bytes, and 58 folder
// paths (40 + 13 + 4 + 1); the walk meets them in the order l0/k0/k0/k0/x, l0/k0/k0/k1/x, …
TEST_F(SkillAssetCopierTest, LimitsCountEveryPathAndStopTheWalkAtTheEntryThatPassesThem) {
  using Limits = SkillAssetWalkLimits;
  struct Row {
    const char* name;
    bool withFile;
    // Empty braces set no limit, while 0 is a real one. The last row allows no files and no bytes,
    // yet stops at its fifth folder, because no file is met and nothing exceeds 0.
    Limits limits;
    // The entry that passes the limit is included, so a limit of 5 files stops with 6 counted.
    std::int64_t files, bytes, folders;  // counted when the walk stopped
    bool alsoCopy;                       // copies sync every file: only the early stops are copied
  };
  // In the row "files" the walk enters l0, l0/k0 and l0/k0/k0, then three folders with one x each,
  // then l0/k0/k1 and three more: 3 + 3 + 1 + 3 = 10 folders, 6 files, 24 bytes. The starting
  // folder is not counted. With 57 folders allowed, the 58th is l3 itself, which stops the walk
  // before its x is read, hence 39 files.
  const std::vector<Row> rows = {
      {"files", true, Limits{5, {}, {}}, 6, 24, 10, true},
      {"bytes", true, Limits{{}, 10, {}}, 3, 12, 6, true},
      {"folders", true, Limits{{}, {}, 4}, 1, 4, 5, true},
      {"one file short", true, Limits{39, {}, {}}, 40, 160, 58, false},
      {"one byte short", true, Limits{{}, 159, {}}, 40, 160, 58, false},
      {"one folder short", true, Limits{{}, {}, 57}, 39, 156, 58, false},
      {"folders without any file", false, Limits{0, 0, 4}, 0, 0, 5, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TemporaryDirectory area;
    const fs::path source = area / "skill";
    testing::writeLinkFanOut(source, 3, 3, row.withFile ? std::optional<std::string>("abcd") : std::nullopt);
    const auto expectStopped = [&](const std::function<void()>& operation) {
      try {
        operation();
        ADD_FAILURE() << "not stopped";
      } catch (const SkillAssetLimitExceeded& stop) {
        EXPECT_EQ(stop.code(), "SKILL_ASSET_LIMIT_EXCEEDED");
        EXPECT_EQ(stop.files(), row.files);
        EXPECT_EQ(stop.bytes(), row.bytes);
        EXPECT_EQ(stop.folders(), row.folders);
      }
    };
    expectStopped([&] { SkillAssetCopier::analyze(source, fileManager, row.limits); });
    if (!row.alsoCopy) continue;
    expectStopped([&] { SkillAssetCopier::copy(source, area / "new" / "dest", fileManager, row.limits); });
    EXPECT_FALSE(fs::exists(area / "new")) << "a stopped copy leaves nothing behind";
  }
}

TEST_F(SkillAssetCopierTest, LimitsThatAreNotPassedChangeNothing) {
  // Two levels of two links: 7 file paths (4 + 2 + 1) of 4 bytes, 11 folder paths (7 + 3 + 1).
  testing::writeLinkFanOut(skill, 2, 2, "abcd");
  const SkillAssetCopyResult unlimited = SkillAssetCopier::analyze(skill, fileManager);
  EXPECT_EQ(unlimited.fileManifest.size(), 7u);
  EXPECT_EQ(unlimited.bytes, 28);

  // Set exactly to the totals, 7 files of 4 bytes being 28: reaching a limit is allowed, and only
  // going above it stops the walk.
  const SkillAssetWalkLimits exact{7, 28, 11};
  EXPECT_EQ(SkillAssetCopier::analyze(skill, fileManager, exact), unlimited);
  EXPECT_EQ(SkillAssetCopier::copy(skill, temp / "copy", fileManager, exact), unlimited);
  // The copy has real folders where the source had links, yet its paths, contents and modes give
  // the same result.
  EXPECT_EQ(SkillAssetCopier::analyze(temp / "copy", fileManager), unlimited);

  // An unsafe entry met before any limit is passed is still the walk's refusal.
  link(temp.path(), skill / "a-escape");
  // "a-escape" comes before l0 by name, so it is met before a file or folder of the fan-out has
  // been counted.
  EXPECT_THROW(SkillAssetCopier::analyze(skill, fileManager, exact), SkillAssetCopyError);
}

}  // namespace
}  // namespace lumarc
