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

// With more cuts of one choice than this, a sample of them drawn with a fixed seed.
constexpr std::size_t kSampledCuts = 24;

TEST(ChoiceCrashTable, ProjectSkillsByCopy) {
  runChoiceCrashTable(WriteKind::skillsByCopy, kSampledCuts);
}

TEST(ChoiceCrashTable, ProjectSkillsByLink) {
  runChoiceCrashTable(WriteKind::skillsByLink, kSampledCuts);
}

TEST(ChoiceCrashTable, ProjectRules) { runChoiceCrashTable(WriteKind::rules, kSampledCuts); }

TEST(ChoiceCrashTable, ProjectMCP) {
  runChoiceCrashTable(WriteKind::projectMCP, kSampledCuts);
}

TEST(ChoiceCrashTable, CodexUserLevel) {
  runChoiceCrashTable(WriteKind::codexUserLevel, kSampledCuts);
}

TEST(ChoiceCrashTable, ClaudeCodeUserLevel) {
  runChoiceCrashTable(WriteKind::claudeCodeUserLevel, kSampledCuts);
}

// A sample of the rows (one cut of each choice, drawn with the table's seed; the hosts take seconds a run),
// each ending with the real Codex and Claude Code loading none of the program's skills after the plan of
// nothing, and Codex reading no managed block.
class RealHostsChoiceCrashTable : public ::testing::TestWithParam<WriteKind> {};

TEST_P(RealHostsChoiceCrashTable, EachHostLoadsWhatTheLastPlanSays) {
  LUMARC_REQUIRE_REAL_HOSTS();
  runChoiceCrashTable(GetParam(), 1, true);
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
