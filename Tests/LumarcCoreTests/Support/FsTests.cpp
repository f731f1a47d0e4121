/*
 * Exercises FileManager and exchangeEntries on a real file system, with a temporary directory for
 * the tests that need entries on disk. Fixtures come largely from std::filesystem, streams and
 * system calls, so the functions under test seldom prepare their own evidence. A typical test
 * performs an operation, compares the errno of a refusal, then checks contents, bits and remaining
 * names to show that nothing was lost or left over. Some tests change process-wide state such as
 * the umask or the file size limit, and put it back before they check the results. Fault injectors
 * stand in for failures that are hard to cause on a disk.
 */
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/FsExchange.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCoreTests/Fixtures/SkillAssetCopier/LongLinkChain.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc {
namespace {

using testing::errnoThrownBy;
using testing::TemporaryDirectory;

// Replaces the contents of an existing file. The stream is a temporary that closes at the end of
// its statement, so the bytes are written out before chmod, and chmod gives the exact bits
// whatever the umask.
void writeText(const Path& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
}

// Reads the entry itself without following a link, and keeps the setuid, setgid and sticky bits
// along with the permissions. A failed lstat is recorded as a test failure and yields 0.
mode_t modeOf(const Path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Names in the folder other than the ones a test put there on purpose: leftover temporary siblings.
std::vector<std::string> sortedNames(const FileManager& fs, const Path& directory) {
  // A folder is listed in no guaranteed order, so the names are sorted before they are compared
  // with a literal list. Nothing is filtered out, which is how a leftover sibling makes such a
  // comparison fail.
  auto names = fs.listNames(directory);
  std::sort(names.begin(), names.end());
  return names;
}

// ---- paths ----

TEST(FileManagerPaths, StandardizeIsLexical) {
  // The relative inputs are expected under the current directory, so the test does not depend on
  // where it is started.
  const Path cwd = std::filesystem::current_path();
  const struct {
    const char* input;
    Path expected;
  } cases[] = {
      {"/", "/"},
      {"//", "/"},
      {"/a//b/", "/a/b"},
      {"/a/./b/.", "/a/b"},
      {"/a/b/../c", "/a/c"},
      {"/../..", "/"},
      {"/a/..", "/"},
      {"rel/x", cwd / "rel/x"},
      {".", cwd},
  };
  // The text alone decides: "/a/b/../c" loses "b" together with "..", and "/../.." stops at the
  // root instead of failing.
  for (const auto& c : cases) EXPECT_EQ(FileManager::standardize(c.input), c.expected) << c.input;
}

// The part of a path that exists has its links replaced by their targets, and the missing rest is
// appended: "link/missing/more/" becomes "real/missing/more". A dangling link stays in the result
// under its own name, because its target does not exist.
TEST(FileManagerPaths, ResolveFollowsExistingLinksAndKeepsTheMissingRest) {
  TemporaryDirectory temp;
  std::filesystem::create_directories(temp / "real/inner");
  std::filesystem::create_directory_symlink(temp / "real", temp / "link");
  std::filesystem::create_symlink(temp / "nowhere/target", temp / "dangling");
  const struct {
    Path input;
    Path expected;
  } cases[] = {
      {temp / "link", temp / "real"},
      {temp / "link/inner", temp / "real/inner"},
      {temp / "link/missing/more/", temp / "real/missing/more"},
      {temp / "link/./inner/../x", temp / "real/x"},
      {temp / "dangling", temp / "dangling"},
      {temp / "dangling/below", temp / "dangling/below"},
      {temp / "link/inner/missing/..", temp / "real/inner"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileManager::resolve(c.input), c.expected) << c.input;

  // ".." after an existing link leaves the link's target, as the kernel walks it.
  std::filesystem::create_directory_symlink(temp / "real/inner", temp / "deep");
  // Removing ".." from the text would give the temporary directory itself. Following "deep" first
  // leads to "real/inner", whose parent is "real".
  EXPECT_EQ(FileManager::resolve(temp / "deep/.."), temp / "real");
}

// A path is resolved as the kernel walks it, however long the folders it passes through; what cannot be
// resolved is an error, never a guess that could place a link inside a folder it leaves.
TEST(FileManagerPaths, ResolveFollowsLinksAsTheKernelDoesAndFailsClosed) {
  TemporaryDirectory temp;
  std::filesystem::create_directories(temp / "outside");
  writeText(temp / "outside/key", "secret");
  std::filesystem::create_directories(temp / "folder");
  const testing::LongLinkChain chain(temp / "chain");
  std::filesystem::create_symlink(chain.linkTarget(temp / "folder", temp / "outside"), temp / "folder/leak");
  // Establishes the premise: if the kernel could not open the key through this link, the expected
  // paths below would prove nothing, so the test stops here.
  ASSERT_TRUE(std::ifstream(temp / "folder/leak/key")) << "the kernel follows the link";

  EXPECT_EQ(FileManager::resolve(temp / "folder/leak"), temp / "outside");
  EXPECT_EQ(FileManager::resolve(temp / "folder/leak/key"), temp / "outside/key");
  EXPECT_EQ(FileManager::resolve(temp / "folder/leak/missing/x"), temp / "outside/missing/x");
  // "key" is a regular file and can have nothing below it, yet the name is still appended to the
  // resolved path.
  EXPECT_EQ(FileManager::resolve(temp / "folder/leak/key/below"), temp / "outside/key/below");

  std::filesystem::create_symlink("loop-b", temp / "loop-a");
  std::filesystem::create_symlink("loop-a", temp / "loop-b");
  // The two links point at each other, so resolution has no end. The error is the same whether the
  // loop is the last component or one on the way.
  EXPECT_EQ(errnoThrownBy([&] { FileManager::resolve(temp / "loop-a"); }), ELOOP);
  EXPECT_EQ(errnoThrownBy([&] { FileManager::resolve(temp / "loop-a/below"); }), ELOOP);
}

TEST(FileManagerPaths, InsideComparesWholeComponents) {
  const struct {
    const char* path;
    const char* root;
    bool sameOrInside;
    bool strictlyInside;
  } cases[] = {
      {"/a/b", "/a/b", true, false},     {"/a/b/c", "/a/b", true, true},  {"/a/bc", "/a/b", false, false},
      {"/a", "/a/b", false, false},      {"/a/b/", "/a/b", true, false},  {"/a/b/../c", "/a/b", false, false},
      {"/x", "/", true, true},           {"/", "/", true, false},         {"/a/b/./c", "/a/b/", true, true},
  };
  // "/a/bc" starts with the text "/a/b" but is a different component, so it is outside.
  // "/a/b/../c" is outside as well, since it means "/a/c". The two functions differ just where
  // path and root are the same place, as with "/a/b/" and "/a/b".
  for (const auto& c : cases) {
    EXPECT_EQ(FileManager::isSameOrInside(c.path, c.root), c.sameOrInside) << c.path << " in " << c.root;
    EXPECT_EQ(FileManager::isStrictlyInside(c.path, c.root), c.strictlyInside) << c.path << " in " << c.root;
  }
}

// ---- queries and reads ----

TEST(FileManagerQueries, TypesDistinguishLinksFromTheirTargets) {
  TemporaryDirectory temp;
  const FileManager fs;
  writeText(temp / "file", "abc", 0640);
  std::filesystem::create_directory(temp / "dir");
  std::filesystem::create_symlink(temp / "dir", temp / "dirLink");
  std::filesystem::create_symlink(temp / "gone", temp / "dangling");

  EXPECT_EQ(fs.typeOf(temp / "file"), FileType::regular);
  EXPECT_EQ(fs.lstatInfo(temp / "file").permissions, 0640u);
  EXPECT_EQ(fs.lstatInfo(temp / "file").size, 3);
  EXPECT_EQ(fs.typeOf(temp / "dir"), FileType::directory);
  EXPECT_EQ(fs.typeOf(temp / "dirLink"), FileType::symlink);
  EXPECT_TRUE(fs.isDirectoryFollowingLinks(temp / "dirLink"));
  // A dangling link counts as existing because the entry itself is there. The next check follows
  // the link and so finds its target missing.
  EXPECT_TRUE(fs.exists(temp / "dangling"));
  EXPECT_EQ(fs.statInfo(temp / "dangling").type, FileType::missing);
  EXPECT_EQ(fs.typeOf(temp / "absent"), FileType::missing);
  // A path that runs through a regular file is reported as missing, not thrown as an error.
  EXPECT_EQ(fs.typeOf(temp / "file/below"), FileType::missing);
  EXPECT_EQ(fs.readLink(temp / "dangling"), (temp / "gone").string());
}

TEST(FileManagerReads, ReadFileHonoursTheCap) {
  TemporaryDirectory temp;
  const FileManager fs;
  writeText(temp / "f", "0123456789");
  EXPECT_EQ(fs.readFile(temp / "f"), "0123456789");
  // The cap is inclusive: ten bytes pass a cap of 10. With a cap of 9 the read fails instead of
  // returning a shortened text.
  EXPECT_EQ(fs.readFile(temp / "f", 10), "0123456789");
  EXPECT_EQ(errnoThrownBy([&] { fs.readFile(temp / "f", 9); }), EFBIG);
  EXPECT_EQ(errnoThrownBy([&] { fs.readFile(temp / "missing"); }), ENOENT);
  EXPECT_EQ(errnoThrownBy([&] { fs.readFile(temp.path()); }), EISDIR);
}

TEST(FileManagerReads, ReadPrefixIsBoundedAndRefusesLinksAndFifosWhenAsked) {
  TemporaryDirectory temp;
  const FileManager fs;
  writeText(temp / "f", "0123456789");
  std::filesystem::create_symlink(temp / "f", temp / "link");
  ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);

  EXPECT_EQ(fs.readPrefix(temp / "f", 4), "0123");
  // A limit beyond the end of the file is no error and gives the whole contents.
  EXPECT_EQ(fs.readPrefix(temp / "f", 100), "0123456789");
  EXPECT_EQ(fs.readPrefix(temp / "link", 4), "0123");
  // The last argument refuses links. Without it, as in the line above, the link is followed and
  // its target is read.
  EXPECT_EQ(errnoThrownBy([&] { fs.readPrefix(temp / "link", 4, true); }), ELOOP);
  // A FIFO with no writer would block an ordinary open forever.
  EXPECT_EQ(errnoThrownBy([&] { fs.readPrefix(temp / "fifo", 4, true); }), EINVAL);
  // The FIFO is refused without the flag too, so protection from a blocking open does not depend
  // on it.
  EXPECT_EQ(errnoThrownBy([&] { fs.readPrefix(temp / "fifo", 4, false); }), EINVAL);
  EXPECT_EQ(errnoThrownBy([&] { fs.readFile(temp / "fifo"); }), EINVAL);
}

TEST(FileManagerReads, ListNamesReturnsRawBytes) {
  TemporaryDirectory temp;
  const FileManager fs;
  // In UTF-8 the byte 0xE9 would start a three-byte sequence, but the name ends there. The listing
  // must hand it back unchanged, since an altered name would no longer open the file.
  const std::string latin1 = "caf\xE9";  // not valid UTF-8
  writeText(temp / latin1, "x");
  writeText(temp / "plain", "y");
  EXPECT_EQ(sortedNames(fs, temp.path()), (std::vector<std::string>{"caf\xE9", "plain"}));
  EXPECT_EQ(errnoThrownBy([&] { fs.listNames(temp / "plain"); }), ENOTDIR);
}

// The listing's types must be what lstat says: a link is a link whatever it points at (a folder, nothing).
TEST(FileManagerReads, ListEntriesTellsTypesWithoutFollowingLinks) {
  TemporaryDirectory temp;
  const FileManager fs;
  writeText(temp / "file", "x");
  std::filesystem::create_directory(temp / "folder");
  std::filesystem::create_directory_symlink(temp / "folder", temp / "link-to-folder");
  std::filesystem::create_symlink(temp / "absent", temp / "dangling");
  ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);

  std::vector<DirectoryEntry> entries = fs.listEntries(temp.path());
  // Sorted by name because the expected list is in that order and the folder's own order is not
  // fixed.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  EXPECT_EQ(entries, (std::vector<DirectoryEntry>{{"dangling", FileType::symlink},
                                                  {"fifo", FileType::other},
                                                  {"file", FileType::regular},
                                                  {"folder", FileType::directory},
                                                  {"link-to-folder", FileType::symlink}}));
  // Asks lstatInfo about the same entries, so the types from the listing are held against a second
  // source and not just against the literal list.
  for (const DirectoryEntry& entry : entries) EXPECT_EQ(fs.lstatInfo(temp / entry.name).type, entry.type);
  EXPECT_EQ(errnoThrownBy([&] { fs.listEntries(temp / "file"); }), ENOTDIR);
  EXPECT_EQ(errnoThrownBy([&] { fs.listEntries(temp / "absent"); }), ENOENT);
}

