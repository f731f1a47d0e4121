/*
 * Checks how an ownership receipt is recovered from the transaction journals on disk and the
 * current bytes of the project's lock file. The fixture writes journals straight into a temporary
 * operations folder, so a case can vary state, receipt and project path one at a time, and read()
 * then runs the reader over that same folder. A journal counts as proof here when it is applied,
 * belongs to the project and carries the SHA-256 of the lock as it stands now. The end-to-end case
 * lets a real transaction write the journal instead.
 */
#include "LumarcCore/Projects/ProjectOwnershipReader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "LumarcCoreTests/Transactions/FileTransactionTestSupport.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;
using Map = std::map<std::string, std::string>;

class ProjectOwnershipReaderTest : public ::testing::Test {
 protected:
  // Makes only the project folder. The operations folder stays absent until a journal is written,
  // which the first case depends on.
  void SetUp() override { fs::create_directories(project()); }

  fs::path project() const { return temporary_ / "project"; }
  fs::path operations() const { return temporary_ / "data/operations"; }
  // Asks ProjectLockStore for the path, so the tests do not repeat where the lock lives under the
  // data root.
  fs::path lockFile() const { return ProjectLockStore(project(), temporary_ / "data").lockURL(); }

  void writeLock(const std::string& bytes) { writeFile(lockFile(), bytes); }

  // Each call uses a fresh operation ID, so journals pile up side by side and a later one never
  // replaces an earlier one. An empty projectPath stands for the fixture's own project. The
  // returned ID lets a case find or delete that journal's folder.
  Uuid writeJournal(std::string_view state, std::optional<ProjectOwnershipReceipt> receipt,
                    std::string projectPath = "") {
    FileTransactionJournal journal;
    journal.operationID = Uuid::random();
    journal.projectPath = projectPath.empty() ? project().string() : projectPath;
    journal.planID = Uuid::random();
    journal.planDigest = std::string(64, 'd');
    journal.createdAt = *parseIsoDate("2026-01-01T00:00:00Z");
    journal.state = std::string(state);
    journal.ownershipReceipt = std::move(receipt);
    writeFile(operations() / journal.operationID.string() / "journal.json", encodeFileTransactionJournal(journal));
    return journal.operationID;
  }

  std::optional<ProjectOwnershipReceipt> read() const { return ProjectOwnershipReader::receipt(project(), operations()); }

  lumarc::testing::TemporaryDirectory temporary_;
};

TEST_F(ProjectOwnershipReaderTest, NothingIsProvenWithoutOperationsOrALock) {
  EXPECT_FALSE(ProjectOwnershipReader::receipt(project(), std::nullopt));
  EXPECT_FALSE(read()) << "no operations folder on disk";
  // The receipt holds the hash of "lock", but those bytes were never written to disk, so there is
  // nothing for it to match.
  writeJournal("applied", ProjectOwnershipReceipt{Sha256::hex("lock"), {{"a", "1"}}, std::nullopt});
  EXPECT_FALSE(read()) << "no lock file in force";
}

TEST_F(ProjectOwnershipReaderTest, OneProofGivesItsReceiptWithRuleHashesPresent) {
  writeLock("lock");
  const std::string lockHash = Sha256::hex("lock");
  writeJournal("applied", ProjectOwnershipReceipt{lockHash, {{".agents/skills/a", "h1"}}, std::nullopt});
  // The rule hashes went in as nullopt and come back as an empty map, so a caller of the reader
  // sees "none recorded" and "none owned" alike.
  EXPECT_EQ(read(), (ProjectOwnershipReceipt{lockHash, {{".agents/skills/a", "h1"}}, Map{}}));
}

TEST_F(ProjectOwnershipReaderTest, ProofsAreMergedToWhatAllAgreeOn) {
  writeLock("lock");
  const std::string lockHash = Sha256::hex("lock");
  // Against the next journal, "same" is 1 in both and stays, "differs" is 2 against 9 and drops
  // out, and "only-first" has no partner and drops out too.
  writeJournal("applied", ProjectOwnershipReceipt{lockHash, {{"same", "1"}, {"differs", "2"}, {"only-first", "3"}},
                                                 Map{{"AGENTS.md#project-rules", "r"}}});
  writeJournal("applied", ProjectOwnershipReceipt{lockHash, {{"same", "1"}, {"differs", "9"}}, Map{}});
  // Journals that prove nothing: other lock, other state, other project, no receipt.
  writeJournal("applied", ProjectOwnershipReceipt{Sha256::hex("older lock"), {{"same", "0"}}, std::nullopt});
  // This journal and the next carry the right lock hash with an empty file map. Were either one
  // merged, "same" would vanish from the result.
  writeJournal("rolled-back", ProjectOwnershipReceipt{lockHash, {}, std::nullopt});
  writeJournal("applied", ProjectOwnershipReceipt{lockHash, {}, std::nullopt}, "/another/project");
  writeJournal("applied", std::nullopt);

  EXPECT_EQ(read(), (ProjectOwnershipReceipt{lockHash, {{"same", "1"}}, Map{}}))
      << "an empty rule map in one proof removes every rule entry";
}

