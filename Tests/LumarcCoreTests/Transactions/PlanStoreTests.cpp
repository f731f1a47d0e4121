/*
 * Follows a stored plan from pending through approved to applied, or to its discard, under a
 * ten-minute limit and a digest that must match. Records lie on disk in one folder per plan, and
 * the fixture builds a new store for most calls, so state passes through those files and a shared,
 * settable clock rather than through a store object. Injected write failures, a held data root
 * lock and damaged or foreign entries in the plans folder show what a refused or interrupted step
 * leaves behind. Whether a call wrote the record is judged from its bytes and its inode.
 */
#include "LumarcCore/Transactions/PlanStore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>

#include "LumarcCore/Support/DataRootLock.hpp"

#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using testing::ScopedEnvironment;
using testing::TemporaryDirectory;
using namespace std::chrono_literals;

const Date kStart = *parseIsoDate("2026-03-01T10:00:00Z");
const std::string kDigest(64, 'a');
const Uuid kOperation = *Uuid::parse("11111111-2222-4333-8444-555555555555");
const Uuid kOtherOperation = *Uuid::parse("66666666-7777-4888-9999-AAAAAAAAAAAA");

// The random identifier lets one store hold several plans. The digest is a fixed text, not
// computed from the plan, so a test can submit the right or a wrong one without hashing anything.
DeploymentPlan makePlan(Date createdAt = kStart) {
  DeploymentPlan plan;
  plan.id = Uuid::random();
  plan.projectPath = "/work/demo";
  plan.createdAt = createdAt;
  plan.digest = kDigest;
  plan.changes = {PlannedChange("add", "AGENTS.md", std::nullopt, "h", "新增 AGENTS.md")};
  plan.metadata = std::map<std::string, std::string>{{"planType", "skill-deployment"}};
  return plan;
}

// Catches the store's own errors and nothing else; a PlatformError from an injected failure goes
// on to the caller, which is why those tests use EXPECT_THROW.
std::string codeOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const DeploymentPlanStoreError& error) {
    return error.code();
  }
  return "";
}

class PlanStoreTest : public ::testing::Test {
 protected:
  // The clock function holds its own copy of the shared pointer, so setNow also reaches stores
  // made before it was called. The file manager can be replaced to count operations or make them
  // fail.
  DeploymentPlanStore store(FileManager fileManager = FileManager()) const {
    return DeploymentPlanStore(root_, std::move(fileManager), [now = now_] { return *now; });
  }
  void setNow(Date date) { *now_ = date; }
  // Reads with a plain FileManager, so the bytes are seen as they are on disk, whatever file
  // manager the store under test uses.
  std::string fileBytes(const Uuid& id) const { return FileManager().readFile(store().recordPath(id)); }
  // A record replaced by an atomic write gets a new inode, so comparing inodes reveals a rewrite
  // even when the bytes are equal.
  ino_t fileInode(const Uuid& id) const { return FileManager().lstatInfo(store().recordPath(id)).inode; }

  TemporaryDirectory temporary_;
  // Lies directly under the temporary directory, which is the data root the lock tests pass to
  // DataRootLock. The folder is not created here.
  Path root_ = temporary_ / "plans";
  // Shared rather than a plain value, because store() is const and its clock must see later
  // changes.
  std::shared_ptr<Date> now_ = std::make_shared<Date>(kStart);
};

