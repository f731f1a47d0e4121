/*
 * Checks the journal that records each plugin command, from the entry written before the launch to
 * the recovery of entries left unfinished. The manager writes each operation to its own folder
 * under dataRoot/operations and reads it back by id. Each step uses a new manager, so the only
 * thing passed on is what is on disk. The last test covers the common view that shows file
 * transactions and plugin operations side by side.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "LumarcCore/Plugins/PluginLifecycleManager.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCoreTests/Plugins/PluginLifecycleTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::TreeSnapshot;

class PluginOperationJournalTest : public testing::PluginLifecycleTest {
 protected:
  // Builds a journal entry as it stands before an outcome is known. Each call draws two new ids,
  // the operation's first, so operations built one after another have rising ids; the recovery
  // test relies on that order.
  PluginLifecycleOperation pending(std::string_view state = PluginOperationState::applying) {
    PluginLifecycleOperation operation;
    operation.operationID = nextID();
    operation.planID = nextID();
    operation.planDigest = std::string(64, 'd');
    operation.pluginID = "org/tool@m";
    operation.action = PluginLifecycleAction::disable;
    operation.workingDirectory = home.path().string();
    operation.executablePath = claude.string();
    operation.arguments = {"plugin", "disable", "org/tool@m", "--scope", "user", "--json"};
    operation.createdAt = testing::at(now);
    operation.state = state;
    operation.before =
        PluginLifecycleObservation::absent(MCPHost::claudeCode, "org/tool@m", PluginLifecycleScope::user);
    return operation;
  }
  // The same folder that the fixture hands to the manager; the two have to stay in step.
  Path operations() const { return dataRoot / "operations"; }
};

TEST_F(PluginOperationJournalTest, AJournalBeforeTheLaunchHasNoOutcomeKeys) {
  const PluginLifecycleOperation operation = pending();
  manager().write(operation);
  manager().write(operation);  // written twice: replaced, not duplicated
  // The folder is named after the operation id and the file name is fixed, which is how a lookup
  // by id finds the journal.
  const Path path = operations() / operation.operationID.string() / "plugin-operation.json";
  const Json stored = Json::parse(testing::readFile(path));
  // Also how a record written before the streams' figures were kept reads: without them.
  for (const char* key : {"finishedAt", "exitCode", "after", "stdoutRead", "stderrRead"}) {
    // Missing keys, not nulls, mark an outcome that is still unknown.
    EXPECT_FALSE(stored.contains(key)) << key;
  }
  EXPECT_EQ(stored["state"], "applying");
  EXPECT_EQ(stored["timedOut"], false);
  EXPECT_EQ(stored["outputSHA256"], "");
  EXPECT_EQ(stored["operationID"], operation.operationID.string());
  // Counts the operation folders: the second write went to the first one's place.
  EXPECT_EQ(std::distance(fs::directory_iterator(operations()), fs::directory_iterator()), 1);
  EXPECT_EQ(manager().loadOperation(operation.operationID), operation);

  // The state before the command is required, unlike the outcome keys above, so an entry without
  // it is refused.
  Json withoutBefore = stored;
  withoutBefore.erase("before");
  EXPECT_THROW(decodePluginOperation(withoutBefore.dump()), JsonDecodeError);
}

// A finished record says what each stream printed and kept, and reads back the same.
TEST_F(PluginOperationJournalTest, AFinishedJournalKeepsWhatEachStreamPrinted) {
  PluginLifecycleOperation operation = pending(PluginOperationState::applied);
  operation.exitCode = 0;
  // The hash covers all 70000 bytes printed, although only 65536 were kept, so it cannot be
  // recomputed from the kept part when output was cut.
  operation.stdoutRead = PluginCommandStream{70000, 65536, Sha256::hex(std::string(70000, 'a'))};
  operation.stderrRead = PluginCommandStream{0, 0, Sha256::hex("")};
  // The overall fingerprint is derived from the two stream records, so they have to be filled in
  // first.
  operation.outputSHA256 = pluginOutputFingerprint(*operation.stdoutRead, *operation.stderrRead);
  manager().write(operation);
  const Path path = operations() / operation.operationID.string() / "plugin-operation.json";
  const Json stored = Json::parse(testing::readFile(path));
  EXPECT_EQ(stored["stdoutRead"],
            Json({{"bytesRead", 70000}, {"bytesKept", 65536}, {"sha256", operation.stdoutRead->sha256}}));
  EXPECT_EQ(manager().loadOperation(operation.operationID), operation);
  // A stream counts as cut when fewer bytes were kept than read: 65536 of 70000 is cut, 0 of 0 is
  // not.
  EXPECT_TRUE(operation.stdoutRead->cut());
  EXPECT_FALSE(operation.stderrRead->cut());

  Json withoutKept = stored;
  // A journal may lack stdoutRead altogether, but once it is there it must be complete.
  withoutKept["stdoutRead"].erase("bytesKept");
  EXPECT_THROW(decodePluginOperation(withoutKept.dump()), JsonDecodeError);
}

// The two cases get different codes, so a caller can tell an unknown id from a record that exists
// but cannot be read. The second message gives the path of the damaged file.
TEST_F(PluginOperationJournalTest, LookupsTellAMissingJournalFromABrokenOne) {
  const Uuid missing = nextID();
  EXPECT_EQ(testing::outcomeOf([&] { manager().loadOperation(missing); }),
            "OPERATION_NOT_FOUND|找不到操作：" + missing.string());
  const Uuid broken = nextID();
  const Path path = operations() / broken.string() / "plugin-operation.json";
  testing::writeFile(path, "{not json");
  EXPECT_EQ(testing::outcomeOf([&] { manager().loadOperation(broken); }),
            "PLUGIN_OPERATION_CORRUPT|Plugin operation journal 无法读取：" + path.string());
}

// Of all the folders set up here only two may be marked. Recovery has to pass over finished
// entries, other kinds of journal, folder names that are not ids and unreadable files, without
// letting one of them stop the rest.
TEST_F(PluginOperationJournalTest, RecoveryMarksOnlyUnfinishedPluginJournals) {
  const PluginLifecycleOperation applying = pending();
  const PluginLifecycleOperation executing = pending(PluginOperationState::executing);
  PluginLifecycleOperation finished = pending(PluginOperationState::applied);
  finished.exitCode = 0;
  for (const auto& operation : {applying, executing, finished}) manager().write(operation);
  // The folder name is a valid id, but it holds no plugin-operation.json, so it is not a plugin
  // operation.
  testing::writeFile(operations() / nextID().string() / "journal.json", "{}");  // a file transaction
  testing::writeFile(operations() / "not-a-uuid/plugin-operation.json", "{}");
  testing::writeFile(operations() / nextID().string() / "plugin-operation.json",
                     "[]");  // unreadable: skipped
  // This entry is unfinished too and its content is valid. Only the lower-case folder name keeps
  // it out of the expected list, so a folder counts only when its name is spelled as the id's own
  // string() gives it.
  PluginLifecycleOperation lowerCase = pending();
  lowerCase.operationID = *Uuid::parse("ABCDEF00-0000-4000-8000-0000000000AB");  // letters, so the case shows
  manager().write(lowerCase);
  fs::rename(operations() / lowerCase.operationID.string(),
             operations() / lowerCase.operationID.lowercaseString());

  // Moves the clock on by a minute so that finishedAt (09:31:00) cannot be mistaken for createdAt
  // (09:30:00).
  now += 60;
  std::vector<Uuid> marked = manager().recoverInterruptedOperations();
  // Folders are not listed in a guaranteed order, so the result is sorted before the comparison.
  // The ids count up, which puts the applying operation before the executing one.
  std::sort(marked.begin(), marked.end());
  EXPECT_EQ(marked, (std::vector<Uuid>{applying.operationID, executing.operationID}));
  for (const auto& original : {applying, executing}) {
    // Starts from the original and changes three fields, so the comparison also shows that
    // recovery leaves the rest alone, including the exit code, which stays unset.
    PluginLifecycleOperation expected = original;
    expected.state = "uncertain-interrupted";
    expected.finishedAt = testing::at(now);
    expected.message = "应用启动时发现未完成的 Plugin 命令；为避免重复副作用，没有自动重试。";
    EXPECT_EQ(manager().loadOperation(original.operationID), expected);
  }

  // The new state no longer counts as unfinished, so a second run finds nothing to mark and leaves
  // the tree as it was. Recovery can therefore be repeated at each start.
  const TreeSnapshot afterFirst = TreeSnapshot::of(operations());
  EXPECT_TRUE(manager().recoverInterruptedOperations().empty());
  EXPECT_EQ(TreeSnapshot::of(operations()), afterFirst);
}

TEST_F(PluginOperationJournalTest, NoOperationsFolderIsNothingToRecover) {
  EXPECT_TRUE(manager().recoverInterruptedOperations().empty());
  // Looking for interrupted work must not create the folder as a side effect.
  EXPECT_FALSE(fs::exists(operations()));
}

// Needs no files or manager: both records are built in memory and turned into the same inspection
// type.
TEST(OperationInspection, BothKindsOfOperation) {
  FileTransactionJournal transaction;
  transaction.operationID = *Uuid::parse("11111111-1111-4111-8111-111111111111");
  transaction.projectPath = "/project";
  transaction.planID = *Uuid::parse("22222222-2222-4222-8222-222222222222");
  transaction.planDigest = std::string(64, 'a');
  transaction.state = "applied";
  transaction.steps = {FileTransactionStep("AGENTS.md", "update", "b", "c", "applied")};
  const OperationInspection file = OperationInspection::of(transaction);
  EXPECT_EQ(file.kind, OperationKind::fileTransaction);
  EXPECT_EQ(file.steps, transaction.steps);
  EXPECT_FALSE(file.plugin);

  PluginLifecycleOperation operation;
  // Both records share one id, so it is the kind, not the id, that tells the two inspections
  // apart.
  operation.operationID = transaction.operationID;
  operation.workingDirectory = "/home/u";
  operation.state = "failed";
  const OperationInspection plugin = OperationInspection::of(operation);
  EXPECT_EQ(plugin.kind, OperationKind::pluginLifecycle);
  // A plugin operation has no project path of its own, so its working directory fills that place.
  EXPECT_EQ(plugin.projectPath, "/home/u");
  EXPECT_TRUE(plugin.steps.empty());
  EXPECT_EQ(plugin.plugin, operation);

  Json encoded = plugin;
  EXPECT_EQ(encoded["kind"], "plugin-lifecycle");
  EXPECT_EQ(json::decode<OperationInspection>(encoded), plugin);
  encoded.erase("plugin");
  // Decoding does not insist on the plugin record, even when the kind says plugin-lifecycle, so a
  // reader must check for it before use.
  EXPECT_NO_THROW(json::decode<OperationInspection>(encoded));
  // The line above has shown that the missing plugin record is accepted, so the refusal here can
  // only come from the unknown kind.
  encoded["kind"] = "other";
  EXPECT_THROW(json::decode<OperationInspection>(encoded), JsonDecodeError);
}

}  // namespace
}  // namespace lumarc
