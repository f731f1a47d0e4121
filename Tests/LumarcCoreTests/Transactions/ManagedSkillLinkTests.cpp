/*
 * Exercises how a skill folder is published into a versions root under its content hash, and how a
 * symbolic link to such a folder is recognised. The fixture hashes a small source tree, prepare
 * copies it to a folder named by that hash, a project link is pointed at it, and hash turns the
 * link into a value that linkHash computes from destination and name. Refusals are compared by
 * error code, and the versions root is listed afterwards to show what a failed call left there.
 * With a PendingVersions batch the work takes two calls, prepare and then publish, and the final
 * folder name appears with the second.
 */
#include "LumarcCore/Transactions/ManagedSkillLink.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Records/SourceSkillImportError.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using testing::TemporaryDirectory;

// It has the length and the lower-case digits of a real content hash, so a refusal of this name
// comes from what is on disk, not from its form.
const std::string kOtherHash(64, 'b');

// The code of the coded error the call throws, "" when it returns.
std::string codeOf(const std::function<void()>& call) {
  // An exception of any other type passes through and fails the test, so it cannot be mistaken for
  // the empty "returned" answer.
  try {
    call();
  } catch (const LumarcCodedError& error) {
    return error.code();
  }
  return "";
}

// The order of a directory listing is up to the file system; sorting lets a test compare whole
// listings.
std::vector<std::string> sortedNames(const Path& folder) {
  auto names = FileManager().listNames(folder);
  std::sort(names.begin(), names.end());
  return names;
}

// Gives a test its own source tree, versions root and project under one temporary directory, with
// the source already hashed.
class ManagedSkillLinkTest : public ::testing::Test {
 protected:
  // The hash is taken last because it covers both files. The versions root and the project are not
  // created here, so prepare has to make its own root, and a test that needs the project makes it.
  ManagedSkillLinkTest() {
    files_.createDirectories(source_ / "scripts");
    files_.writeNewFile(source_ / "SKILL.md", "---\nname: review\n---\n审查代码\n");
    files_.writeNewFile(source_ / "scripts" / "run.sh", "#!/bin/sh\necho ok\n", 0755);
    sourceHash_ = SkillAssetCopier::analyze(source_, files_).contentHash;
  }

  // A version folder as prepare publishes it, and a link to it.
  Path publish() { return ManagedSkillLink::prepare(source_, sourceHash_, versions_); }
  // The destination need not exist, which lets a test build a link to a missing version. A test
  // that makes several links passes a different name for each.
  Path linkTo(const Path& destination, const std::string& name = "review") {
    const Path link = project_ / ".agents" / "skills" / name;
    files_.createDirectories(link.parent_path());
    files_.createSymlink(destination, link);
    return link;
  }

  FileManager files_;
  // Declared before the paths below, since members are initialised in declaration order and those
  // paths are built from it.
  TemporaryDirectory temporary_;
  Path source_ = temporary_ / "library" / "review";
  Path versions_ = temporary_ / "data" / "versions";
  Path project_ = temporary_ / "project";
  // Describes the source as the constructor wrote it. It is not refreshed when a test edits the
  // source, so such a test must analyse the source again or use the old value on purpose.
  std::string sourceHash_;
};

// The other tests compare hash with linkHash and would still pass if both changed together. A
// fixed input with a fixed result catches that. The path does not have to exist, as the
// destination and the name are given directly.
TEST(ManagedSkillLinkHash, ReproducesTheWorkedExample) {
  const std::string name = "16ea52c92ae9c0dd58be4b772a3afbc3d713ca068722603b0a2fa2cd464261c3";
  EXPECT_EQ(ManagedSkillLink::linkHash(Path("/data/versions") / name, name),
            "ea126489cece7bf7e18b87a51603e4d980731230c0823519ea901f7a2f698b01");
}

TEST_F(ManagedSkillLinkTest, PrepareCopiesOnceAndThenReusesTheFolder) {
  const Path folder = publish();
  EXPECT_EQ(folder, versions_ / sourceHash_);
  EXPECT_EQ(SkillAssetCopier::analyze(folder, files_).contentHash, sourceHash_);
  // Octal 0100 is the owner's execute bit; the source script was written with 0755, so the copy
  // must have kept it.
  EXPECT_TRUE(files_.lstatInfo(folder / "scripts" / "run.sh").permissions & 0100);
  EXPECT_EQ(sortedNames(versions_), std::vector<std::string>{sourceHash_}) << "no temporary folder is left";

  // The second preparation does not copy at all: even a vanished source is not read.
  const ino_t inode = files_.lstatInfo(folder).inode;
  // The source given here was never created. The call can succeed only because a folder with the
  // right name and content is already in place.
  EXPECT_EQ(ManagedSkillLink::prepare(temporary_ / "gone", sourceHash_, versions_), folder);
  // An equal inode shows that the folder itself was kept; comparing content would not reveal a
  // replacement by an identical copy.
  EXPECT_EQ(files_.lstatInfo(folder).inode, inode);
}