TEST_F(PlanStoreTest, SaveStoresAPendingRecordThatExpiresAfterSixHundredSeconds) {
  const DeploymentPlan plan = makePlan();
  const StoredDeploymentPlan saved = store().save(plan, "/data/staging/x");
  EXPECT_EQ(saved.schemaVersion, 1);
  // The limit of 600 seconds turns a creation time of 10:00:00 into an expiry of 10:10:00, the
  // text looked for below.
  EXPECT_EQ(saved.expiresAt, kStart + 600s);
  EXPECT_EQ(saved.approvalState, DeploymentApprovalState::pending);
  EXPECT_EQ(saved.plan, plan);

  const std::string bytes = fileBytes(plan.id);
  // The record ends with its last JSON character, without a line break.
  EXPECT_NE(bytes.back(), '\n');
  EXPECT_NE(bytes.find("\"approvalState\" : \"pending\""), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\"expiresAt\" : \"2026-03-01T10:10:00Z\""), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\"stagingPath\" : \"/data/staging/x\""), std::string::npos) << bytes;
  // Fields that have no value yet are left out of the record instead of being written as null.
  EXPECT_EQ(bytes.find("approvedAt"), std::string::npos);
  EXPECT_EQ(bytes.find("operationID"), std::string::npos);
  // A separate store reads the record back, so equality covers the whole trip through the file.
  EXPECT_EQ(store().load(plan.id), saved);

  // An expiry passed by the caller replaces the default; this one is shorter than 600 seconds.
  const Date explicitExpiry = kStart + 5s;
  EXPECT_EQ(store().save(makePlan(), "/s", explicitExpiry).expiresAt, explicitExpiry);
}

TEST_F(PlanStoreTest, ExpiryIsStrictlyAfterTheExpiryInstant) {
  StoredDeploymentPlan stored;
  stored.plan.createdAt = kStart;
  stored.expiresAt = kStart;
  EXPECT_FALSE(stored.isExpired(kStart - 1s));
  // The expiry instant itself still counts as valid; the first whole second after it does not.
  EXPECT_FALSE(stored.isExpired(kStart));
  EXPECT_TRUE(stored.isExpired(kStart + 1s));
  // An expiresAt moved on does not outlive the plan's 600 s.
  stored.expiresAt = kStart + 3600s;
  // The earlier of the two limits decides: expiresAt says 3600 seconds, but createdAt plus 600 is
  // reached first, so 600 is still valid and 601 is not.
  EXPECT_FALSE(stored.isExpired(kStart + 600s));
  EXPECT_TRUE(stored.isExpired(kStart + 601s));

  const DeploymentPlan plan = makePlan();
  store().save(plan, "/s");
  // The same boundary seen through the store: at exactly 600 seconds a plan can still be approved
  // and pass the gate.
  setNow(kStart + 600s);
  EXPECT_EQ(store().approve(plan.id, kDigest).approvalState, DeploymentApprovalState::approved);
  EXPECT_EQ(store().requireApprovedForApply(plan.id, kDigest).id(), plan.id);
  setNow(kStart + 601s);
  EXPECT_EQ(codeOf([&] { store().requireApprovedForApply(plan.id, kDigest); }), "PLAN_EXPIRED");
}

// Names the store call a row of the table below makes; requireApproved is the gate that checks
// without writing.
enum class Op { approve, markApplied, requireApproved };

