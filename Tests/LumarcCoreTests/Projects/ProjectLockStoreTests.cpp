/*
 * Checks how the store finds and judges a project's manifest and lock. Both normally lie in a
 * state folder under the data root, named by a hash of the project path. Records in the project
 * folder itself count only when an applied operation journal proves the lock and the manifest
 * matches it. The fixture writes these files and journals directly, so each test can break one
 * condition at a time and then ask a new store for its status, its issues and the paths in force.
 */
#include "LumarcCore/Projects/ProjectLockStore.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;

ProjectManifest selection() { return ProjectManifest(1, {"codex"}, {}, {}, "project-rules"); }

// The digest and the targets both come from the manifest given, so the pair is consistent. Tests
// that need a mismatch change one side afterwards.
ProjectLockDocument lockFor(const ProjectManifest& manifest) {
  return ProjectLockDocument(1, manifest.digest(), std::string(ProjectLockDocument::contentHashAlgorithm),
                             "objects/sha256", "native-macos-1", AgentDeploymentAdapter::targets(manifest), {}, {},
                             std::nullopt);
}

class ProjectLockStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(project());
    fs::create_directories(dataRoot());
  }

  fs::path project() const { return temporary_ / "project"; }
  fs::path dataRoot() const { return temporary_ / "data"; }
  // A new store for each call, so every answer reflects the files as they are at that moment.
  ProjectLockStore store() const { return ProjectLockStore(project(), dataRoot()); }

  // An operation journal in the data root's operations folder, for the project path given.
  void writeJournal(const std::string& projectPath, std::string_view state, const std::string& lockHash,
                    std::string folderName = "") {
    FileTransactionJournal journal;
    journal.operationID = Uuid::random();
    journal.projectPath = projectPath;
    journal.planID = Uuid::random();
    journal.planDigest = std::string(64, 'a');
    journal.createdAt = *parseIsoDate("2026-01-01T00:00:00Z");
    journal.state = std::string(state);
    // The receipt's hash is what ties a journal to one lock file; the tests compare it with the
    // SHA-256 of that file's exact bytes.
    journal.ownershipReceipt = ProjectOwnershipReceipt{lockHash, {}, std::nullopt};
    // By default the folder is named by the journal's own operation ID.
    if (folderName.empty()) folderName = journal.operationID.string();
    writeFile(dataRoot() / "operations" / folderName / "journal.json", encodeFileTransactionJournal(journal));
  }

  // Writes both records straight into the project folder, where they count only with a journal as
  // proof.
  void writeLegacyRecords(const ProjectManifest& manifest, const ProjectLockDocument& lock) {
    writeFile(project() / "lumarc.json", manifest.encodedData());
    writeFile(project() / "lumarc.lock.json", lock.encodedData());
  }

  lumarc::testing::TemporaryDirectory temporary_;
};

TEST_F(ProjectLockStoreTest, StateFolderIsNamedByTheCanonicalProjectPath) {
  fs::create_symlink(project(), temporary_ / "link");
  // The hash is taken of project().string() as it stands, so the test relies on the temporary path
  // being canonical already.
  const auto expected = dataRoot() / "project-state" / Sha256::hex(project().string());
  EXPECT_EQ(store().directoryURL(), expected);
  // A trailing slash, dot segments and a symbolic link all lead to the same folder. If they gave
  // different hashes, one project would have several separate states.
  for (const fs::path& spelling : {fs::path(project().string() + "/"), project() / "." / "sub" / "..",
                                   temporary_ / "link"}) {
    // The second spelling passes through "sub", so the folder is created before the store resolves
    // that path.
    fs::create_directories(project() / "sub");
    EXPECT_EQ(ProjectLockStore(spelling, dataRoot()).directoryURL(), expected) << spelling;
  }
  EXPECT_FALSE(fs::exists(expected)) << "the store never creates the state folder";
  EXPECT_EQ(store().manifestURL(), expected / "lumarc.json");
  EXPECT_EQ(store().observedLockURL(), expected / "lumarc.lock.json");
}

