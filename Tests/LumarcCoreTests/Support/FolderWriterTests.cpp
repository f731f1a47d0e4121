/*
 * Drives a FolderWriter rooted in a temporary directory and inspects the resulting entries from
 * outside, through lstat or a separate FileManager. Names given to the writer are relative to that
 * root. The FileManager handed to the writer decides how its operations run, so a FaultInjector
 * placed inside it can count them, act at one of them or make one fail. Refusals are checked as
 * errno values, followed by a look at what is left on disk.
 */
#include "LumarcCore/Support/FolderWriter.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCoreTests/TestSupport/ScopedUmask.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc {
namespace {

using testing::errnoThrownBy;
using testing::TemporaryDirectory;

// Uses lstat, so a link would report its own bits and not those of its target. The mask 07777
// keeps the permission, setuid, setgid and sticky bits and drops the file type. If lstat fails,
// the expectation is recorded and 0 comes back, because the struct starts zeroed.
mode_t modeOf(const Path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

using testing::ScopedUmask;

// The producer captures a view, not a copy, so the bytes must outlive it. The string literals
// passed here do.
ByteProducer piecesOf(std::string_view bytes) {
  return [bytes](const ByteSink& sink) { sink(bytes); };
}

// Whether the bits are skipped on creation or set afterwards, they come out exact under any umask.
TEST(FolderWriter, BitsAreExactWhateverTheUmask) {
  // Sixteen combinations. With umask 077 and bits 0644, plain creation would leave 0600, so the
  // expected 0644 needs more than the mode passed at creation.
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{027}, mode_t{077}}) {
    for (const mode_t bits : {mode_t{0644}, mode_t{0755}, mode_t{0600}, mode_t{0777}}) {
      SCOPED_TRACE(::testing::Message() << std::oct << "umask " << mask << " bits " << bits);
      TemporaryDirectory directory;
      // Declared after the directory, so the directory is made before the mask changes and the
      // mask object is destroyed first.
      const ScopedUmask umask(mask);
      const FolderWriter writer(FileManager(), directory.path());
      // The owner bits are added so that the next call can create a file inside: 0644 alone has no
      // search bit, while 0644 | 0700 gives 0744.
      writer.createDirectory("sub", bits | 0700, Durability::deferred);
      writer.writeNewFile("sub/file", "text", bits, Durability::immediate);
      writer.writeNewFileHashingBack("stored", piecesOf("text"), bits, Durability::deferred);
      EXPECT_EQ(modeOf(directory / "sub"), bits | 0700);
      EXPECT_EQ(modeOf(directory / "sub" / "file"), bits);
      EXPECT_EQ(modeOf(directory / "stored"), bits);
    }
  }
}

// The digest is of what the file holds, read back to its end, whatever the pieces it was written in.
TEST(FolderWriter, HashesBackWhatTheFileHolds) {
  TemporaryDirectory directory;
  const FolderWriter writer(FileManager(), directory.path());
  // 3,145,745 bytes, which the producer below hands over as 31 pieces of 100,000 and a last one of
  // 45,745.
  const std::string large(3 * (1 << 20) + 17, 'x');
  for (const std::string& bytes : {std::string(), std::string("one line\n"), large}) {
    const std::string name = "file-" + std::to_string(bytes.size());
    const ByteProducer inPieces = [&](const ByteSink& sink) {
      // For the empty string the sink is not called at all, yet the file must still exist and the
      // digest must be that of no bytes.
      for (std::size_t at = 0; at < bytes.size(); at += 100'000) sink(std::string_view(bytes).substr(at, 100'000));
    };
    EXPECT_EQ(writer.writeNewFileHashingBack(name, inPieces, 0644, Durability::deferred), Sha256::hex(bytes));
    EXPECT_EQ(FileManager().readFile(directory / name), bytes);
  }
  // A producer that fails leaves no file behind, and its error passes on.
  EXPECT_THROW(writer.writeNewFileFrom("failed",
                                       [](const ByteSink& sink) {
                                         sink("part");
                                         // Thrown after a piece has reached the sink, so the
                                         // cleanup has to cover a file that was already begun.
                                         throw std::runtime_error("source gone");
                                       },
                                       0644, Durability::deferred),
               std::runtime_error);
  EXPECT_FALSE(FileManager().exists(directory / "failed"));
}