TEST(FileManagerReads, Sha256OfFileStreamsTheWholeFile) {
  TemporaryDirectory temp;
  const FileManager fs;
  writeText(temp / "abc", "abc");
  // The published digest of "abc" is written out, so this check does not rely on the Sha256 class
  // that the larger case below compares with.
  EXPECT_EQ(fs.sha256OfFile(temp / "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Larger than one read buffer, so the digest spans several updates.
  std::string large;
  // The numbers add up to 238,890 digits. Their text changes along the file, so a block that was
  // skipped, repeated or swapped would change the digest.
  for (int i = 0; i < 50000; ++i) large += std::to_string(i);
  writeText(temp / "large", large);
  EXPECT_EQ(fs.sha256OfFile(temp / "large"), Sha256::hex(large));
  EXPECT_EQ(errnoThrownBy([&] { fs.sha256OfFile(temp.path()); }), EISDIR);
}

// ---- atomic writes ----

TEST(FileManagerWrites, WriteAtomicallyCreatesWithDefaultBitsAndKeepsReplacedBits) {
  TemporaryDirectory temp;
  const FileManager fs;
  // Under umask 077 a file created with 0644 would come out as 0600. The 0644 expected below shows
  // that the default bits hold regardless of the mask.
  const mode_t oldMask = ::umask(077);
  fs.writeAtomically(temp / "new", "fresh");
  ::umask(oldMask);
  EXPECT_EQ(fs.readFile(temp / "new"), "fresh");
  EXPECT_EQ(modeOf(temp / "new"), 0644u);

  writeText(temp / "private", "old", 0600);
  // No bits are given, so the replacement must take over 0600 from the old file. Falling back to
  // the default 0644 would open a private file to other users.
  fs.writeAtomically(temp / "private", "new contents");
  EXPECT_EQ(fs.readFile(temp / "private"), "new contents");
  EXPECT_EQ(modeOf(temp / "private"), 0600u);

  fs.writeAtomically(temp / "private", "explicit", 0640);
  EXPECT_EQ(modeOf(temp / "private"), 0640u);
  // The exact list also shows that no temporary sibling outlived the three writes.
  EXPECT_EQ(sortedNames(fs, temp.path()), (std::vector<std::string>{"new", "private"}));
}

TEST(FileManagerWrites, FailedAtomicWriteLeavesTheTargetAndNoSibling) {
  TemporaryDirectory temp;
  writeText(temp / "doc", "original", 0600);
  // Renaming a file onto a folder fails after the sibling was written and synced: the late failure path.
  std::filesystem::create_directory(temp / "folder");
  // Gives the folder contents, so the check below can tell an untouched folder from one that was
  // emptied or replaced.
  writeText(temp / "folder/inside", "kept");
  const FileManager fs;
  EXPECT_EQ(errnoThrownBy([&] { fs.writeAtomically(temp / "folder", "x"); }), EISDIR);
  EXPECT_EQ(fs.readFile(temp / "folder/inside"), "kept");
  // With the parent folder missing, there is no place to create the sibling either, and the write
  // does not make the folder.
  EXPECT_EQ(errnoThrownBy([&] { fs.writeAtomically(temp / "missingDir/doc", "x"); }), ENOENT);

  // The injector fails the first counted operation with EIO, so the document must still hold its
  // old text and bits of the new one must not remain beside it.
  const FileManager failing(FaultInjector::failingAt(1));
  EXPECT_EQ(errnoThrownBy([&] { failing.writeAtomically(temp / "doc", "replacement"); }), EIO);
  EXPECT_EQ(fs.readFile(temp / "doc"), "original");
  EXPECT_EQ(sortedNames(fs, temp.path()), (std::vector<std::string>{"doc", "folder"}));
}

// Makes every write past `bytes` fail with EFBIG for the life of the object: a disk that fills up mid-write.
class FileSizeLimit {
 public:
  // The limit applies to the whole process, not just to the files of one test, so an object of
  // this class should live no longer than the writes it is meant to stop.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, write returns EFBIG and the code under test can handle it.
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    // Lowers just the soft limit. The hard limit stays as it was, so the destructor can raise the
    // soft one again without privileges.
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  // The limit is lifted before the old signal handler returns, so no write can meet the low limit
  // while the signal's default action is back in force.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  // A copy would restore the saved limit and handler when it is destroyed, while the first object
  // may still be in use.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

TEST(FileManagerWrites, AFailureMidWriteLeavesNothingHalfWritten) {
  TemporaryDirectory temp;
  const FileManager fs;
  writeText(temp / "doc", "original", 0600);
  std::filesystem::create_directories(temp / "tree/sub");
  writeText(temp / "tree/small", "s");
  writeText(temp / "tree/sub/big", std::string(20000, 'b'));
  // 20,000 bytes against a limit of 4096: the file is begun and part of it fits before the
  // failure, which is the state that has to be cleaned up.
  const std::string big(20000, 'n');
  {
    // The inner block ends the limit before the results are read back and compared.
    const FileSizeLimit limit(4096);
    EXPECT_EQ(errnoThrownBy([&] { fs.writeAtomically(temp / "doc", big); }), EFBIG);
    EXPECT_EQ(errnoThrownBy([&] { fs.writeNewFile(temp / "new", big); }), EFBIG);
    // "small" fits under the limit and "sub/big" does not, so the whole destination must go,
    // including whatever was copied successfully.
    EXPECT_EQ(errnoThrownBy([&] { fs.copyItem(temp / "tree", temp / "treeCopy"); }), EFBIG);
    EXPECT_EQ(errnoThrownBy([&] { fs.copyFile(temp / "tree/sub/big", temp / "bigCopy"); }), EFBIG);
  }
  EXPECT_EQ(fs.readFile(temp / "doc"), "original");
  EXPECT_EQ(sortedNames(fs, temp.path()), (std::vector<std::string>{"doc", "tree"}));
}

TEST(FileManagerWrites, FailedAtomicWriteInReadOnlyFolderKeepsOriginal) {
  // Root may write into a folder despite its bits, so the expected EACCES would not occur.
  if (::geteuid() == 0) GTEST_SKIP() << "permission checks do not apply to root";
  TemporaryDirectory temp;
  const FileManager fs;
  std::filesystem::create_directory(temp / "ro");
  writeText(temp / "ro/doc", "original");
  ::chmod((temp / "ro").c_str(), 0555);
  // The document itself is writable; what fails is creating a sibling in a folder with bits 0555.
  EXPECT_EQ(errnoThrownBy([&] { fs.writeAtomically(temp / "ro/doc", "x"); }), EACCES);
  EXPECT_EQ(fs.readFile(temp / "ro/doc"), "original");
  EXPECT_EQ(sortedNames(fs, temp / "ro"), (std::vector<std::string>{"doc"}));
}

TEST(FileManagerWrites, WriteNewFileRefusesAnExistingEntry) {
  TemporaryDirectory temp;
  const FileManager fs;
  fs.writeNewFile(temp / "a", "one", 0600);
  EXPECT_EQ(modeOf(temp / "a"), 0600u);
  EXPECT_EQ(errnoThrownBy([&] { fs.writeNewFile(temp / "a", "two"); }), EEXIST);
  EXPECT_EQ(fs.readFile(temp / "a"), "one");
  std::filesystem::create_symlink(temp / "elsewhere", temp / "link");
  // The link's target does not exist, but the link does, and that is enough to refuse. Following
  // it would have created "elsewhere".
  EXPECT_EQ(errnoThrownBy([&] { fs.writeNewFile(temp / "link", "two"); }), EEXIST);
  EXPECT_FALSE(fs.exists(temp / "elsewhere"));

  // Unlike writeNewFile, this call accepts an existing file, and the file keeps the bits 0600 it
  // was created with.
  fs.writeInPlace(temp / "a", "replaced");
  EXPECT_EQ(fs.readFile(temp / "a"), "replaced");
  EXPECT_EQ(modeOf(temp / "a"), 0600u);
}

// ---- moves ----

TEST(FileManagerMoves, MoveNoReplaceRefusesAnyExistingDestination) {
  TemporaryDirectory temp;
  const FileManager fs;
  writeText(temp / "src", "source");
  writeText(temp / "dstFile", "destination");
  std::filesystem::create_directory(temp / "dstDir");
  std::filesystem::create_directory(temp / "srcDir");
  std::filesystem::create_symlink(temp / "nowhere", temp / "dstLink");

  // A plain rename would replace the file or the link with "src", and the empty folder with
  // "srcDir". Trying both sources on the three destinations covers those cases.
  for (const char* destination : {"dstFile", "dstDir", "dstLink"}) {
    EXPECT_EQ(errnoThrownBy([&] { fs.moveNoReplace(temp / "src", temp / destination); }), EEXIST) << destination;
    EXPECT_EQ(errnoThrownBy([&] { fs.moveNoReplace(temp / "srcDir", temp / destination); }), EEXIST) << destination;
  }
  EXPECT_EQ(fs.readFile(temp / "src"), "source");
  EXPECT_EQ(fs.readFile(temp / "dstFile"), "destination");
  EXPECT_EQ(fs.typeOf(temp / "srcDir"), FileType::directory);
  EXPECT_EQ(fs.typeOf(temp / "dstLink"), FileType::symlink);

  fs.moveNoReplace(temp / "src", temp / "moved");
  fs.moveNoReplace(temp / "srcDir", temp / "movedDir");
  EXPECT_FALSE(fs.exists(temp / "src"));
  EXPECT_EQ(fs.readFile(temp / "moved"), "source");
  EXPECT_EQ(fs.typeOf(temp / "movedDir"), FileType::directory);
  // The source has already been moved away, so the error is about the source, while the
  // destination name is free.
  EXPECT_EQ(errnoThrownBy([&] { fs.moveNoReplace(temp / "src", temp / "again"); }), ENOENT);
}

TEST(FileManagerMoves, ExchangeSwapsTwoFoldersOrChangesNothing) {
  TemporaryDirectory temp;
  const FileManager fs;
  std::filesystem::create_directories(temp / "old/bin");
  std::filesystem::create_directories(temp / "work/new/bin");
  writeText(temp / "old/bin/program", "old");
  writeText(temp / "work/new/bin/program", "new");

  // The two folders have different parents, so the swap is shown to work across folders. Their
  // contents travel with them.
  exchangeEntries(fs, temp / "work/new", temp / "old");
  EXPECT_EQ(fs.readFile(temp / "old/bin/program"), "new");
  EXPECT_EQ(fs.readFile(temp / "work/new/bin/program"), "old");

  // An exchange needs both entries. When one is missing, the other must stay where it is, which
  // the next check confirms.
  EXPECT_EQ(errnoThrownBy([&] { exchangeEntries(fs, temp / "missing", temp / "old"); }), ENOENT);
  EXPECT_EQ(fs.readFile(temp / "old/bin/program"), "new");
}

// ---- copies ----

TEST(FileManagerCopies, CopyItemKeepsModesAndCopiesLinksAsLinks) {
  TemporaryDirectory temp;
  const FileManager fs;
  const Path source = temp / "pkg";
  std::filesystem::create_directories(source / "scripts");
  std::filesystem::create_directory(source / "empty");
  writeText(source / "SKILL.md", "# skill\n", 0644);
  writeText(source / "scripts/run.sh", "#!/bin/sh\n", 0755);
  writeText(source / "secret", "s", 0600);
  std::filesystem::create_symlink("SKILL.md", source / "relative-link");
  // The target does not exist, so a copy that followed links would fail here instead of recreating
  // the link.
  std::filesystem::create_symlink("/nonexistent/target", source / "dangling");
  ::chmod((source / "scripts").c_str(), 0750);
  ::chmod((source / "empty").c_str(), 0555);

  fs.copyItem(source, temp / "copy");
  const Path copy = temp / "copy";
  // Compared with the source and not with a literal, because the bits of this folder depend on the
  // umask of the process.
  EXPECT_EQ(modeOf(copy), modeOf(source));
  EXPECT_EQ(modeOf(copy / "scripts"), 0750u);
  EXPECT_EQ(modeOf(copy / "empty"), 0555u);
  EXPECT_EQ(modeOf(copy / "scripts/run.sh"), 0755u);
  EXPECT_EQ(modeOf(copy / "secret"), 0600u);
  EXPECT_EQ(fs.readFile(copy / "scripts/run.sh"), "#!/bin/sh\n");
  EXPECT_EQ(fs.typeOf(copy / "relative-link"), FileType::symlink);
  // The link text is kept as written and not rewritten to the source's location, so inside the
  // copy it names the copied SKILL.md.
  EXPECT_EQ(fs.readLink(copy / "relative-link"), "SKILL.md");
  EXPECT_EQ(fs.readLink(copy / "dangling"), "/nonexistent/target");
  EXPECT_EQ(sortedNames(fs, copy), sortedNames(fs, source));

  // A top-level link is copied as the link, a file on its own keeps its bits.
  fs.copyItem(source / "relative-link", temp / "linkCopy");
  EXPECT_EQ(fs.readLink(temp / "linkCopy"), "SKILL.md");
  fs.copyFile(source / "scripts/run.sh", temp / "run.sh");
  EXPECT_EQ(modeOf(temp / "run.sh"), 0755u);
}

TEST(FileManagerCopies, ALargeTreeIsCopiedCompletely) {
  // Enough files that the copy makes durable the whole file system at once rather than file by file.
  TemporaryDirectory temp;
  const FileManager fs;
  for (int folder = 0; folder < 4; ++folder) {
    const Path directory = temp / "src" / std::to_string(folder);
    std::filesystem::create_directories(directory);
    // Four folders of twelve files make 48. Their sizes run from 0 to 11,000 bytes, the fill
    // letter differs by folder and the bits alternate, so a mixed-up or shortened file shows in
    // the comparison below.
    for (int file = 0; file < 12; ++file) {
      writeText(directory / std::to_string(file), std::string(static_cast<std::size_t>(file * 1000), 'a' + folder),
                file % 2 == 0 ? 0644 : 0600);
    }
    ::chmod(directory.c_str(), 0750);
  }
  fs.copyItem(temp / "src", temp / "dst");
  for (int folder = 0; folder < 4; ++folder) {
    const std::string name = std::to_string(folder);
    EXPECT_EQ(modeOf(temp / "dst" / name), 0750u);
    EXPECT_EQ(sortedNames(fs, temp / "dst" / name), sortedNames(fs, temp / "src" / name));
    for (int file = 0; file < 12; ++file) {
      const Path relative = Path(name) / std::to_string(file);
      EXPECT_EQ(fs.readFile(temp / "dst" / relative), fs.readFile(temp / "src" / relative)) << relative;
      EXPECT_EQ(modeOf(temp / "dst" / relative), modeOf(temp / "src" / relative)) << relative;
    }
  }
}

TEST(FileManagerCopies, CopyRefusesAnExistingDestinationAndCleansUpAfterFailure) {
  TemporaryDirectory temp;
  const FileManager fs;
  std::filesystem::create_directories(temp / "src/a");
  writeText(temp / "src/a/file", "data");
  writeText(temp / "existing", "mine");
  // The source is a folder and the destination a file, and the copy is refused without touching
  // that file.
  EXPECT_EQ(errnoThrownBy([&] { fs.copyItem(temp / "src", temp / "existing"); }), EEXIST);
  EXPECT_EQ(errnoThrownBy([&] { fs.copyFile(temp / "src/a/file", temp / "existing"); }), EEXIST);
  EXPECT_EQ(fs.readFile(temp / "existing"), "mine");

  // A FIFO deep inside the tree cannot be copied: nothing of the partial copy may remain.
  ASSERT_EQ(::mkfifo((temp / "src/a/pipe").c_str(), 0600), 0);
  EXPECT_EQ(errnoThrownBy([&] { fs.copyItem(temp / "src", temp / "dst"); }), EINVAL);
  EXPECT_FALSE(fs.exists(temp / "dst"));
  // copyFile does not accept a folder, and the check after it shows that the refusal comes without
  // leaving an empty destination.
  EXPECT_EQ(errnoThrownBy([&] { fs.copyFile(temp / "src/a", temp / "dst"); }), EISDIR);
  EXPECT_FALSE(fs.exists(temp / "dst"));

  ::unlink((temp / "src/a/pipe").c_str());
  // Copying a tree into itself would make the copy part of its own source. The pipe is removed
  // first, because it also causes EINVAL and would hide which rule refused the copy.
  EXPECT_EQ(errnoThrownBy([&] { fs.copyItem(temp / "src", temp / "src/a/inner"); }), EINVAL);
  // No "inner" may remain, so the source is exactly as it was before the attempt.
  EXPECT_EQ(fs.listNames(temp / "src/a"), std::vector<std::string>{"file"});
}

// Deferred writes leave exactly what immediate ones leave (content, bits, links, cleanup after a failure); only
// the flush moves into the one counted syncFileSystem, which fails like any other counted operation.
TEST(FileManagerDurability, DeferredWritesMatchImmediateOnesAndOneCountedSyncFlushesThem) {
  TemporaryDirectory temp;
  std::filesystem::create_directories(temp / "src/refs");
  writeText(temp / "src/SKILL.md", "# skill\n", 0644);
  writeText(temp / "src/refs/run.sh", "#!/bin/sh\n", 0755);
  std::filesystem::create_symlink("SKILL.md", temp / "src/link");

  for (const Durability durability : {Durability::immediate, Durability::deferred}) {
    const Path root = temp / (durability == Durability::immediate ? "immediate" : "deferred");
    // A new counter for each pass, so both durabilities are measured from zero and must reach the
    // same totals.
    const auto faults = FaultInjector::counting();
    const FileManager fs(faults);
    // Creates the root, "a" and "b" in one call, and still counts as a single operation.
    fs.createDirectories(root / "a/b", 0750, durability);
    fs.writeNewFile(root / "a/b/new", "bytes", 0600, durability);
    fs.copyItem(temp / "src", root / "copy", durability);
    fs.createSymlink("copy", root / "link", durability);
    fs.createDirectory(root / "moved-from", 0700, durability);
    fs.moveNoReplace(root / "moved-from", root / "moved-to", durability);
    // Six calls so far and six operations, although the copy alone creates several entries.
    EXPECT_EQ(faults->operationCount(), 6u);
    EXPECT_FALSE(fs.exists(root / "moved-from"));
    EXPECT_EQ(modeOf(root / "moved-to"), 0700u);
    EXPECT_EQ(errnoThrownBy([&] { fs.moveNoReplace(root / "copy", root / "moved-to", durability); }), EEXIST);

    EXPECT_EQ(modeOf(root / "a/b"), 0750u);
    EXPECT_EQ(fs.readFile(root / "a/b/new"), "bytes");
    EXPECT_EQ(modeOf(root / "a/b/new"), 0600u);
    EXPECT_EQ(sortedNames(fs, root / "copy"), sortedNames(fs, temp / "src"));
    EXPECT_EQ(fs.readFile(root / "copy/refs/run.sh"), "#!/bin/sh\n");
    EXPECT_EQ(modeOf(root / "copy/refs/run.sh"), 0755u);
    EXPECT_EQ(fs.readLink(root / "copy/link"), "SKILL.md");
    EXPECT_EQ(fs.readLink(root / "link"), "copy");
    EXPECT_EQ(errnoThrownBy([&] { fs.writeNewFile(root / "a/b/new", "again", 0644, durability); }), EEXIST);
    EXPECT_EQ(fs.readFile(root / "a/b/new"), "bytes");

    fs.syncFileSystem(root);
    // Six successful calls, the refused move, the refused write and the sync make nine. The reads
    // and listings in between add nothing.
    EXPECT_EQ(faults->operationCount(), 9u);  // the refused write and move counted too
  }

  // A deferred copy that fails half-way leaves nothing behind, as an immediate one does.
  ASSERT_EQ(::mkfifo((temp / "src/refs/pipe").c_str(), 0600), 0);
  const FileManager plain;
  // The pipe stops the copy with EINVAL, the same error as for an immediate copy.
  EXPECT_EQ(errnoThrownBy([&] { plain.copyItem(temp / "src", temp / "partial", Durability::deferred); }), EINVAL);
  EXPECT_FALSE(plain.exists(temp / "partial"));

  // The sync goes through the fault seam and reports a missing path.
  const FileManager failing(FaultInjector::failingAt(1));
  EXPECT_EQ(errnoThrownBy([&] { failing.syncFileSystem(temp.path()); }), EIO);
  // The injector spent its failure on the first operation. This is the second, so it reaches the
  // real file system and reports the missing path.
  EXPECT_EQ(errnoThrownBy([&] { failing.syncFileSystem(temp / "absent"); }), ENOENT);
  const FileManager crashing(FaultInjector::crashingAt(1));
  // A simulated crash arrives as its own exception type, distinct from an ordinary error that
  // carries an errno.
  EXPECT_THROW(crashing.syncFileSystem(temp.path()), SimulatedCrash);
}

// ---- directories and removal ----

TEST(FileManagerDirectories, CreateAndRemoveTrees) {
  TemporaryDirectory temp;
  const FileManager fs;
  // With this mask, 0750 would shrink to 0700 at creation. The result must be 0750 all the same.
  const mode_t oldMask = ::umask(077);
  fs.createDirectories(temp / "a/b/c", 0750);
  ::umask(oldMask);
  EXPECT_EQ(modeOf(temp / "a/b/c"), 0750u);
  fs.createDirectories(temp / "a/b/c");  // present: no error
  // createDirectory makes a new entry or fails, whereas createDirectories accepts a folder that is
  // already there.
  EXPECT_EQ(errnoThrownBy([&] { fs.createDirectory(temp / "a"); }), EEXIST);
  writeText(temp / "a/file", "x");
  // "a/file" is a regular file, so no folder can be made below it, and it is not replaced to make
  // room.
  EXPECT_EQ(errnoThrownBy([&] { fs.createDirectories(temp / "a/file/d"); }), ENOTDIR);

  // A read-only folder inside the tree does not stop a deliberate removal; a link's target survives.
  writeText(temp / "outside", "keep");
  std::filesystem::create_symlink(temp / "outside", temp / "a/b/link");
  // Must be written before the folder becomes read-only. With bits 0500 an ordinary user cannot
  // unlink this file, so removeItem has to get past the folder's bits.
  writeText(temp / "a/b/c/f", "x");
  ::chmod((temp / "a/b/c").c_str(), 0500);
  fs.removeItem(temp / "a");
  EXPECT_FALSE(fs.exists(temp / "a"));
  // The link inside the tree pointed at this file. Its contents show that the removal took the
  // link and did not follow it.
  EXPECT_EQ(fs.readFile(temp / "outside"), "keep");

  EXPECT_EQ(errnoThrownBy([&] { fs.removeItem(temp / "a"); }), ENOENT);
  EXPECT_EQ(errnoThrownBy([&] { fs.removeFile(temp / "a"); }), ENOENT);
  // Absence is not an error here, in contrast to the two calls above, and the next line shows that
  // a missing parent is accepted as well.
  fs.removeIfPresent(temp / "a");
  fs.removeIfPresent(temp / "no/such/parent");

  std::filesystem::create_symlink(temp / "outside", temp / "link");
  // Removes the link and not the file it names, just as the tree removal did.
  fs.removeFile(temp / "link");
  EXPECT_TRUE(fs.exists(temp / "outside"));
  fs.setPermissions(temp / "outside", 0604);
  EXPECT_EQ(modeOf(temp / "outside"), 0604u);
}

TEST(PlatformError, MessageNamesOperationPathAndReason) {
  const FileManager fs;
  try {
    fs.readFile("/nonexistent-lumarc/file");
    // Reached only if the read throws nothing; without it a call that wrongly succeeded would pass
    // the test.
    FAIL() << "expected a PlatformError";
  } catch (const PlatformError& error) {
    EXPECT_EQ(error.errorNumber(), ENOENT);
    EXPECT_EQ(error.path(), Path("/nonexistent-lumarc/file"));
    // The message is searched for the path and the system's text for ENOENT, not compared whole,
    // so its wording can change around them.
    EXPECT_NE(std::string(error.what()).find("/nonexistent-lumarc/file"), std::string::npos);
    EXPECT_NE(std::string(error.what()).find("No such file"), std::string::npos);
  }
}

}  // namespace
}  // namespace lumarc