TEST_F(ManagedSkillLinkTest, PrepareRefusesWhatItCannotTrust) {
  // A versions root reached through a symbolic link.
  files_.createDirectories(temporary_ / "elsewhere");
  files_.createDirectories(temporary_ / "linked");
  files_.createSymlink(temporary_ / "elsewhere", temporary_ / "linked" / "versions");
  // The last component of this root is the link, while its parent is a real directory.
  EXPECT_EQ(codeOf([&] { ManagedSkillLink::prepare(source_, sourceHash_, temporary_ / "linked" / "versions"); }),
            "PATH_OUTSIDE_ROOT");
  // The refusal came before anything was written through the link into its target.
  EXPECT_TRUE(files_.listNames(temporary_ / "elsewhere").empty());

  // A folder under the expected name with other content, and a link under that name: left untouched.
  files_.createDirectories(versions_ / sourceHash_);
  files_.writeNewFile(versions_ / sourceHash_ / "SKILL.md", "tampered");
  EXPECT_EQ(codeOf([&] { publish(); }), "PLAN_STALE");
  EXPECT_EQ(files_.readFile(versions_ / sourceHash_ / "SKILL.md"), "tampered");

  // This copy is intact and carries the right name, so the link made to it below leads to correct
  // content. It is still refused: an entry that is itself a link does not count as a version
  // folder.
  const Path other = ManagedSkillLink::prepare(source_, sourceHash_, temporary_ / "data2" / "versions");
  files_.removeItem(versions_ / sourceHash_);
  files_.createSymlink(other, versions_ / sourceHash_);
  EXPECT_EQ(codeOf([&] { publish(); }), "PLAN_STALE");
  // The refused link is neither followed and accepted nor cleared away to make room.
  EXPECT_EQ(files_.typeOf(versions_ / sourceHash_), FileType::symlink);
}

TEST_F(ManagedSkillLinkTest, AChangedSourceLeavesNothingBehind) {
  // Kept under its own name to show that the hash passed to prepare is the one from before the
  // edit on the next line.
  const std::string stale = sourceHash_;
  files_.writeAtomically(source_ / "SKILL.md", "changed after hashing");
  try {
    ManagedSkillLink::prepare(source_, stale, versions_);
    FAIL() << "prepared a changed source";
  } catch (const SourceSkillImportError& error) {
    EXPECT_EQ(error, SourceSkillImportError::changed());
  }
  // Looks for an entry of any name, so a leftover temporary copy would be found as well as a
  // published folder.
  EXPECT_TRUE(files_.listNames(versions_).empty());
}

TEST_F(ManagedSkillLinkTest, AFailureAtAnyStepLeavesNoFolderBehind) {
  // A first run counts the file operations of a successful prepare. It uses a separate root so
  // that versions_ is still untouched when the failing runs begin.
  auto counter = FaultInjector::counting();
  ManagedSkillLink::prepare(source_, sourceHash_, temporary_ / "count" / "versions", FileManager(counter));
  const auto mutations = counter->operationCount();
  // Without this check a count of zero would let the loop below pass without running.
  ASSERT_GT(mutations, 2u);

  // Operations are numbered from one. With a count of five, for example, the runs fail at
  // operations 1, 2, 3, 4 and 5 in turn.
  for (std::uint64_t failing = 1; failing <= mutations; ++failing) {
    SCOPED_TRACE(failing);
    EXPECT_THROW(ManagedSkillLink::prepare(source_, sourceHash_, versions_, FileManager(FaultInjector::failingAt(failing))),
                 PlatformError);
    // An early failure can come before the versions root was made, and then there is nothing to
    // list.
    if (files_.exists(versions_)) {
      EXPECT_TRUE(files_.listNames(versions_).empty());
    }
  }
  // The same root is used again, so this also shows that no earlier failure left something that
  // blocks a later run.
  EXPECT_EQ(publish(), versions_ / sourceHash_) << "a later preparation succeeds";
}

TEST_F(ManagedSkillLinkTest, PrepareNeverReplacesWhatAppearedAtTheVersionPath) {
  // A dangling link is "nothing there" to the existence test, but the move must not replace it.
  files_.createDirectories(versions_);
  files_.createSymlink(temporary_ / "missing", versions_ / sourceHash_);
  EXPECT_THROW(publish(), PlatformError);
  // One name in the listing means that the temporary copy is gone too, not just that the link
  // survived.
  EXPECT_EQ(sortedNames(versions_), std::vector<std::string>{sourceHash_});
  EXPECT_EQ(files_.typeOf(versions_ / sourceHash_), FileType::symlink);
}

