/*
 * Pins the JSON form of a transaction journal and the closed vocabularies of states, actions and
 * choices that go into it, along with the codes and messages of the transaction errors. The
 * journal tests build values in memory, pass them through the encoder and decoder, and compare
 * either the bytes or the decoded value, so no journal touches the disk. Most start from one
 * helper that yields a minimal unfinished journal and then alter either the struct before encoding
 * or the parsed JSON before decoding. Altering the JSON is how they produce input the typed
 * structs cannot hold, such as a missing key or an unknown state.
 */
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumarcCore/Support/Json.hpp"

namespace lumarc {
namespace {

// Parsed from lower-case text on purpose: the file form test expects the same id in upper case, so
// writing is shown to normalise it.
const Uuid kOperation = *Uuid::parse("3f2b8c1e-0d4a-4f6e-9a7b-5c1d2e3f4a5b");

// Fills each required key and leaves metadata, ownership receipt and choice unset, so a test that
// needs one of these sets it itself. The date has whole seconds because decoding refuses a
// fraction.
FileTransactionJournal journalWith(std::vector<FileTransactionStep> steps) {
  FileTransactionJournal journal;
  journal.operationID = kOperation;
  journal.projectPath = "/work/demo";
  journal.planID = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  journal.planDigest = std::string(64, 'a');
  journal.createdAt = *parseIsoDate("2026-01-02T03:04:05Z");
  journal.state = std::string(FileTransactionJournalState::applying);
  journal.steps = std::move(steps);
  return journal;
}

TEST(FileTransactionErrorTest, CodesAndMessages) {
  struct Row {
    FileTransactionError error;
    std::string code;
    std::string message;
  };
  // Two different errors share the code RECOVERY_REQUIRED, an unreadable journal and an
  // interrupted write. Code that branches on the code alone cannot tell them apart; only the
  // message differs.
  const std::vector<Row> rows = {
      {FileTransactionError::staleFile("AGENTS.md"), "PLAN_STALE", "目标文件在生成计划后发生变化：AGENTS.md"},
      {FileTransactionError::unsafeDestination("/p/x"), "PATH_OUTSIDE_ROOT", "目标路径不安全：/p/x"},
      {FileTransactionError::journalCorrupt("/o/j.json"), "RECOVERY_REQUIRED",
       "操作 journal 无法读取：/o/j.json"},
      {FileTransactionError::rollbackConflict("AGENTS.md"), "ROLLBACK_CONFLICT",
       "目标文件已漂移，不能自动回滚：AGENTS.md"},
      {FileTransactionError::operationNotFound("ABC"), "OPERATION_NOT_FOUND", "找不到操作：ABC"},
      {FileTransactionError::invalidStaging("/data/staging/X/AGENTS.md"), "STAGING_INVALID",
       "staging 目录不完整：/data/staging/X/AGENTS.md"},
      {FileTransactionError::interruptedWrite("/data/operations/X"), "RECOVERY_REQUIRED",
       "中断的写入操作尚未结束，要先重试恢复或作出选择，操作记录在：/data/operations/X"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.error.code(), row.code);
    EXPECT_EQ(std::string(row.error.what()), row.message);
  }
  // Equality needs both parts to match: the same code with another payload differs, and so does
  // the same payload under another code.
  EXPECT_EQ(FileTransactionError::staleFile("a"), FileTransactionError::staleFile("a"));
  EXPECT_FALSE(FileTransactionError::staleFile("a") == FileTransactionError::staleFile("b"));
  EXPECT_FALSE(FileTransactionError::staleFile("a") == FileTransactionError::rollbackConflict("a"));
}

TEST(FileTransactionJournalTest, NewStepsEncodeOnlyWhatTheyHave) {
  // An add has no earlier content, hence no before hash. Each unset optional must be left out as a
  // key, not written as null.
  const FileTransactionStep add(".agents/skills/demo", "add", std::nullopt, std::string(64, 'c'), "pending");
  const Json encoded = Json(add);
  for (const char* absent :
       {"temporaryPath", "displacedPath", "restorePath", "discardedPath", "beforeHash", "scope"}) {
    EXPECT_FALSE(encoded.contains(absent)) << absent;
  }
  EXPECT_EQ(json::decode<FileTransactionStep>(encoded), add);

  // The opposite case: a remove has no after hash, while the sibling paths and the scope are all
  // set, so each optional field makes the round trip once.
  FileTransactionStep remove("lumarc.lock.json", "remove", std::string(64, 'b'), std::nullopt, "rolled-back",
                             "/p/.lumarc-x-staged-a", "/p/.lumarc-x-removed-a", std::string(kProjectStateScope));
  remove.restorePath = "/p/.lumarc-y-restore-a";
  remove.discardedPath = "/p/.lumarc-y-discarded-a";
  const Json full = Json(remove);
  EXPECT_FALSE(full.contains("afterHash"));
  EXPECT_EQ(full.at("scope"), "project-state");
  EXPECT_EQ(json::decode<FileTransactionStep>(full), remove);
}

TEST(FileTransactionJournalTest, FileFormIsSortedPrettyAndWithoutNulls) {
  auto journal = journalWith({FileTransactionStep("AGENTS.md", "update", std::string(64, 'b'),
                                                  std::string(64, 'c'), "applied")});
  const std::string bytes = encodeFileTransactionJournal(journal);
  // The text ends at the closing brace without a newline, so adding one would change the bytes of
  // the file form.
  EXPECT_NE(bytes.back(), '\n');
  EXPECT_EQ(bytes.find("metadata"), std::string::npos);
  EXPECT_EQ(bytes.find("ownershipReceipt"), std::string::npos);
  // A plain text search is enough here because no value in this journal contains the word null.
  EXPECT_EQ(bytes.find("null"), std::string::npos);
  EXPECT_NE(bytes.find("\"3F2B8C1E-0D4A-4F6E-9A7B-5C1D2E3F4A5B\""), std::string::npos);
  EXPECT_NE(bytes.find("\"2026-01-02T03:04:05Z\""), std::string::npos);
  EXPECT_EQ(decodeFileTransactionJournal(bytes), journal);

  journal.metadata = std::map<std::string, std::string>{{"planType", "skill-deployment"}};
  journal.ownershipReceipt = ProjectOwnershipReceipt{std::string(64, 'e'), {{".agents/skills/a", "h"}}, std::nullopt};
  const std::string full = encodeFileTransactionJournal(journal);
  // Zero works as the start because offset 0 holds the opening brace, so even the first key lies
  // beyond it. Each key must then be found further on than the one before, which proves the sorted
  // order.
  std::size_t last = 0;
  for (const char* key : {"createdAt", "metadata", "operationID", "ownershipReceipt", "planDigest", "planID",
                          "projectPath", "state", "steps"}) {
    // The search takes the first hit. Steps carry a "state" key too, but "steps" sorts after
    // "state", so the hit is the journal's own key.
    const auto at = full.find(std::string("\"") + key + "\"");
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, last) << key;
    last = at;
  }
  EXPECT_NE(full.find(".agents/skills/a"), std::string::npos) << "slashes are not escaped";
  EXPECT_EQ(decodeFileTransactionJournal(full), journal);
}

// The encoder an apply keeps reuses the texts of unchanged steps; its bytes must be those of the plain encoding
// whatever changes between two writes.
TEST(FileTransactionJournalTest, TheReusingEncoderWritesTheSameBytesAsThePlainOne) {
  // Non-ASCII letters, quotes, a backslash and, in the next path, a tab all need correct escaping,
  // so a reused text that was escaped differently would show up.
  FileTransactionStep project(".agents/skills/技能 \"a\"\\b", "add", std::nullopt, std::string(64, 'c'), "pending");
  project.temporaryPath = "/work/demo/.agents/skills/.lumarc-1-staged-a\tb";
  project.displacedPath = "/work/demo/.agents/skills/.lumarc-2-previous-a";
  FileTransactionStep state("lumarc.lock.json", "update", std::string(64, 'b'), std::string(64, 'd'), "pending",
                            std::nullopt, std::nullopt, std::string("project-state"));
  FileTransactionStep removal("old/skill", "remove", std::string(64, 'e'), std::nullopt, "pending");

  // One encoder serves every comparison below. A fresh one for each call would have nothing to
  // reuse, and the test would prove nothing.
  FileTransactionJournalEncoder encoder;
  auto journal = journalWith({});
  // The journal is captured by reference, so each call encodes it as the lines before have just
  // changed it.
  const auto same = [&](const char* moment) {
    EXPECT_EQ(encoder.encode(journal), encodeFileTransactionJournal(journal)) << moment;
  };
  same("no steps");
  journal.steps = {project, state, removal};
  same("first write");
  journal.steps[0].state = "staged";
  same("one step changed");
  journal.steps[1].restorePath = "/data/project-state/x/.lumarc-3-restore-lumarc.lock.json";
  journal.steps[2].state = "applied";
  same("two steps changed");
  journal.metadata = std::map<std::string, std::string>{{"planType", "skill-deployment"}, {"z/y", "\u00e9"}};
  journal.ownershipReceipt =
      ProjectOwnershipReceipt{std::string(64, 'f'), {{".agents/skills/a", "h"}, {".claude/skills/b", "i"}}, std::nullopt};
  same("the rest of the journal changed");
  journal.state = std::string(FileTransactionJournalState::applied);
  same("journal state");
  // The dropped step was "applied", while the one pushed back in its place is "pending". An
  // encoder that kept the old text for index 2 without comparing would write the wrong state.
  journal.steps.pop_back();
  same("fewer steps");
  journal.steps.push_back(removal);
  // The same path now stands twice, "staged" at index 0 and "pending" at index 3, so reuse keyed
  // on the path alone would also fail.
  journal.steps.push_back(project);
  same("more steps");
  journal.steps.clear();
  same("no steps again");
}

TEST(FileTransactionJournalTest, DecodingRequiresTheRequiredKeysOnly) {
  const Json valid = json::parse(encodeFileTransactionJournal(
      journalWith({FileTransactionStep("a", "add", std::nullopt, std::string(64, 'c'), "pending")})));

  // A null optional reads as absent and an unknown key is ignored, so a journal with extra keys
  // still decodes.
  Json nullMetadata = valid;
  nullMetadata["metadata"] = nullptr;
  nullMetadata["somethingNew"] = 3;
  EXPECT_FALSE(decodeFileTransactionJournal(nullMetadata.dump()).metadata.has_value());

  for (const char* key : {"operationID", "projectPath", "planID", "planDigest", "createdAt", "state", "steps"}) {
    Json missing = valid;
    missing.erase(key);
    EXPECT_THROW(decodeFileTransactionJournal(missing.dump()), JsonDecodeError) << key;
  }
  Json stepWithoutState = valid;
  stepWithoutState["steps"][0].erase("state");
  EXPECT_THROW(decodeFileTransactionJournal(stepWithoutState.dump()), JsonDecodeError);
  Json fractional = valid;
  fractional["createdAt"] = "2026-01-02T03:04:05.5Z";
  EXPECT_THROW(decodeFileTransactionJournal(fractional.dump()), JsonDecodeError);
  EXPECT_THROW(decodeFileTransactionJournal("{not json"), JsonDecodeError);

  // Actions and states are closed sets: a text that names none of their values does not decode.
  const std::vector<std::pair<std::string, std::string>> unknownTexts = {
      {"state", "Applied"}, {"steps/0/state", "done"}, {"steps/0/action", "noop"}, {"steps/0/action", ""}};
  // Each row is a path below the root: "steps/0/action" becomes the pointer "/steps/0/action" and
  // replaces the action of the first step. Matching is exact, so "Applied" fails where "applied"
  // would pass.
  for (const auto& [where, text] : unknownTexts) {
    Json unknown = valid;
    unknown[Json::json_pointer("/" + where)] = text;
    EXPECT_THROW(decodeFileTransactionJournal(unknown.dump()), JsonDecodeError) << where << " = " << text;
  }
}

TEST(FileTransactionJournalTest, ActionsAndStatesAreValuesWithTheirTextsAtTheJsonEdge) {
  FileTransactionStep step("a", FileTransactionAction::remove, std::string(64, 'b'), std::nullopt,
                           FileTransactionStepState::oldMoved);
  EXPECT_EQ(step.action.value(), FileTransactionAction::Value::remove);
  EXPECT_EQ(step.state, FileTransactionStepState::oldMoved);
  const Json encoded = Json(step);
  EXPECT_EQ(encoded["action"], "remove");
  EXPECT_EQ(encoded["state"], "old-moved");
  EXPECT_EQ(json::decode<FileTransactionStep>(encoded), step);

  // Code written when these were texts still reads the same.
  EXPECT_EQ(step.state, "old-moved");
  EXPECT_EQ(std::string(step.state), "old-moved");
  EXPECT_EQ(FileTransactionJournalState("rolling-back"), FileTransactionJournalState::rollingBack);
  // Two ways in from text: the constructor throws on an unknown one, while parse returns nothing
  // and leaves the decision to the caller.
  EXPECT_THROW(FileTransactionStepState("moved"), std::invalid_argument);
  EXPECT_EQ(FileTransactionJournalState::parse("recovered"), FileTransactionJournalState::Value::recovered);
  EXPECT_EQ(FileTransactionJournalState::parse("Recovered"), std::nullopt);
}

// The choice begun on a journal is a newer, optional key: a journal without one is written and read exactly as
// before, and one a later version wrote with a choice this one does not know reads as undecided.
TEST(FileTransactionJournalTest, TheBegunChoiceIsOptionalBothWays) {
  const FileTransactionJournal plain =
      journalWith({FileTransactionStep("a", "add", std::nullopt, std::string(64, 'c'), "applied")});
  const std::string plainBytes = encodeFileTransactionJournal(plain);
  EXPECT_EQ(plainBytes.find("choice"), std::string::npos);
  EXPECT_EQ(decodeFileTransactionJournal(plainBytes).choice, std::nullopt);

  const std::vector<std::pair<std::string, std::optional<FileTransactionChoice>>> rows{
      {"keep-files", FileTransactionChoice::keepFiles},
      {"original-back", FileTransactionChoice::originalBack},
      {"retry", FileTransactionChoice::retry},
      {"keep-some", std::nullopt},
      {"", std::nullopt}};
  // Unlike an unknown state, an unknown choice must not make the journal unreadable, so the last
  // two rows decode to no choice instead of throwing.
  for (const auto& [text, choice] : rows) {
    Json stored = json::parse(plainBytes);
    stored["choice"] = text;
    const FileTransactionJournal read = decodeFileTransactionJournal(stored.dump());
    EXPECT_EQ(read.choice, choice) << text;
    // An unknown text is not kept in the decoded journal, so there is nothing to compare after
    // writing it again.
    if (!choice) continue;
    EXPECT_EQ(json::parse(encodeFileTransactionJournal(read))["choice"], text);
    FileTransactionJournalEncoder encoder;
    EXPECT_EQ(encoder.encode(read), encodeFileTransactionJournal(read)) << text;
  }
}

TEST(FileTransactionJournalTest, UnfinishedStates) {
  // A failed journal still counts as unfinished; only once its rollback is recorded as
  // failedRolledBack does it become final. Moving a state between these two lists changes which
  // journals count as still open.
  for (auto state : {FileTransactionJournalState::applying, FileTransactionJournalState::failed,
                     FileTransactionJournalState::rollingBack}) {
    EXPECT_TRUE(FileTransactionJournalState::isUnfinished(state)) << state;
  }
  for (auto state : {FileTransactionJournalState::applied, FileTransactionJournalState::rolledBack,
                     FileTransactionJournalState::failedRolledBack, FileTransactionJournalState::recovered}) {
    EXPECT_FALSE(FileTransactionJournalState::isUnfinished(state)) << state;
  }
}

}  // namespace
}  // namespace lumarc