TEST_F(ProjectLockStoreTest, InspectReportsEachState) {
  const auto manifest = selection();
  const auto dir = store().directoryURL();

  // "absent" is a normal state, yet it still carries an issue text that explains it.
  auto snapshot = store().inspect();
  EXPECT_EQ(snapshot.status, "absent");
  EXPECT_EQ(snapshot.issues, std::vector<std::string>{"项目尚无本机安装记录。"});

  writeFile(dir / "lumarc.json", manifest.encodedData());
  snapshot = store().inspect();
  EXPECT_EQ(snapshot.status, "unlocked");
  EXPECT_EQ(snapshot.manifest, manifest);
  EXPECT_EQ(snapshot.issues, std::vector<std::string>{"本机安装选择已存在，但缺少版本记录。"});

  writeFile(dir / "lumarc.lock.json", lockFor(manifest).encodedData());
  snapshot = store().inspect();
  EXPECT_EQ(snapshot.status, "valid");
  EXPECT_EQ(snapshot.lock, lockFor(manifest));
  EXPECT_TRUE(snapshot.issues.empty());

  // A manifest without hosts loads, but its lock cannot match it.
  ProjectManifest noHosts = manifest;
  // The lock is built from the manifest that still has hosts, because one without hosts gives no
  // targets. Its digest is then set to that of noHosts, so the "stale" result comes from the
  // missing hosts and not from a digest mismatch.
  noHosts.agents.clear();
  writeFile(dir / "lumarc.json", noHosts.encodedData());
  auto lockOfNoHosts = lockFor(manifest);
  lockOfNoHosts.manifestDigest = noHosts.digest();
  writeFile(dir / "lumarc.lock.json", lockOfNoHosts.encodedData());
  snapshot = store().inspect();
  EXPECT_EQ(snapshot.status, "stale");
  EXPECT_EQ(snapshot.issues, std::vector<std::string>{"项目清单无效：至少选择一个目标 agent"});

  // A manifest that fails its own checks is corrupt, and is not kept.
  ProjectManifest upper = manifest;
  // The capital P alone makes the ID invalid. The file parses, so the message names the bad field,
  // whereas the broken JSON below gives a message with the file's path.
  upper.ruleBlockID = "Project-rules";
  writeFile(dir / "lumarc.json", upper.encodedData());
  snapshot = store().inspect();
  EXPECT_EQ(snapshot.status, "corrupt");
  EXPECT_FALSE(snapshot.manifest);
  EXPECT_EQ(snapshot.issues, std::vector<std::string>{"项目清单无效：ruleBlockID 无效"});

  writeFile(dir / "lumarc.json", "{");
  EXPECT_EQ(store().inspect().issues, std::vector<std::string>{"项目清单无法读取：" + (dir / "lumarc.json").string()});
}

TEST_F(ProjectLockStoreTest, LinksAreNeverFollowed) {
  const auto manifest = selection();
  const auto dir = store().directoryURL();
  writeFile(dir / "lumarc.json", manifest.encodedData());
  // The lock behind the link is valid and fits the manifest, so the link is the sole ground for
  // "corrupt". The manifest, a real file, is still returned.
  writeFile(temporary_ / "elsewhere.json", lockFor(manifest).encodedData());
  fs::create_symlink(temporary_ / "elsewhere.json", dir / "lumarc.lock.json");

  auto snapshot = store().inspect();
  EXPECT_EQ(snapshot.status, "corrupt");
  EXPECT_EQ(snapshot.manifest, manifest);
  EXPECT_EQ(snapshot.issues, std::vector<std::string>{"项目锁无法读取：" + (dir / "lumarc.lock.json").string()});

  // With its target gone the link is treated like a missing lock, so the state falls back to
  // "unlocked", as for a manifest alone.
  fs::remove(temporary_ / "elsewhere.json");
  EXPECT_EQ(store().inspect().status, "unlocked") << "a dangling link counts as no file";
}

TEST_F(ProjectLockStoreTest, LegacyRecordsNeedAnAppliedJournalForThisProjectAndLock) {
  const auto manifest = selection();
  const auto lock = lockFor(manifest);
  writeLegacyRecords(manifest, lock);
  const std::string lockHash = Sha256::hex(lock.encodedData());

  EXPECT_TRUE(store().legacyRecordURLs().empty());
  EXPECT_EQ(store().inspect().status, "absent") << "records in the project alone prove nothing";

  // Each of these three journals fails one condition: the state, the project path or the lock
  // hash. The two files after them have a folder name that is no UUID and broken JSON; they must
  // be passed over without an error.
  writeJournal(project().string(), FileTransactionJournalState::failed, lockHash);
  writeJournal("/another/project", FileTransactionJournalState::applied, lockHash);
  writeJournal(project().string(), FileTransactionJournalState::applied, std::string(64, '0'));
  writeFile(dataRoot() / "operations" / "not-a-uuid" / "journal.json", "{}");
  writeFile(dataRoot() / "operations" / Uuid::random().string() / "journal.json", "{ broken");
  EXPECT_EQ(store().inspect().status, "absent");

  // One journal that meets all conditions is enough, even with the five unusable ones still beside
  // it.
  writeJournal(project().string(), FileTransactionJournalState::applied, lockHash);
  EXPECT_EQ(store().legacyRecordURLs(),
            (std::vector<Path>{project() / "lumarc.json", project() / "lumarc.lock.json"}));
  EXPECT_EQ(store().observedLockURL(), project() / "lumarc.lock.json");
  EXPECT_EQ(store().inspect().status, "valid");

  // As soon as the state folder holds either file, the project's own records are ignored.
  writeFile(store().lockURL(), lock.encodedData());
  // The state folder now holds a lock but no manifest. That already shuts out the complete pair in
  // the project, and since a lock alone is no installation the status is "absent", not "valid".
  EXPECT_TRUE(store().legacyRecordURLs().empty());
  EXPECT_EQ(store().inspect().status, "absent");
}