TEST_F(PlanStoreTest, TransitionTable) {
  // `expect` is the state after the call, or the code it fails with. Digest, then expiry, then state.
  const struct {
    const char* name;
    DeploymentApprovalState from;
    Op op;
    bool expired;
    bool wrongDigest;
    // False submits kOtherOperation, which matters for a plan already applied: the same identifier
    // is accepted as a repeat, another one is refused.
    bool sameOperation;
    std::string expect;
    // Whether the record file is replaced. A call can succeed without writing, as a second
    // approval does.
    bool written;
  } rows[] = {
      {"approve pending", DeploymentApprovalState::pending, Op::approve, false, false, true, "approved", true},
      {"approve approved", DeploymentApprovalState::approved, Op::approve, false, false, true, "approved", false},
      {"approve applied", DeploymentApprovalState::applied, Op::approve, false, false, true, "PLAN_ALREADY_APPLIED", false},
      {"approve expired pending", DeploymentApprovalState::pending, Op::approve, true, false, true, "PLAN_EXPIRED", false},
      {"approve expired approved", DeploymentApprovalState::approved, Op::approve, true, false, true, "PLAN_EXPIRED", false},
      {"approve expired applied", DeploymentApprovalState::applied, Op::approve, true, false, true, "PLAN_EXPIRED", false},
      {"mark approved", DeploymentApprovalState::approved, Op::markApplied, false, false, true, "applied", true},
      // Expired while its transaction ran: the change is on disk, so it is recorded.
      {"mark expired approved", DeploymentApprovalState::approved, Op::markApplied, true, false, true, "applied", true},
      {"mark pending", DeploymentApprovalState::pending, Op::markApplied, false, false, true, "APPROVAL_REQUIRED", false},
      {"mark expired pending", DeploymentApprovalState::pending, Op::markApplied, true, false, true, "APPROVAL_REQUIRED", false},
      {"mark applied same id", DeploymentApprovalState::applied, Op::markApplied, false, false, true, "applied", false},
      {"mark expired applied same id", DeploymentApprovalState::applied, Op::markApplied, true, false, true, "applied", false},
      {"mark applied other id", DeploymentApprovalState::applied, Op::markApplied, false, false, false, "PLAN_ALREADY_APPLIED", false},
      {"gate approved", DeploymentApprovalState::approved, Op::requireApproved, false, false, true, "approved", false},
      {"gate expired approved", DeploymentApprovalState::approved, Op::requireApproved, true, false, true, "PLAN_EXPIRED", false},
      {"gate pending", DeploymentApprovalState::pending, Op::requireApproved, false, false, true, "APPROVAL_REQUIRED", false},
      {"gate expired pending", DeploymentApprovalState::pending, Op::requireApproved, true, false, true, "APPROVAL_REQUIRED", false},
      {"gate applied", DeploymentApprovalState::applied, Op::requireApproved, false, false, true, "PLAN_ALREADY_APPLIED", false},
      {"approve wrong digest on expired applied", DeploymentApprovalState::applied, Op::approve, true, true, true, "PLAN_DIGEST_MISMATCH", false},
      {"mark wrong digest on pending", DeploymentApprovalState::pending, Op::markApplied, false, true, true, "PLAN_DIGEST_MISMATCH", false},
      {"mark wrong digest on applied", DeploymentApprovalState::applied, Op::markApplied, true, true, true, "PLAN_DIGEST_MISMATCH", false},
      {"gate wrong digest on expired pending", DeploymentApprovalState::pending, Op::requireApproved, true, true, true, "PLAN_DIGEST_MISMATCH", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The clock goes back to the start first, since the previous row may have left it past the
    // limit and the set-up calls below must not meet an expired plan.
    setNow(kStart);
    const DeploymentPlan plan = makePlan();
    store().save(plan, "/s");
    // The starting state is reached through the store's own calls. An applied plan has to be
    // approved first, so both lines run for it.
    if (row.from != DeploymentApprovalState::pending) store().approve(plan.id, kDigest);
    if (row.from == DeploymentApprovalState::applied) store().markApplied(plan.id, kDigest, kOperation);
    // 601 seconds is the first whole second past the limit; 30 seconds is well inside it.
    setNow(row.expired ? kStart + 601s : kStart + 30s);

    // Taken after the set-up, so only the call under test can account for a difference.
    const std::string before = fileBytes(plan.id);
    const ino_t inodeBefore = fileInode(plan.id);
    // Dropping one character leaves 63 times a, which is a prefix of the right digest; a
    // comparison that stopped at the shorter text would accept it.
    const std::string digest = row.wrongDigest ? kDigest.substr(1) : kDigest;
    const Uuid operation = row.sameOperation ? kOperation : kOtherOperation;
    std::optional<StoredDeploymentPlan> result;
    const std::string code = codeOf([&] {
      switch (row.op) {
        case Op::approve: result = store().approve(plan.id, digest); break;
        case Op::markApplied: result = store().markApplied(plan.id, digest, operation); break;
        case Op::requireApproved: result = store().requireApprovedForApply(plan.id, digest); break;
      }
    });
    // The result is set only when the call returned. Otherwise the caught code is compared, and an
    // empty code would not match any row.
    if (result) {
      EXPECT_EQ(toString(result->approvalState), row.expect);
      EXPECT_EQ(store().load(plan.id), *result) << "the returned record is the stored one";
    } else {
      EXPECT_EQ(code, row.expect);
    }
    // Written rows must have a new inode and the others the old one, so a needless rewrite fails
    // as surely as a missing write.
    EXPECT_EQ(fileInode(plan.id) != inodeBefore, row.written);
    if (!row.written) {
      EXPECT_EQ(fileBytes(plan.id), before);
    }
  }
}

TEST_F(PlanStoreTest, ApprovalAndApplyRecordTimeAndOperation) {
  const DeploymentPlan plan = makePlan();
  store().save(plan, "/s");
  setNow(kStart + 10s);
  const auto approved = store().approve(plan.id, kDigest);
  EXPECT_EQ(approved.approvedAt, kStart + 10s);
  setNow(kStart + 20s);
  // The clock is now at 20 seconds, yet the record keeps the approval time of 10 seconds.
  EXPECT_EQ(store().approve(plan.id, kDigest), approved) << "a second approval keeps the first time";

  const auto applied = store().markApplied(plan.id, kDigest, kOperation);
  EXPECT_EQ(applied.approvalState, DeploymentApprovalState::applied);
  EXPECT_EQ(applied.operationID, kOperation);
  EXPECT_EQ(applied.approvedAt, kStart + 10s);
  EXPECT_FALSE(applied.plan.isApplied) << "only the approval state records the apply";
  EXPECT_NE(fileBytes(plan.id).find("\"operationID\" : \"11111111-2222-4333-8444-555555555555\""),
            std::string::npos);
  // Reporting the same operation again returns the stored record, so a caller can safely repeat
  // the call after losing the answer.
  EXPECT_EQ(store().markApplied(plan.id, kDigest, kOperation), applied);
}

TEST_F(PlanStoreTest, AFailedWriteLeavesTheRecordAsItWas) {
  const DeploymentPlan plan = makePlan();
  store().save(plan, "/s");
  const std::string before = fileBytes(plan.id);

  auto counter = FaultInjector::counting();
  // This run succeeds and gives the number of file operations one approval needs.
  store(FileManager(counter)).approve(plan.id, kDigest);
  const auto mutations = counter->operationCount();
  ASSERT_GT(mutations, 0u);
  // The counting run approved the plan. An approved plan returns without a write, so without this
  // reset the failing runs would never reach their failure.
  FileManager().writeAtomically(store().recordPath(plan.id), before);  // back to pending

  // No reset is needed between rounds: each failed approval must leave the pending bytes, which
  // the next round starts from.
  for (std::uint64_t failing = 1; failing <= mutations; ++failing) {
    SCOPED_TRACE(failing);
    EXPECT_THROW(store(FileManager(FaultInjector::failingAt(failing))).approve(plan.id, kDigest), PlatformError);
    EXPECT_EQ(fileBytes(plan.id), before);
    // The plan folder holds the record alone, so no temporary file stayed behind after the
    // failure.
    EXPECT_EQ(FileManager().listNames(root_ / plan.id.string()), std::vector<std::string>{"plan.json"});
  }
}

TEST_F(PlanStoreTest, ApprovalWaitsForTheDataRootLock) {
  const DeploymentPlan plan = makePlan();
  store().save(plan, "/s");
  // An optional lets the test release the lock midway. It is built in place for the data root, the
  // parent of the plans folder.
  std::optional<DataRootLock> held(std::in_place, temporary_.path());
  // The async policy forces a second thread; a deferred call would not start until get, and the
  // wait below would prove nothing.
  auto approval = std::async(std::launch::async, [&] { return store().approve(plan.id, kDigest); });
  // A timeout means the approval is still waiting. A slow machine can only make this pass too
  // easily, not fail.
  EXPECT_EQ(approval.wait_for(300ms), std::future_status::timeout) << "approved while an apply held the lock";
  // Reading does not wait for the lock, so load returns while it is held and still shows the
  // pending state.
  EXPECT_EQ(store().load(plan.id).approvalState, DeploymentApprovalState::pending);
  // Must come before get, which would otherwise wait for a thread that waits for this lock.
  // Leaving the test before this line would hang as well: the future is destroyed first, and its
  // destructor waits for the thread.
  held.reset();
  EXPECT_EQ(approval.get().approvalState, DeploymentApprovalState::approved);
}

TEST_F(PlanStoreTest, LoadReportsMissingAndCorruptRecords) {
  // Parsed from lower-case text, while the message below shows it in upper case: errors use the
  // canonical form.
  const Uuid missing = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  try {
    store().load(missing);
    FAIL() << "loaded a missing plan";
  } catch (const DeploymentPlanStoreError& error) {
    EXPECT_EQ(error.code(), "PLAN_NOT_FOUND");
    EXPECT_STREQ(error.what(), "找不到变更计划：E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  }

  const DeploymentPlan plan = makePlan();
  const auto saved = store().save(plan, "/s");
  const Path path = store().recordPath(plan.id);
  // The starting point for the damaged variants, each of which differs from a good record in one
  // respect.
  Json good = json::parse(fileBytes(plan.id));

  std::vector<std::pair<const char*, std::string>> corrupt = {{"not json", "{"}, {"empty", ""}};
  // These are the fields a record cannot do without. The optional approvedAt and operationID are
  // covered at the end of the test.
  for (const char* key : {"schemaVersion", "plan", "expiresAt", "stagingPath", "approvalState"}) {
    Json without = good;
    without.erase(key);
    corrupt.emplace_back(key, without.dump());
  }
  Json badState = good;
  badState["approvalState"] = "rejected";
  corrupt.emplace_back("unknown state", badState.dump());
  Json badPlan = good;
  // The damage lies inside the nested plan, and it is still reported as a corrupt record with the
  // record's own path.
  badPlan["plan"].erase("warnings");
  corrupt.emplace_back("plan without warnings", badPlan.dump());

  for (const auto& [name, bytes] : corrupt) {
    FileManager().writeAtomically(path, bytes);
    try {
      store().load(plan.id);
      ADD_FAILURE() << name << " loaded";
    } catch (const DeploymentPlanStoreError& error) {
      EXPECT_EQ(error, DeploymentPlanStoreError::corruptRecord(path.string())) << name;
      EXPECT_EQ(std::string(error.what()), "计划记录无法读取：" + path.string());
    }
  }

  // An explicit null reads the same as a missing field, so the loaded record equals the one first
  // saved.
  Json nulls = good;
  nulls["approvedAt"] = nullptr;
  nulls["operationID"] = nullptr;
  FileManager().writeAtomically(path, nulls.dump());
  EXPECT_EQ(store().load(plan.id), saved);
}

TEST_F(PlanStoreTest, ListSkipsForeignEntriesSortsNewestFirstAndNamesRecordsItCannotRead) {
  EXPECT_TRUE(store().list().empty()) << "missing plans folder";

  const DeploymentPlan older = makePlan(kStart);
  const DeploymentPlan newer = makePlan(kStart + 1s);
  // The older plan is saved first, so a listing in order of saving would fail the check for newest
  // first.
  store().save(older, "/s");
  store().save(newer, "/s");
  FileManager files;
  files.writeNewFile(root_ / ".DS_Store", "x");
  files.createDirectory(root_ / "not-a-plan");
  // An identifier with a dot before it is not a plan's folder name, so this entry is skipped
  // without being reported as unreadable.
  files.createDirectory(root_ / ("." + Uuid::random().string()));

  const auto listed = store().list();
  // Fatal, because the next lines index into the list.
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id(), newer.id);
  EXPECT_EQ(listed[1].id(), older.id);
  EXPECT_TRUE(store().listing().unreadable.empty());

  // A bad record is named and passed over; the good ones are still listed.
  const struct {
    const char* what;
    std::function<void(const Path& folder)> damage;
  } rows[] = {
      {"a folder without plan.json", [](const Path&) {}},
      {"a plan.json that is not JSON",
       [&](const Path& folder) { files.writeNewFile(folder / "plan.json", "not json"); }},
      {"a plan.json that is a folder",
       [&](const Path& folder) { files.createDirectory(folder / "plan.json"); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The name is a proper identifier, so the folder passes for a plan's and its bad record has to
    // be reported rather than skipped.
    const Path folder = root_ / Uuid::random().string();
    files.createDirectory(folder);
    row.damage(folder);
    const DeploymentPlanStore::Listing listing = store().listing();
    EXPECT_EQ(listing.unreadable, std::vector<Path>{folder});
    ASSERT_EQ(listing.plans.size(), 2u);
    EXPECT_EQ(listing.plans[0].id(), newer.id);
    // The shorter call gives the good plans and says nothing of the bad one; only listing names
    // it.
    EXPECT_EQ(store().list().size(), 2u);
    // Removed so that the next row again finds exactly one unreadable folder.
    files.removeItem(folder);
  }
}

// What lies in the plans folder beside two good plans. A plan is listed once, under its identifier's canonical
// text; a record is read only as a regular file of bounded size, so a listing never waits on it.
TEST_F(PlanStoreTest, AListingHoldsEachPlanOnceAndNeverWaitsOnARecord) {
  const DeploymentPlan older = makePlan(kStart);
  const DeploymentPlan newer = makePlan(kStart + 1s);
  store().save(older, "/s");
  store().save(newer, "/s");
  const FileManager files;
  const Path olderFolder = root_ / older.id.string();
  const Uuid other = Uuid::random();
  const Path otherFolder = root_ / other.string();
  // The placed entries fall into two groups. A folder not named by canonical text, or one that is
  // itself a link, is passed over silently; a real folder with a proper name and an unusable
  // record is reported.
  const struct {
    const char* what;
    std::function<Path()> place;  // returns the entry it made
    bool named;                   // as a record that cannot be read (else: not a plan at all)
  } rows[] = {
      {"a lower-case copy of a plan folder",
       [&] {
         // The lower-case name parses to the same identifier, so accepting it would list the older
         // plan twice.
         const Path copy = root_ / older.id.lowercaseString();
         files.copyItem(olderFolder, copy);
         return copy;
       },
       false},
      {"a link to another plan's folder",
       [&] {
         files.createSymlink(olderFolder, otherFolder);
         return otherFolder;
       },
       false},
      {"another plan's record copied into a folder of its own",
       [&] {
         files.createDirectory(otherFolder);
         // The record is well formed, but the plan inside carries another identifier than the
         // folder, and that makes it unreadable here.
         files.copyItem(olderFolder / "plan.json", otherFolder / "plan.json");
         return otherFolder;
       },
       true},
      {"a record that links to another plan's record",
       [&] {
         files.createDirectory(otherFolder);
         files.createSymlink(olderFolder / "plan.json", otherFolder / "plan.json");
         return otherFolder;
       },
       true},
      {"a record that links to a device without end",
       [&] {
         files.createDirectory(otherFolder);
         // A read of /dev/zero never reaches an end, so the entry has to be rejected by its type
         // before it is read.
         files.createSymlink("/dev/zero", otherFolder / "plan.json");
         return otherFolder;
       },
       true},
      {"a record larger than any plan",
       [&] {
         files.createDirectory(otherFolder);
         files.writeNewFile(otherFolder / "plan.json", "{");
         // One byte over the limit, reached by setting the file's size, so the test does not have
         // to build that much content.
         std::filesystem::resize_file(otherFolder / "plan.json", DeploymentPlanStore::recordByteLimit + 1);
         return otherFolder;
       },
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const Path placed = row.place();
    const DeploymentPlanStore::Listing listing = store().listing();
    ASSERT_EQ(listing.plans.size(), 2u);
    EXPECT_EQ(listing.plans[0].id(), newer.id);
    EXPECT_EQ(listing.plans[1].id(), older.id);
    EXPECT_EQ(listing.unreadable, row.named ? std::vector<Path>{placed} : std::vector<Path>{});
    // Every row but the lower-case copy uses the folder named for the other identifier. Even the
    // linked folder, which the listing passes over, is then refused when asked for directly.
    if (placed == otherFolder) {
      // Nor does anything else take it for the plan it names: it is no record of `other`.
      EXPECT_EQ(codeOf([&] { store().load(other); }), "PLAN_RECORD_CORRUPT");
      EXPECT_EQ(codeOf([&] { store().approve(other, kDigest); }), "PLAN_RECORD_CORRUPT");
    }
    files.removeItem(placed);
    // Some entries are links to the older plan's files. Neither the refused approval nor the
    // removal may have reached through them.
    EXPECT_EQ(store().load(older.id).approvalState, DeploymentApprovalState::pending);
  }
}

TEST_F(PlanStoreTest, ASaveWhoseWriteFailsLeavesNoPlanFolderBehind) {
  const DeploymentPlan plan = makePlan();
  // Only the write of the record fails. Creating the plan folder still works, so save has to take
  // that folder away again.
  const DeploymentPlanStore failing = store(FileManager(FaultInjector::failingWhere(
      [](std::string_view operation, const Path&) { return operation == "writeAtomically"; })));
  EXPECT_THROW(failing.save(plan, "/s"), PlatformError);
  EXPECT_FALSE(FileManager().exists(root_ / plan.id.string()));
  EXPECT_TRUE(store().listing().unreadable.empty());
  // A record already stored is never taken away by a failed write of it.
  store().save(plan, "/s");
  // Here the folder held a good record before the call, so the clean-up that follows a failed
  // first save must not happen.
  EXPECT_THROW(failing.approve(plan.id, kDigest), PlatformError);
  EXPECT_EQ(store().load(plan.id).approvalState, DeploymentApprovalState::pending);
}

// Plans made within one second are listed in their folders' name order, whatever order the folder keeps its
// entries in, so that a list of waiting plans never swaps two of them between readings.
TEST_F(PlanStoreTest, ListOrdersPlansCreatedAtTheSameInstantByFolderName) {
  // Six plans with random identifiers and one creation time. That the order came out right by
  // chance has odds of one in 720.
  for (int index = 0; index < 6; ++index) store().save(makePlan(kStart), "/s");
  std::vector<std::string> names = FileManager().listNames(root_);
  std::sort(names.begin(), names.end());
  std::vector<std::string> listed;
  for (const auto& stored : store().list()) listed.push_back(stored.id().string());
  EXPECT_EQ(listed, names);
}

TEST_F(PlanStoreTest, DiscardTakesAPlanNotAppliedWholeAndLeavesAnAppliedOne) {
  struct Case {
    const char* name;
    // Brings the saved plan into the row's state, through the store or by moving the clock.
    std::function<void(const DeploymentPlanStore&, const Uuid&)> arrange;
    std::string digest;
    std::string code;  // empty: discarded
  };
  const std::vector<Case> cases = {
      {"pending", [](const auto&, const auto&) {}, kDigest, ""},
      {"approved", [](const auto& plans, const auto& id) { plans.approve(id, kDigest); }, kDigest, ""},
      {"expired", [this](const auto&, const auto&) { *now_ = kStart + std::chrono::hours(1); }, kDigest, ""},
      {"applied",
       [](const auto& plans, const auto& id) {
         plans.approve(id, kDigest);
         plans.markApplied(id, kDigest, kOperation);
       },
       kDigest, "PLAN_ALREADY_APPLIED"},
      {"another digest", [](const auto&, const auto&) {}, std::string(64, 'b'), "PLAN_DIGEST_MISMATCH"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    *now_ = kStart;
    const DeploymentPlan plan = makePlan();
    // One store is kept for the whole row; it still sees the clock that the expired row moves, an
    // hour being far beyond the 600 seconds.
    const DeploymentPlanStore plans = store();
    plans.save(plan, "/s");
    each.arrange(plans, plan.id);
    const std::string before = FileManager().readFile(plans.recordPath(plan.id));
    // Taken after arrange, since approve waits for this same lock and would never return if the
    // test already held it. Discard does not take the lock itself but is handed the one held.
    const DataRootLock held(temporary_.path());
    EXPECT_EQ(codeOf([&] { plans.discard(plan.id, each.digest, held); }), each.code);
    if (each.code.empty()) {
      EXPECT_FALSE(FileManager().exists(root_ / plan.id.string()));
      EXPECT_EQ(codeOf([&] { plans.load(plan.id); }), "PLAN_NOT_FOUND");
    } else {
      // A refused discard leaves the record byte for byte as it was.
      EXPECT_EQ(FileManager().readFile(plans.recordPath(plan.id)), before);
    }
    const DeploymentPlanStore::Listing listing = plans.listing();
    EXPECT_TRUE(listing.unreadable.empty());
  }
  // The lock of the last round was released at the end of its loop body, so it can be taken again
  // here.
  const DataRootLock held(temporary_.path());
  EXPECT_EQ(codeOf([&] { store().discard(Uuid::random(), kDigest, held); }), "PLAN_NOT_FOUND");
}

TEST_F(PlanStoreTest, ADiscardCutShortLeavesThePlanWholeOrGoneNeverHalf) {
  const DeploymentPlan probe = makePlan();
  store().save(probe, "/s");
  auto counter = FaultInjector::counting();
  {
    const DataRootLock held(temporary_.path());
    store(FileManager(counter)).discard(probe.id, kDigest, held);
  }
  const auto mutations = counter->operationCount();
  ASSERT_GT(mutations, 0u);

  for (std::uint64_t failing = 1; failing <= mutations; ++failing) {
    SCOPED_TRACE(failing);
    const DeploymentPlan plan = makePlan();
    // A new plan for every round, as a round may end with its plan gone.
    store().save(plan, "/s");
    const std::string before = FileManager().readFile(store().recordPath(plan.id));
    const DataRootLock held(temporary_.path());
    // Not every failing step has to surface as an exception. Where discard returns normally
    // despite it, the flag stays false and the plan must be gone.
    bool failed = false;
    try {
      store(FileManager(FaultInjector::failingAt(failing))).discard(plan.id, kDigest, held);
    } catch (const PlatformError&) {
      failed = true;
    }
    const DeploymentPlanStore::Listing listing = store().listing();
    EXPECT_TRUE(listing.unreadable.empty()) << "no plan folder without its record";
    // Refused and whole, or discarded and gone from every listing.
    EXPECT_EQ(FileManager().exists(root_ / plan.id.string()), failed);
    if (failed) {
      EXPECT_EQ(FileManager().readFile(store().recordPath(plan.id)), before);
    }
    // Counts this round's plan alone, because plans from rounds that failed earlier are still in
    // the store.
    EXPECT_EQ(std::count_if(listing.plans.begin(), listing.plans.end(),
                            [&](const StoredDeploymentPlan& stored) { return stored.id() == plan.id; }),
              failed ? 1 : 0);
  }
}

// Pins the code and the exact text a user sees for each error. The digest mismatch takes no
// detail, so its message names no plan.
TEST(DeploymentPlanStoreError, CodesAndMessages) {
  const struct {
    DeploymentPlanStoreError error;
    const char* code;
    const char* message;
  } cases[] = {
      {DeploymentPlanStoreError::planNotFound("ID"), "PLAN_NOT_FOUND", "找不到变更计划：ID"},
      {DeploymentPlanStoreError::expired("ID"), "PLAN_EXPIRED", "变更计划已过期，请重新生成：ID"},
      {DeploymentPlanStoreError::approvalRequired("ID"), "APPROVAL_REQUIRED", "变更计划尚未获得本机人工批准：ID"},
      {DeploymentPlanStoreError::alreadyApplied("ID"), "PLAN_ALREADY_APPLIED", "变更计划已经执行，不能重复应用：ID"},
      {DeploymentPlanStoreError::invalidState("缺少所有权"), "PLAN_INVALID_STATE", "计划状态不允许当前操作：缺少所有权"},
      {DeploymentPlanStoreError::corruptRecord("/p/plan.json"), "PLAN_RECORD_CORRUPT", "计划记录无法读取：/p/plan.json"},
      {DeploymentPlanStoreError::digestMismatch(), "PLAN_DIGEST_MISMATCH", "计划内容与提交的 digest 不一致。"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_STREQ(c.error.what(), c.message);
  }
  // Equality covers both the kind of error and its detail: the same kind with another identifier
  // differs, and so does another kind with the same one.
  EXPECT_NE(DeploymentPlanStoreError::expired("A"), DeploymentPlanStoreError::expired("B"));
  EXPECT_NE(DeploymentPlanStoreError::expired("A"), DeploymentPlanStoreError::planNotFound("A"));
}

TEST(DeploymentPlanStore, DefaultRootIsUnderTheHomeDataRoot) {
  TemporaryDirectory home;
  ScopedEnvironment environment;
  // HOME is set before the call because the default root is derived from it, so the expected path
  // lies inside the temporary directory.
  environment.set("HOME", home.path().string());
  EXPECT_EQ(DeploymentPlanStore::defaultRootURL(), home / ".ombrel" / "plans");
}

}  // namespace
}  // namespace lumarc