TEST_F(ManagedSkillLinkTest, HashRecognisesManagedLinks) {
  const Path folder = publish();
  const Path absolute = linkTo(folder);
  const auto expected = ManagedSkillLink::linkHash(folder, sourceHash_);
  EXPECT_EQ(ManagedSkillLink::hash(absolute, versions_), expected);

  // A relative destination names the same target, and so gives the same hash.
  files_.createDirectories(project_ / ".claude" / "skills");
  // A relative destination is resolved from the folder that holds the link: one step up from
  // skills is .claude, two is project, three is the temporary directory, and data/versions follows
  // from there.
  files_.createSymlink(Path("../../../data/versions") / sourceHash_, project_ / ".claude" / "skills" / "review");
  EXPECT_EQ(ManagedSkillLink::hash(project_ / ".claude" / "skills" / "review", versions_), expected);

  // Re-pointing to another version changes it.
  files_.writeNewFile(source_ / "extra.md", "more");
  // The extra file changes the content, so the source now has a second hash and gets a second
  // version folder beside the first.
  const std::string newHash = SkillAssetCopier::analyze(source_, files_).contentHash;
  const Path newer = ManagedSkillLink::prepare(source_, newHash, versions_);
  files_.removeFile(absolute);
  files_.createSymlink(newer, absolute);
  EXPECT_EQ(ManagedSkillLink::hash(absolute, versions_), ManagedSkillLink::linkHash(newer, newHash));
  // The comparison with linkHash alone would also hold if both versions gave one value; this line
  // rules that out.
  EXPECT_NE(ManagedSkillLink::hash(absolute, versions_), expected);
}

TEST_F(ManagedSkillLinkTest, HashOfWhatIsNotALinkIsNothing) {
  files_.createDirectories(project_);
  files_.writeNewFile(project_ / "file", "x");
  // A regular file, a real directory and a missing path. None is a link, so the answer is nothing
  // whether a versions root is given or not, whereas a link without a root is refused.
  for (const Path& entry : {project_ / "file", source_, project_ / "nothing"}) {
    EXPECT_EQ(ManagedSkillLink::hash(entry, std::nullopt), std::nullopt) << entry;
    EXPECT_EQ(ManagedSkillLink::hash(entry, versions_), std::nullopt) << entry;
  }
}

