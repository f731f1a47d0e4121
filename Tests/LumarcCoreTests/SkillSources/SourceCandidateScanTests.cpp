/*
 * Builds small folder trees in temporary directories, runs SourceCandidateScan over them and
 * checks the preview record that comes back. The scan walks the checkout for folders holding a
 * SKILL.md, reads each header, classifies the path, hashes the content and adds a licence verdict
 * for the root. Two helpers keep the runs alike: one supplies a fixed clock, the other fills in
 * the arguments of a local source. Most expectations pair a tree with its exact ordered candidate
 * list, so a change in walk order, sort order or link handling shows up here. Problems inside one
 * candidate become issues on it, while a checkout over the workspace limits makes the whole scan
 * throw.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Library/SkillHeaderYaml.hpp"
#include "LumarcCore/SkillSources/SourceCandidateScan.hpp"
#include "LumarcCore/SkillSources/SourcePreviewError.hpp"
#include "LumarcCore/Support/Concat.hpp"
#include "LumarcCoreTests/Fixtures/SkillAssetCopier/LinkFanOut.hpp"
#include "LumarcCoreTests/Fixtures/SkillAssetCopier/LongLinkChain.hpp"
#include "LumarcCoreTests/Fixtures/Sources/SourceFixtures.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using testing::writeFile;
using testing::writeSkill;

// The instant every scan in these tests reports as its creation time, so createdAt can be compared
// exactly.
const Date kNow = Date(std::chrono::seconds(1797166313));

// The clock is injected as a function, which keeps the record independent of the time the test
// runs.
SourceCandidateScan makeScan() {
  return SourceCandidateScan(FileManager(), [] { return kNow; });
}

// Scans without a parsed source address or a requested ref. The record then uses the input text as
// its canonical URL and "source" as the namespace that prefixes candidate ids.
SourcePreviewRecord scanLocal(const fs::path& checkout) {
  return makeScan().scan(checkout, Uuid(), "/input", std::nullopt, "local", std::nullopt);
}

std::vector<std::string> pathsOf(const SourcePreviewRecord& record) {
  std::vector<std::string> paths;
  for (const auto& candidate : record.candidates) paths.push_back(candidate.path);
  return paths;
}

// With SKILL.md directly in the root, the candidate's path is "." and gives no usable name, so
// slug, id and declared name come from the checkout folder's own name, my-skill.
TEST(SourceCandidateScanTests, TheCheckoutItselfCanBeTheOnlyCandidate) {
  TemporaryDirectory temp;
  const fs::path checkout = temp / "my-skill";
  writeFile(checkout / "SKILL.md", "no header here\n");
  const Uuid id = Uuid::random();
  const SourcePreviewRecord record = makeScan().scan(checkout, id, "/input", std::nullopt, "abc", "main");
  ASSERT_EQ(record.candidates.size(), 1u);
  const SourceSkillCandidate& candidate = record.candidates[0];
  EXPECT_EQ(candidate.path, ".");
  EXPECT_EQ(candidate.slug, "my-skill");
  EXPECT_EQ(candidate.id, "source/my-skill");
  EXPECT_EQ(candidate.declaredName, "my-skill");
  EXPECT_EQ(candidate.description, "");
  EXPECT_EQ(candidate.category, "other");
  // The path "." has no component called skills, so both category and state fall back to other.
  EXPECT_EQ(candidate.state, SourceCandidateState::other);
  EXPECT_EQ(candidate.fileCount, 1);
  // "no header here" is 14 bytes and the newline makes 15.
  EXPECT_EQ(candidate.bytes, 15);
  EXPECT_EQ(candidate.contentHash.size(), 64u);
  // A document without a header is normal input: it gives an empty description, not an issue.
  EXPECT_TRUE(candidate.issues.empty());

  EXPECT_EQ(record.schemaVersion, 1);
  EXPECT_EQ(record.id, id);
  EXPECT_EQ(record.inputURL, "/input");
  EXPECT_EQ(record.canonicalURL, "/input");
  EXPECT_EQ(record.namespace_, "source");
  EXPECT_EQ(record.resolvedCommit, "abc");
  EXPECT_EQ(record.requestedRef, "main");
  EXPECT_EQ(record.createdAt, kNow);
  EXPECT_EQ(record.workspacePath, checkout.string());
  EXPECT_EQ(record.licenseEvidence, SourceCandidateScan::noLicense);
  EXPECT_EQ(record.warnings, (std::vector<std::string>{std::string(SourceCandidateScan::cloneWarning),
                                                       std::string(SourceCandidateScan::reviewWarning)}));
}

// The category is the component after the first one spelled exactly "skills", and the state
// follows from that category. "tools/skills/in-progress/x" therefore gives in-progress, while
// "Skills/engineering/x" has no match and gives other. An unknown category such as "review" or
// "Engineering" is kept as text with the state other. Empty components are skipped, and nothing
// after "skills" counts as no category.
TEST(SourceCandidateScanTests, ClassifyReadsTheComponentAfterSkills) {
  const std::vector<std::tuple<std::string, std::string, SourceCandidateState>> rows = {
      {"skills/engineering/review", "engineering", SourceCandidateState::promoted},
      {"skills/productivity/x", "productivity", SourceCandidateState::promoted},
      {"tools/skills/in-progress/x", "in-progress", SourceCandidateState::inProgress},
      {"skills/deprecated/x", "deprecated", SourceCandidateState::deprecated},
      {"skills/misc/x", "misc", SourceCandidateState::misc},
      {"skills/review", "review", SourceCandidateState::other},
      {"Skills/engineering/x", "other", SourceCandidateState::other},
      {"skills/Engineering/x", "Engineering", SourceCandidateState::other},
      {"a/skills", "other", SourceCandidateState::other},
      {".", "other", SourceCandidateState::other},
      {"skills//engineering/x", "engineering", SourceCandidateState::promoted},
      {"skills/misc/skills/engineering", "misc", SourceCandidateState::misc},
  };
  for (const auto& [path, category, state] : rows) {
    SCOPED_TRACE(path);
    EXPECT_EQ(SourceCandidateScan::classify(path), std::make_pair(category, state));
  }
}

// Candidates are sorted by state first (promoted, in progress, other, misc, deprecated) and by
// path within a state, which is why ".hidden/h" comes before "a/x" but after both skills of the
// first two states. Hidden folders are walked, a .git folder is skipped at any depth, and finding
// a skill does not stop the descent into it.
TEST(SourceCandidateScanTests, WalkFindsOrdersAndCountsCandidates) {
  TemporaryDirectory temp;
  const fs::path checkout = temp / "checkout";
  writeSkill(checkout / "skills/deprecated/old", "old");
  writeSkill(checkout / "skills/engineering/review", "review");
  writeSkill(checkout / "skills/misc/tool", "tool");
  writeSkill(checkout / "tools/skills/in-progress/draft", "draft");
  writeSkill(checkout / "b", "b");
  writeSkill(checkout / "a/x", "ax");
  writeSkill(checkout / "outer", "outer");
  writeSkill(checkout / "outer/inner", "inner");
  writeSkill(checkout / ".hidden/h", "h");
  writeSkill(checkout / ".git/hooks/g", "g");
  writeSkill(checkout / "deep/.git/g", "g");
  writeFile(checkout / "README.md", "readme");

  const SourcePreviewRecord record = scanLocal(checkout);
  EXPECT_EQ(pathsOf(record),
            (std::vector<std::string>{"skills/engineering/review", "tools/skills/in-progress/draft",
                                      ".hidden/h", "a/x", "b", "outer", "outer/inner", "skills/misc/tool",
                                      "skills/deprecated/old"}));
  // Despite the field's name the promoted candidate is counted too: 1 + 1 + 5 + 1 + 1 gives the
  // nine candidates listed above.
  EXPECT_EQ(record.excludedCounts,
            (std::map<std::string, std::int64_t>{
                {"promoted", 1}, {"in-progress", 1}, {"other", 5}, {"misc", 1}, {"deprecated", 1}}));
  // Returns a copy of the candidate. Throwing on an unknown path makes the test fail with that
  // path in the message.
  const auto find = [&](const std::string& path) {
    for (const auto& candidate : record.candidates) {
      if (candidate.path == path) return candidate;
    }
    throw std::runtime_error("missing " + path);
  };
  // Two files of its own plus the two of outer/inner make four.
  EXPECT_EQ(find("outer").fileCount, 4) << "the outer skill's hash covers the inner one's files";
  EXPECT_EQ(find("outer/inner").fileCount, 2);
  EXPECT_NE(find("outer").contentHash, find("outer/inner").contentHash);
  EXPECT_EQ(find("skills/engineering/review").declaredName, "review");
  EXPECT_EQ(find("skills/engineering/review").id, "source/review");
  EXPECT_EQ(find("skills/engineering/review").category, "engineering");
}

// Three links try the walk: one out of the checkout, one to a sibling folder and one back to the
// root. A link is entered only if its target lies inside the checkout and that real folder has not
// been visited, so the loop ends and the outside skill never shows up as links/out/stolen.
TEST(SourceCandidateScanTests, LinksAreEnteredOnlyInsideTheCheckoutAndOnce) {
  TemporaryDirectory temp;
  const fs::path checkout = temp / "checkout";
  writeSkill(temp / "outside/stolen", "stolen");
  writeSkill(checkout / "a", "a");
  fs::create_directories(checkout / "links");
  fs::create_directory_symlink(temp / "outside", checkout / "links/out");
  fs::create_directory_symlink("../a", checkout / "links/z");
  fs::create_directory_symlink("..", checkout / "links/loop");

  const SourcePreviewRecord record = scanLocal(checkout);
  // "links" is explored before "a" (last name first), and through it "z" reaches a's folder first.
  EXPECT_EQ(pathsOf(record), std::vector<std::string>{"links/z"});
  // The slug is taken from the route by which the folder was found, so it is the link's name and
  // not the target's name "a".
  EXPECT_EQ(record.candidates[0].slug, "z");
}

// A link leading out of a skill's folder fails the analysis of that skill alone. The candidate
// stays in the list with an empty hash, zero counts and one issue, and "good" beside it is
// analysed normally.
TEST(SourceCandidateScanTests, AFolderThatCannotBeAnalysedCarriesAnIssue) {
  TemporaryDirectory temp;
  const fs::path checkout = temp / "checkout";
  writeFile(temp / "secret.txt", "secret");
  writeSkill(checkout / "bad", "bad");
  fs::create_symlink(temp / "secret.txt", checkout / "bad/leak.txt");
  writeSkill(checkout / "good", "good");
  fs::create_directories(checkout / "escape");
  fs::create_symlink(temp / "secret.txt", checkout / "escape/SKILL.md");

  const SourcePreviewRecord record = scanLocal(checkout);
  ASSERT_EQ(pathsOf(record), (std::vector<std::string>{"bad", "escape", "good"}));
  // Indexes 0 and 1 are "bad" and "escape". The fatal assertion on the paths above guarantees that
  // they exist.
  for (int i : {0, 1}) {
    const SourceSkillCandidate& failed = record.candidates[i];
    SCOPED_TRACE(failed.path);
    EXPECT_EQ(failed.contentHash, "");
    EXPECT_EQ(failed.fileCount, 0);
    EXPECT_EQ(failed.bytes, 0);
    ASSERT_EQ(failed.issues.size(), 1u);
    EXPECT_NE(failed.issues[0].find("软链越出 Skill 根目录"), std::string::npos) << failed.issues[0];
  }
  // A SKILL.md leading out of the checkout is never read for its header.
  EXPECT_EQ(record.candidates[1].declaredName, "escape");
  EXPECT_TRUE(record.candidates[2].issues.empty());
}

// A header counts only if it opens on the first line and is closed; otherwise the name falls back
// to the folder's and the description to empty. Empty values fall back in the same way.
TEST(SourceCandidateScanTests, HeaderParsingFallsBackOnAnythingUnusual) {
  struct Row {
    std::string text;
    std::string name;
    std::string description;
    bool readable;  // false: the candidate carries the note "头部无法读取"
  };
  // Some rows rest on details that are easy to lose: U+2028 and U+2029 separate lines just as a
  // newline does, and the closing marker needs no line break after it. In the line-by-line reading
  // the last of two equal keys wins, so "name: a" followed by "name: b" gives b, and "with: colon"
  // is split at its first colon only.
  const std::vector<Row> rows = {
      {"# no header\n", "folder", "", true},
      {"---\nname: x\n", "folder", "", true},
      {"---\nname:\n---\n", "folder", "", true},
      {"---\nname: \"\"\ndescription: ''\n---\n", "folder", "", true},
      // Read as YAML, as the hosts read it: a block scalar is its text, a plain value may go on, a comment is
      // not part of the value, quotes are unescaped.
      {"---\nname: \"Quoted\"\ndescription: >\n  folded\n  text\n---\n", "Quoted", "folded text", true},
      {"---\nname: n\ndescription: |\n  one\n  two\n---\n", "n", "one\ntwo", true},
      {"---\nname: n\ndescription: plain\n  continued # aside\n---\n", "n", "plain continued", true},
      {"---\nname: 'it''s'\ndescription: \"say \\\"hi\\\"\"\n---\n", "it's", "say \"hi\"", true},
      {"---\r\nname: crlf\r\ndescription: >\r\n  folded\r\n  text\r\n---\r\n", "crlf", "folded text", true},
      {"---\u2028name: sep\u2029---", "sep", "", true},
      {"\n---\nname: late\n---\n", "folder", "", true},
      // Not YAML: the line reading, with the note.
      {"  ---  \nname: a\nname: b\nignored line\n  ---\n", "b", "", false},
      {"---\r\nname: crlf\r\ndescription: with: colon\r\n---\r\n", "crlf", "with: colon", false},
      {"---\nname: 'it's'\n---\n", "it's", "", false},
      // Behind a byte-order mark: read past it, with the note (Codex skips such a skill).
      {"\xEF\xBB\xBF---\nname: marked\ndescription: d\n---\n", "marked", "d", false},
      {"\xEF\xBB\xBF# no header\n", "folder", "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::vector<std::string> notes;
    // The note is the only difference between the two ways of reading, so it is expected exactly
    // when the row is not readable as YAML.
    if (!row.readable) notes.emplace_back(skillHeaderNotReadable);
    EXPECT_EQ(SourceCandidateScan::parseMetadata(row.text, "folder"),
              (SkillMetadata{row.name, row.description, notes}));
  }

  // From here the text comes from disk. Bytes that are not valid UTF-8 and a missing file both
  // give the folder's name without a note.
  TemporaryDirectory temp;
  writeFile(temp / "folder/SKILL.md", "---\nname: \xff\n---\n");
  EXPECT_EQ(makeScan().readMetadata(temp / "folder/SKILL.md", temp.path()), (SkillMetadata{"folder", "", {}}));
  // The header takes 18 bytes and the padding alone fills the maximum, so the file is 18 bytes
  // over it. The name at the front must still be found.
  writeFile(temp / "big/SKILL.md",
            "---\nname: big\n---\n" + std::string(SourceCandidateScan::maxSkillDocumentBytes, 'x'));
  EXPECT_EQ(makeScan().readMetadata(temp / "big/SKILL.md", temp.path()), (SkillMetadata{"big", "", {}}));
  EXPECT_EQ(makeScan().readMetadata(temp / "missing/SKILL.md", temp.path()), (SkillMetadata{"missing", "", {}}));
}

// The candidate names are tried in a fixed order, with LICENSE and LICENSE.txt ahead of COPYING,
// and the first file that can be read decides, even if a later one names another licence. Matching
// ignores case, and MIT is tested before GPL, so a text naming both is reported as MIT.
TEST(SourceCandidateScanTests, LicenceVerdictComesFromTheFirstReadableRootFile) {
  struct Row {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string_view verdict;
  };
  // Pushes the licence words past position 8192. In the combining-marks row the text has 8180 + 2
  // + 11 = 8193 code points but only 8191 characters once each mark is joined to its base.
  const std::string padding(8192, 'x');
  const std::vector<Row> rows = {
      {"none", {}, SourceCandidateScan::noLicense},
      {"mit lower case", {{"LICENSE", "mit license\n"}}, SourceCandidateScan::mitLicense},
      {"apache", {{"LICENSE.md", "Apache License, Version 2.0"}}, SourceCandidateScan::apacheLicense},
      {"gpl", {{"LICENSE.txt", "GNU General Public License v3"}}, SourceCandidateScan::gplLicense},
      {"mit wins over gpl",
       {{"COPYING", "GNU GENERAL PUBLIC LICENSE and MIT LICENSE"}},
       SourceCandidateScan::mitLicense},
      {"other text", {{"LICENSE", "All rights reserved"}}, SourceCandidateScan::undeterminedLicense},
      {"the whole text is read, not its first 8192 characters",
       {{"LICENSE", padding + "\n\nMIT LICENSE"}},
       SourceCandidateScan::mitLicense},
      {"combining marks count with their base",
       {{"LICENSE", std::string(8180, 'e') + "\u0301\u0301MIT LICENSE"}},
       SourceCandidateScan::mitLicense},
      {"invalid UTF-8 is passed over",
       {{"LICENSE", "MIT LICENSE \xff"}, {"COPYING", "Apache License"}},
       SourceCandidateScan::apacheLicense},
      {"order of names",
       {{"COPYING", "MIT License"}, {"LICENSE.txt", "GNU GENERAL PUBLIC LICENSE"}},
       SourceCandidateScan::gplLicense},
      {"lower-case file name is no licence file",
       {{"license", "MIT LICENSE"}},
       SourceCandidateScan::noLicense},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new directory for each row, since a licence file left by an earlier row could decide the
    // verdict of the next.
    TemporaryDirectory temp;
    fs::create_directories(temp / "checkout");
    for (const auto& [name, text] : row.files) writeFile(temp / "checkout" / name, text);
    EXPECT_EQ(scanLocal(temp / "checkout").licenseEvidence, row.verdict);
  }
}

// Reading either special file would hang the test: /dev/zero never ends, and opening a FIFO for
// reading normally blocks until a writer appears. The file type and the real location must
// therefore be checked before any content is read.
TEST(SourceCandidateScanTests, LicenceFilesOutsideTheCheckoutOrNotRegularAreNeverRead) {
  TemporaryDirectory temp;
  const fs::path checkout = temp / "checkout";
  fs::create_directories(checkout / "docs");
  writeFile(temp / "outside.txt", "MIT LICENSE");
  fs::create_symlink("/dev/zero", checkout / "LICENSE");
  fs::create_symlink(temp / "outside.txt", checkout / "LICENSE.md");
  ASSERT_EQ(::mkfifo((checkout / "LICENSE.txt").c_str(), 0644), 0);
  EXPECT_EQ(scanLocal(checkout).licenseEvidence, SourceCandidateScan::noLicense);

  // The three refused files are still in place, so this also shows that they are passed over and
  // do not end the search.
  writeFile(checkout / "docs/COPYING", "Apache License");
  fs::create_symlink("docs/COPYING", checkout / "COPYING");
  EXPECT_EQ(scanLocal(checkout).licenseEvidence, SourceCandidateScan::apacheLicense)
      << "a link inside is read";
}

// 11998 numbered files plus .hidden and .dir/.also-hidden make exactly 12000, the highest count
// accepted.
TEST(SourceCandidateScanTests, WorkspaceLimitsCountHiddenFilesButNotGitsOwnFolder) {
  TemporaryDirectory temp;
  const fs::path checkout = temp / "checkout";
  // Spreads the files over the folders d0 to d39, so that no single folder holds them all.
  for (int i = 0; i < 11998; ++i)
    writeFile(checkout / concat("d", std::to_string(i % 40)) / std::to_string(i), "");
  writeFile(checkout / ".hidden", "");
  writeFile(checkout / ".dir/.also-hidden", "");
  // Each of these holds one byte, so the zero byte total expected below shows that neither their
  // number nor their size is counted.
  for (int i = 0; i < 5; ++i) writeFile(checkout / ".git/objects" / std::to_string(i), "x");
  EXPECT_EQ(makeScan().workspaceUsage(checkout), (WorkspaceUsage{12000, 0, "", 0}));
  EXPECT_NO_THROW(scanLocal(checkout));

  // One more file, hidden and in an existing folder, takes the count to 12001 and makes the scan
  // throw.
  writeFile(checkout / "d1/.one-more", "");
  EXPECT_EQ(makeScan().workspaceUsage(checkout).files, 12001);
  // Caught by hand and not with EXPECT_THROW, because the payload with the count and the limit is
  // compared as well.
  try {
    scanLocal(checkout);
    FAIL();
  } catch (const SourcePreviewError& error) {
    EXPECT_EQ(error.payload(), "12001 个文件，上限 12000 个");
  }
}

// A checkout of exactly maxBytes passes, and one byte more is refused.
TEST(SourceCandidateScanTests, WorkspaceLimitsOnBytesAreInclusive) {
  TemporaryDirectory temp;
  const fs::path checkout = temp / "checkout";
  writeFile(checkout / "big.bin", "");
  fs::resize_file(checkout / "big.bin", SourceCandidateScan::maxBytes);  // sparse: costs no disk
  EXPECT_NO_THROW(scanLocal(checkout));
  writeFile(checkout / "one.byte", "x");
  try {
    scanLocal(checkout);
    FAIL();
  } catch (const SourcePreviewError& error) {
    // The total of 536870913 bytes rounds to "512.0 MiB", whereas big.bin is exactly 512 MiB and
    // prints without a decimal. For a byte overrun the largest file is named too.
    EXPECT_EQ(error.payload(), "512.0 MiB，上限 512 MiB；最大的文件 big.bin，512 MiB");
  }
}

// Six levels of eight links reach one file by 262144 paths (and 299592 folder paths) while the raw listing
// counts three files: the analysis of that candidate stops at the workspace limits and the candidate carries
// the limit error as its issue; a candidate beside it is analysed as ever.
TEST(SourceCandidateScanTests, LinkFanOutInACandidateEndsItsAnalysisWithTheLimitIssue) {
  for (const std::optional<std::string>& leaf :
       {std::optional<std::string>("leaf"), std::optional<std::string>()}) {
    SCOPED_TRACE(leaf ? "with a file at the end" : "folders only");
    TemporaryDirectory temp;
    const fs::path checkout = temp / "checkout";
    writeSkill(checkout / "fan-out", "fan-out");
    testing::writeLinkFanOut(checkout / "fan-out/tree", 6, 8, leaf);
    writeSkill(checkout / "plain", "plain");
    // Two files from each writeSkill call and at most one leaf. The links must not be counted
    // here, or this bound would be exceeded and the scan could be refused as a whole before any
    // candidate was analysed.
    EXPECT_LE(makeScan().workspaceUsage(checkout).files, 5);

    const SourcePreviewRecord record = scanLocal(checkout);
    ASSERT_EQ(pathsOf(record), (std::vector<std::string>{"fan-out", "plain"}));
    const SourceSkillCandidate& fanOut = record.candidates[0];
    ASSERT_EQ(fanOut.issues.size(), 1u);
    // Compares only the fixed opening of the workspace limit message, not the figures that follow
    // it.
    EXPECT_TRUE(fanOut.issues[0].starts_with("来源超出隔离预览限制：")) << fanOut.issues[0];
    EXPECT_EQ(fanOut.contentHash, "");
    EXPECT_EQ(fanOut.fileCount, 0);
    EXPECT_EQ(fanOut.bytes, 0);
    // The header is read independently of the content analysis, so the declared name survives the
    // failure.
    EXPECT_EQ(fanOut.declaredName, "fan-out");

    const SourceSkillCandidate& plain = record.candidates[1];
    // A separate analysis of the same folder gives the reference values, which shows that the work
    // spent on fan-out does not affect its neighbour.
    const SkillAssetCopyResult analysis = SkillAssetCopier::analyze(checkout / "plain", FileManager());
    EXPECT_TRUE(plain.issues.empty());
    EXPECT_EQ(plain.contentHash, analysis.contentHash);
    EXPECT_EQ(plain.fileCount, 2);
    EXPECT_EQ(plain.bytes, analysis.bytes);
  }
}

// Nested candidates each hold everything below them: one preview reads and hashes each file once and gives
// every candidate the content hash it has on its own.
TEST(SourceCandidateScanTests, NestedCandidatesShareTheDigestsOfOnePreview) {
  TemporaryDirectory temp;
  const fs::path checkout = temp / "checkout";
  writeSkill(checkout / "a", "a");
  writeSkill(checkout / "a/b", "b");
  writeSkill(checkout / "a/b/c", "c");
  writeFile(checkout / "a/b/c/data.bin", std::string(65536, 'x'));

  // Passed in from outside so that the test can ask afterwards how many bytes the scan really
  // read.
  SkillAssetWalkSession session(1000, 1 << 20);
  const SourcePreviewRecord record =
      makeScan().scan(checkout, Uuid(), "/input", std::nullopt, "local", std::nullopt, &session);
  ASSERT_EQ(pathsOf(record), (std::vector<std::string>{"a", "a/b", "a/b/c"}));
  // Each file is counted once here. Reading per candidate would take in data.bin three times,
  // 196608 bytes instead of 65536, and the comparison with the session would fail.
  std::int64_t bytesOnDisk = 0;
  for (const auto& entry : fs::recursive_directory_iterator(checkout)) {
    if (entry.is_regular_file()) bytesOnDisk += static_cast<std::int64_t>(entry.file_size());
  }
  EXPECT_EQ(session.bytes(), bytesOnDisk) << "each file read once";
  for (const SourceSkillCandidate& candidate : record.candidates) {
    EXPECT_EQ(candidate.contentHash,
              SkillAssetCopier::analyze(checkout / candidate.path, FileManager()).contentHash)
        << candidate.path;
  }
  // The outermost skill contains every file in the checkout, so its size equals the total although
  // nested skills report the same files again.
  EXPECT_EQ(record.candidates[0].bytes, bytesOnDisk);
}

// Folders whose real path is longer than PATH_MAX are reached from their parents, never by their whole path.
TEST(SourceCandidateScanTests, FoldersDeeperThanPathMaxAreScanned) {
  TemporaryDirectory temp;
  const testing::LongLinkChain chain(temp / "checkout");
  writeSkill(temp / "checkout/j1/j2", "deep");  // the real folder at the end of the chain
  const SourcePreviewRecord record = scanLocal(temp / "checkout");
  ASSERT_EQ(record.candidates.size(), 1u);
  EXPECT_GT(record.candidates[0].path.size(), 4096u) << "found by its real route, explored first";
  EXPECT_TRUE(record.candidates[0].issues.empty());
  // The reference analysis goes in by the short route, because the system refuses a path of this
  // length as a single argument.
  EXPECT_EQ(record.candidates[0].contentHash,
            SkillAssetCopier::analyze(temp / "checkout/j1/j2", FileManager()).contentHash);
}

// Neither a README nor a folder called SKILL.md.d makes a candidate. Finding none is not an error,
// and the counts stay empty without zero entries for the states.
TEST(SourceCandidateScanTests, NoCandidatesGiveAnEmptyRecord) {
  TemporaryDirectory temp;
  writeFile(temp / "checkout/README.md", "hello");
  fs::create_directories(temp / "checkout/SKILL.md.d");
  const ParsedSource source = SourceAddress::parse("https://git.example/team/tools");
  // With a parsed source the canonical URL and the namespace come from the address, team/tools
  // becoming "team-tools", while the input text is recorded as it was given.
  const SourcePreviewRecord record = makeScan().scan(temp / "checkout", Uuid(), "git.example input", source,
                                                     std::string(40, 'c'), std::nullopt);
  EXPECT_TRUE(record.candidates.empty());
  EXPECT_TRUE(record.excludedCounts.empty());
  EXPECT_EQ(record.canonicalURL, "https://git.example/team/tools");
  EXPECT_EQ(record.inputURL, "git.example input");
  EXPECT_EQ(record.namespace_, "team-tools");
}

}  // namespace
}  // namespace lumarc
