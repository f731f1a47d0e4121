#include <gtest/gtest.h>

#include <vector>

#include "LumarcCoreTests/Service/ChoiceCrashTable.hpp"

// The choice crash table (ChoiceCrashTable.hpp), one test for each kind of interrupted write so that they run
// side by side.

namespace lumarc::testing::choicetable {
namespace {

// Rows that wait for the choices to become operations with a journal of their own: until then a choice cut
// after its first change is asked again as if undecided, and the other choice taken then leaves the records the
// cut choice wrote. Left out here, listed exactly, so that the rest of the table guards what already holds.
//   Projects: "保留现状" cut from its 7th operation and "放回原内容" from its 4th (where each has changed files or
//   records) is asked again; the other choice then taken ends with other files than either choice.
//   User level: "保留现状" writes the host's state before its first file operation, so that a cut at any of them
//   is asked again, and "放回原内容" then leaves that state in force: every later plan is refused
//   (GLOBAL_STATE_CORRUPT) and a plan of nothing leaves the skills behind.
const std::vector<LeftOutRows> kAwaitingChoiceJournal{
    {WriteKind::skillsByCopy, "conflict", "保留现状", 7, 23},
    {WriteKind::skillsByCopy, "conflict", "放回原内容", 4, 9},
    {WriteKind::skillsByCopy, "refusal", "保留现状", 7, 17},
    {WriteKind::skillsByLink, "conflict", "保留现状", 7, 21},
    {WriteKind::skillsByLink, "conflict", "放回原内容", 4, 11},
    {WriteKind::skillsByLink, "refusal", "保留现状", 7, 16},
    {WriteKind::rules, "conflict", "保留现状", 7, 17},
    {WriteKind::rules, "conflict", "放回原内容", 4, 10},
    {WriteKind::rules, "refusal", "保留现状", 7, 14},
    {WriteKind::codexUserLevel, "conflict", "保留现状", 1, 10},
    {WriteKind::codexUserLevel, "conflict", "放回原内容", 4, 10},
    {WriteKind::codexUserLevel, "conflict", "放回原内容", 13, 15},
    {WriteKind::codexUserLevel, "conflict", "放回原内容", 20, 22},
    {WriteKind::codexUserLevel, "refusal", "保留现状", 1, 9},
    {WriteKind::claudeCodeUserLevel, "conflict", "保留现状", 1, 10},
    {WriteKind::claudeCodeUserLevel, "conflict", "放回原内容", 4, 10},
    {WriteKind::claudeCodeUserLevel, "conflict", "放回原内容", 13, 15},
    {WriteKind::claudeCodeUserLevel, "conflict", "放回原内容", 20, 22},
    {WriteKind::claudeCodeUserLevel, "refusal", "保留现状", 1, 9},
};

// With more cuts of one choice than this, a sample of them drawn with a fixed seed.
constexpr std::size_t kSampledCuts = 24;

TEST(ChoiceCrashTable, ProjectSkillsByCopy) {
  runChoiceCrashTable(WriteKind::skillsByCopy, kAwaitingChoiceJournal, kSampledCuts);
}

TEST(ChoiceCrashTable, ProjectSkillsByLink) {
  runChoiceCrashTable(WriteKind::skillsByLink, kAwaitingChoiceJournal, kSampledCuts);
}

TEST(ChoiceCrashTable, ProjectRules) { runChoiceCrashTable(WriteKind::rules, kAwaitingChoiceJournal, kSampledCuts); }

TEST(ChoiceCrashTable, ProjectMCP) {
  runChoiceCrashTable(WriteKind::projectMCP, kAwaitingChoiceJournal, kSampledCuts);
}

TEST(ChoiceCrashTable, CodexUserLevel) {
  runChoiceCrashTable(WriteKind::codexUserLevel, kAwaitingChoiceJournal, kSampledCuts);
}

TEST(ChoiceCrashTable, ClaudeCodeUserLevel) {
  runChoiceCrashTable(WriteKind::claudeCodeUserLevel, kAwaitingChoiceJournal, kSampledCuts);
}

}  // namespace
}  // namespace lumarc::testing::choicetable