TEST_F(ProjectOwnershipReaderTest, OnlyTheExactLockBytesCount) {
  writeLock("{\"a\": 1}\n");
  writeJournal("applied", ProjectOwnershipReceipt{Sha256::hex("{\"a\": 1}\n"), {{"s", "1"}}, std::nullopt});
  ASSERT_TRUE(read());
  // One more space leaves the JSON value equal but changes the digest, so the receipt stops
  // matching.
  writeLock("{\"a\":  1}\n");
  EXPECT_FALSE(read()) << "other spacing, other bytes";
}

TEST_F(ProjectOwnershipReaderTest, AnUnfinishedJournalOfTheProjectStopsTheReading) {
  writeLock("lock");
  const std::string lockHash = Sha256::hex("lock");
  writeJournal("applied", ProjectOwnershipReceipt{lockHash, {{"s", "1"}}, std::nullopt});
  const Uuid other = writeJournal("rolling-back", std::nullopt, "/another/project");
  ASSERT_TRUE(read()) << "another project's unfinished journal is not this project's business";
  fs::remove_all(operations() / other.string());

  const Uuid unfinished = writeJournal("rolling-back", std::nullopt);
  try {
    read();
    ADD_FAILURE() << "an unfinished journal was ignored";
  } catch (const FileTransactionError& error) {
    EXPECT_EQ(error.code(), "RECOVERY_REQUIRED");
    // The payload is the operation's folder, not the journal.json inside it.
    EXPECT_EQ(error.payload(), (operations() / unfinished.string()).string());
    // The journal reads fine: the sentence says the write waits for the user's choice, and where.
    EXPECT_EQ(std::string(error.what()), "中断的写入操作尚未结束，要先重试恢复或作出选择，操作记录在：" +
                                             (operations() / unfinished.string()).string());
  }

  // A project whose first apply was cut off has no lock yet, and is just as much in an undescribed state.
  fs::remove(lockFile());
  // Without a lock, applied journals alone give an empty result, as in the first case. The
  // unfinished one must still throw, so a missing lock may not end the reading early.
  try {
    read();
    ADD_FAILURE() << "an unfinished journal of a project without a lock was ignored";
  } catch (const FileTransactionError& error) {
    EXPECT_EQ(error.code(), "RECOVERY_REQUIRED");
  }
}

TEST_F(ProjectOwnershipReaderTest, StrayEntriesAreIgnored) {
  writeLock("lock");
  writeJournal("applied", ProjectOwnershipReceipt{Sha256::hex("lock"), {{"s", "1"}}, std::nullopt});
  // Four kinds of stray follow: broken JSON under a valid UUID, a UUID folder with no journal, a
  // folder whose name is no UUID, and a plain file. None may throw or take entries from the one
  // good proof.
  writeFile(operations() / Uuid::random().string() / "journal.json", "{ not json");
  fs::create_directories(operations() / Uuid::random().string());
  writeFile(operations() / "not-a-uuid/journal.json", "{}");
  writeFile(operations() / ".DS_Store", "");
  EXPECT_EQ(read(), (ProjectOwnershipReceipt{Sha256::hex("lock"), {{"s", "1"}}, Map{}}));
}

TEST(ProjectOwnershipReaderEndToEndTest, AnAppliedPlanProvesTheLockItStaged) {
  lumarc::testing::TransactionWorld world;
  lumarc::testing::writeFile(world.staging / "lumarc.lock.json", "{ \"lock\": 1 }\n");
  auto plan = world.plan({world.change("lumarc.lock.json", false, true)});
  // The receipt is hashed from the staged bytes before they reach the project. It becomes a proof
  // once apply has put exactly those bytes in place.
  plan.ownershipReceipt =
      ProjectOwnershipReceipt{Sha256::hex("{ \"lock\": 1 }\n"), {{".agents/skills/a", "h"}}, std::nullopt};
  const auto result = world.executor().apply(plan, world.staging);

  EXPECT_EQ(ProjectOwnershipReader::receipt(world.project, world.operations),
            (ProjectOwnershipReceipt{plan.ownershipReceipt->lockHash, {{".agents/skills/a", "h"}}, Map{}}));
  world.executor().rollback(result.operationID);
  EXPECT_FALSE(ProjectOwnershipReader::receipt(world.project, world.operations)) << "the lock is gone again";
}

}  // namespace
}  // namespace lumarc
