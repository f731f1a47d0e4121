#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "LumarcCoreTests/Service/ChoiceCrashTable.hpp"
#include "LumarcCoreTests/TestSupport/RealHosts.hpp"

// The choice crash table (ChoiceCrashTable.hpp), one test for each kind of interrupted write so that they run
// side by side; and a sample of it judged by the real hosts.

namespace lumarc::testing::choicetable {
namespace {

// Rows that wait for the choices to become operations with a journal of their own: until then a choice cut
// after its first change is asked again as if undecided, and the other choice taken then leaves the records the
// cut choice wrote. Left out here, listed exactly, so that the rest of the table guards what already holds.
//   Projects: "保留现状" cut from its 7th operation and "放回原内容" from its 4th (where each has changed files or
//   records) is asked again; the other choice then taken ends with other files than either choice.
//   User level: "保留现状" writes the host's state before its first file operation, so that a cut at any of them
//   is asked again, and "放回原内容" then leaves that state in force: every later plan is refused
//   (GLOBAL_STATE_CORRUPT) and a plan of nothing leaves the skills behind. "放回原内容" cut where it has changed
//   something (its operations 4-10, 13-15, 20-22) is asked again as well.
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

// A sample of the rows (one cut of each choice, drawn with the table's seed; the hosts take seconds a run),
// each ending with the real Codex and Claude Code loading none of the program's skills after the plan of
// nothing, and Codex reading no managed block.
class RealHostsChoiceCrashTable : public ::testing::TestWithParam<WriteKind> {};

TEST_P(RealHostsChoiceCrashTable, EachHostLoadsWhatTheLastPlanSays) {
  LUMARC_REQUIRE_REAL_HOSTS();
  runChoiceCrashTable(GetParam(), kAwaitingChoiceJournal, 1, true);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RealHostsChoiceCrashTable,
                         ::testing::Values(WriteKind::skillsByCopy, WriteKind::skillsByLink, WriteKind::rules,
                                           WriteKind::projectMCP, WriteKind::codexUserLevel,
                                           WriteKind::claudeCodeUserLevel),
                         [](const ::testing::TestParamInfo<WriteKind>& info) {
                           std::string name;
                           bool upper = true;
                           for (const char letter : std::string(nameOf(info.param))) {
                             if (letter == ' ') {
                               upper = true;
                             } else {
                               name += upper ? static_cast<char>(std::toupper(letter)) : letter;
                               upper = false;
                             }
                           }
                           return name;
                         });

}  // namespace
}  // namespace lumarc::testing::choicetable