TEST_F(ManagedSkillLinkTest, HashRefusesEveryOtherLink) {
  const Path folder = publish();
  const std::string upper = [&] {
    std::string name = sourceHash_;
    // The inner cast is needed because toupper is undefined for negative values, which a plain
    // char may hold.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }();
  files_.createDirectories(versions_ / "nested");
  files_.copyItem(folder, versions_ / "nested" / sourceHash_);
  files_.copyItem(folder, versions_ / upper);
  files_.copyItem(folder, versions_ / sourceHash_.substr(1));
  files_.createSymlink(folder, versions_ / kOtherHash);  // a link inside the versions root
  files_.createDirectories(temporary_ / "linked");
  files_.createSymlink(versions_, temporary_ / "linked" / "versions");

  // The copies made above have the right content, so those rows are refused for their place or
  // their name. The missing version is 63 times b and then c: still 64 digits, but different from
  // kOtherHash, which is taken by a link.
  const struct {
    const char* name;
    Path destination;
    std::optional<Path> versionsRoot;
    const char* code;
  } cases[] = {
      {"no versions root", folder, std::nullopt, "PATH_OUTSIDE_ROOT"},
      {"two levels below the root", versions_ / "nested" / sourceHash_, versions_, "PATH_OUTSIDE_ROOT"},
      {"upper-case digits", versions_ / upper, versions_, "PATH_OUTSIDE_ROOT"},
      {"63 digits", versions_ / sourceHash_.substr(1), versions_, "PATH_OUTSIDE_ROOT"},
      {"a link inside the root", versions_ / kOtherHash, versions_, "PATH_OUTSIDE_ROOT"},
      {"outside the root", source_, versions_, "PATH_OUTSIDE_ROOT"},
      {"root reached through a link", temporary_ / "linked" / "versions" / sourceHash_,
       temporary_ / "linked" / "versions", "PATH_OUTSIDE_ROOT"},
      {"missing version folder", versions_ / (std::string(63, 'b') + "c"), versions_, "SKILL_SOURCE_MISSING"},
  };
  int index = 0;
  for (const auto& c : cases) {
    // The running index gives the links distinct names, case0, case1 and so on, so no row meets
    // the link of an earlier one.
    const Path link = linkTo(c.destination, "case" + std::to_string(index++));
    EXPECT_EQ(codeOf([&] { ManagedSkillLink::hash(link, c.versionsRoot); }), c.code) << c.name;
  }

  // An edited version folder.
  const Path link = linkTo(folder);
  // The folder keeps its name while its content changes, so the two no longer agree.
  files_.writeAtomically(folder / "SKILL.md", "edited in place");
  try {
    ManagedSkillLink::hash(link, versions_);
    FAIL() << "accepted an edited version";
  } catch (const FileTransactionError& error) {
    // The error names the link that was asked about, not the version folder behind it.
    EXPECT_EQ(error, FileTransactionError::staleFile(link.string()));
  }
}

TEST(SourceSkillImportError, CasesCarryTheirCodesAndNoMessage) {
  const struct {
    SourceSkillImportError error;
    const char* code;
  } cases[] = {
      {SourceSkillImportError::changed(), "SOURCE_IMPORT_CHANGED"},
      {SourceSkillImportError::unavailable(), "SOURCE_IMPORT_UNAVAILABLE"},
      {SourceSkillImportError::unsafePath(), "PATH_OUTSIDE_ROOT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_FALSE(c.error.hasMessage());
    // With no message of its own, the error's what() falls back to the code.
    EXPECT_STREQ(c.error.what(), c.code);
  }
  EXPECT_EQ(SourceSkillImportError::changed(), SourceSkillImportError::changed());
  EXPECT_FALSE(SourceSkillImportError::changed() == SourceSkillImportError::unavailable());
}

TEST_F(ManagedSkillLinkTest, PendingVersionsAreNamedOnlyWhenPublished) {
  {
    // The inner braces matter: the batch is destroyed at their end without a publish, and that
    // must remove its temporary folder.
    ManagedSkillLink::PendingVersions pending;
    const Path folder = ManagedSkillLink::prepare(source_, sourceHash_, versions_, files_, pending);
    EXPECT_EQ(folder, FileManager::standardize(versions_ / sourceHash_));
    EXPECT_EQ(ManagedSkillLink::prepare(source_, sourceHash_, versions_, files_, pending), folder) << "pending once";
    // The returned path is where the folder will be, not where it is; until publish, callers must
    // not expect to read it.
    EXPECT_FALSE(files_.exists(folder));
    EXPECT_EQ(sortedNames(versions_).size(), 1u) << "one temporary folder";
  }
  EXPECT_TRUE(sortedNames(versions_).empty()) << "a batch dropped unpublished leaves nothing";

  ManagedSkillLink::PendingVersions pending;
  const Path folder = ManagedSkillLink::prepare(source_, sourceHash_, versions_, files_, pending);
  // Moves the pending folder to its final name, which leaves one entry in the root and no
  // temporary one.
  ManagedSkillLink::publish(pending, files_);
  EXPECT_EQ(sortedNames(versions_), std::vector<std::string>{sourceHash_});
  EXPECT_EQ(SkillAssetCopier::analyze(folder, files_).contentHash, sourceHash_);
  // Published, it is an existing version: checked again and reused, nothing pending.
  ManagedSkillLink::PendingVersions again;
  EXPECT_EQ(ManagedSkillLink::prepare(source_, sourceHash_, versions_, files_, again), folder);
  // The second batch stayed empty, so publishing it changes nothing.
  ManagedSkillLink::publish(again, files_);
  EXPECT_EQ(sortedNames(versions_), std::vector<std::string>{sourceHash_});
}

TEST_F(ManagedSkillLinkTest, AnIntactVersionIsItsNameReachedWithoutLinks) {
  EXPECT_FALSE(ManagedSkillLink::isIntactVersion(versions_, sourceHash_, files_)) << "not there yet";
  const Path folder = publish();
  EXPECT_TRUE(ManagedSkillLink::isIntactVersion(versions_, sourceHash_, files_));
  EXPECT_FALSE(ManagedSkillLink::isIntactVersion(versions_, kOtherHash, files_));

  // Reached through a link, it is not taken for the version folder.
  const Path linkedRoot = temporary_ / "linked-versions";
  files_.createSymlink(versions_, linkedRoot);
  // The folder and its content are the same as in the accepted call above; the route to it is the
  // sole difference.
  EXPECT_FALSE(ManagedSkillLink::isIntactVersion(linkedRoot, sourceHash_, files_));

  files_.writeAtomically(folder / "SKILL.md", "altered");
  EXPECT_FALSE(ManagedSkillLink::isIntactVersion(versions_, sourceHash_, files_));
}

}  // namespace
}  // namespace lumarc