// New names only: an existing entry is neither overwritten nor removed, and a missing folder on the way is
// an error rather than made silently.
TEST(FolderWriter, NeverReplacesAnEntry) {
  TemporaryDirectory directory;
  const FileManager fileManager;
  fileManager.writeNewFile(directory / "kept", "old");
  fileManager.writeNewFile(directory / "other", "other");
  const FolderWriter writer(fileManager, directory.path());

  EXPECT_EQ(errnoThrownBy([&] { writer.writeNewFile("kept", "new", 0644, Durability::deferred); }), EEXIST);
  EXPECT_EQ(errnoThrownBy([&] { writer.writeNewFileHashingBack("kept", piecesOf("new"), 0644, Durability::deferred); }),
            EEXIST);
  EXPECT_EQ(errnoThrownBy([&] { writer.createDirectory("kept", 0755, Durability::deferred); }), EEXIST);
  // The refused move must leave its source in place too, which is why "other" is read again below
  // and then moved for real.
  EXPECT_EQ(errnoThrownBy([&] { writer.moveNoReplace("other", "kept", Durability::immediate); }), EEXIST);
  EXPECT_EQ(errnoThrownBy([&] { writer.writeNewFile("missing/file", "new", 0644, Durability::deferred); }), ENOENT);
  EXPECT_EQ(fileManager.readFile(directory / "kept"), "old");
  EXPECT_EQ(fileManager.readFile(directory / "other"), "other");

  writer.createDirectory("a", 0755, Durability::immediate);
  writer.moveNoReplace("other", "a/moved", Durability::immediate);
  EXPECT_EQ(fileManager.readFile(directory / "a" / "moved"), "other");
  EXPECT_FALSE(fileManager.exists(directory / "other"));
}

// Each call is one counted mutation under its full path, and a failed one leaves nothing behind.
TEST(FolderWriter, EachCallIsOneCountedMutation) {
  TemporaryDirectory directory;
  std::vector<std::string> seen;
  // The action runs at the fourth operation. It sees the move only if the three calls before it
  // count as one operation each.
  const auto recording = FaultInjector::actingAt(4, [&](std::string_view operation, const Path& path) {
    seen.push_back(std::string(operation) + " " + path.string());
  });
  const FolderWriter writer(FileManager(recording), directory.path());
  writer.createDirectory("a", 0755, Durability::deferred);
  writer.writeNewFile("a/one", "1", 0644, Durability::deferred);
  writer.writeNewFileHashingBack("a/two", piecesOf("2"), 0644, Durability::deferred);
  writer.moveNoReplace("a/two", "a/three", Durability::deferred);
  EXPECT_EQ(recording->operationCount(), 4u);
  // The move is reported once, under the full path of its source and not of its destination.
  EXPECT_EQ(seen, std::vector<std::string>{"moveNoReplace " + (directory / "a" / "two").string()});

  // Failing at 1 leaves the root empty, at 2 leaves an empty "a", and at 3 leaves "a" holding just
  // "one".
  for (std::uint64_t failing = 1; failing <= 3; ++failing) {
    TemporaryDirectory target;
    const FolderWriter faulty(FileManager(FaultInjector::failingAt(failing)), target.path());
    // The first throw ends the lambda, so the calls after the failing one do not run and cannot
    // add entries.
    EXPECT_EQ(errnoThrownBy([&] {
                faulty.createDirectory("a", 0755, Durability::deferred);
                faulty.writeNewFile("a/one", "1", 0644, Durability::deferred);
                faulty.writeNewFileHashingBack("a/two", piecesOf("2"), 0644, Durability::deferred);
              }),
              EIO);
    const std::vector<std::string> names = FileManager().listNames(target.path());
    EXPECT_EQ(names.empty(), failing == 1) << failing;
    if (failing > 1) {
      std::vector<std::string> inside = FileManager().listNames(target / "a");
      std::sort(inside.begin(), inside.end());
      EXPECT_EQ(inside, failing == 2 ? std::vector<std::string>{} : std::vector<std::string>{"one"}) << failing;
    }
  }
}

}  // namespace
}  // namespace lumarc