TEST_F(ProjectLockStoreTest, LegacyRecordsMustBeWholeRealAndConsistent) {
  const auto manifest = selection();
  const auto lock = lockFor(manifest);
  // The lock is proven from the start, so each refusal below is due to the records themselves and
  // not to a missing journal.
  writeJournal(project().string(), FileTransactionJournalState::applied, Sha256::hex(lock.encodedData()));

  // Only the lock: not adopted.
  writeFile(project() / "lumarc.lock.json", lock.encodedData());
  EXPECT_TRUE(store().legacyRecordURLs().empty());

  // A manifest that the proven lock does not match: not adopted.
  writeFile(project() / "lumarc.json", ProjectManifest(1, {"claude-code"}, {}, {}, "project-rules").encodedData());
  // This manifest names another agent, so its digest differs from the one stored in the lock.
  EXPECT_TRUE(store().legacyRecordURLs().empty());

  // The right manifest, but reached through a link: not adopted.
  writeFile(temporary_ / "manifest.json", manifest.encodedData());
  // The old file has to go first, since create_symlink fails when the path already exists.
  fs::remove(project() / "lumarc.json");
  fs::create_symlink(temporary_ / "manifest.json", project() / "lumarc.json");
  EXPECT_TRUE(store().legacyRecordURLs().empty());

  fs::remove(project() / "lumarc.json");
  writeFile(project() / "lumarc.json", manifest.encodedData());
  // With a real file of the right content the same journal now suffices, which shows that nothing
  // else stood in the way before.
  EXPECT_EQ(store().legacyRecordURLs().size(), 2u);
}

// The same document padded with white space to `size` bytes: still valid JSON, and still the same content.
std::string paddedTo(std::string document, std::uint64_t size) {
  // Spaces go in right after the first brace: "{}" padded to 5 bytes becomes "{", three spaces and
  // "}". The size must not be below the document's length, because the unsigned subtraction would
  // wrap to a huge count.
  document.insert(document.find('{') + 1, size - document.size(), ' ');
  return document;
}

TEST_F(ProjectLockStoreTest, OversizedDocumentsAreNeverReadWhole) {
  const auto manifest = selection();
  const auto lock = lockFor(manifest);
  const std::string lockBytes = lock.encodedData();
  writeJournal(project().string(), FileTransactionJournalState::applied, Sha256::hex(lockBytes));

  // In the project folder, a manifest one byte over the limit is not in force, however well it is proven.
  writeFile(project() / "lumarc.lock.json", lockBytes);
  // Padding does not alter the content the digest is taken from, as the file at exactly the limit
  // shows further down. One byte of size is therefore the whole difference between refused and
  // accepted.
  const std::string bigManifest = paddedTo(manifest.encodedData(), ProjectLockStore::manifestByteLimit + 1);
  writeFile(project() / "lumarc.json", bigManifest);
  EXPECT_TRUE(store().legacyRecordURLs().empty());
  EXPECT_EQ(store().inspect().status, "absent");
  writeFile(project() / "lumarc.json", paddedTo(manifest.encodedData(), ProjectLockStore::manifestByteLimit));
  EXPECT_EQ(store().legacyRecordURLs().size(), 2u) << "at the limit it still counts";

  // A proven lock over its limit is not in force either.
  const std::string bigLock = paddedTo(lockBytes, ProjectLockStore::lockByteLimit + 1);
  // The lock is proven by its bytes, so the padded one needs a journal with its own hash. Without
  // it the records would be refused for lack of proof, and the size limit would go untested.
  writeJournal(project().string(), FileTransactionJournalState::applied, Sha256::hex(bigLock));
  writeFile(project() / "lumarc.lock.json", bigLock);
  EXPECT_TRUE(store().legacyRecordURLs().empty());

  // In the state folder, an oversized document is corrupt.
  const auto dir = store().directoryURL();
  writeFile(dir / "lumarc.json", bigManifest);
  // Here the status is "corrupt", where the same manifest in the project folder gave "absent". The
  // state folder is the store's own place, so an oversized file there is reported and not passed
  // over.
  auto snapshot = store().inspect();
  EXPECT_EQ(snapshot.status, "corrupt");
  EXPECT_EQ(snapshot.issues, std::vector<std::string>{"项目清单无法读取：" + (dir / "lumarc.json").string()});
  writeFile(dir / "lumarc.json", manifest.encodedData());
  // The manifest is back to its normal size, so the issue must now name the lock.
  writeFile(dir / "lumarc.lock.json", paddedTo(lockBytes, ProjectLockStore::lockByteLimit + 1));
  snapshot = store().inspect();
  EXPECT_EQ(snapshot.status, "corrupt");
  EXPECT_EQ(snapshot.issues,
            std::vector<std::string>{"项目锁无法读取：" + (dir / "lumarc.lock.json").string()});
}

}  // namespace
}  // namespace lumarc
