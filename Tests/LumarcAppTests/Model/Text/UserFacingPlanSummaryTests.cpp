/*
 * Checks the sentences shown to users for plan summaries, scope labels and inheritance messages,
 * in Chinese and in English. Each test holds a table of stored Chinese text with the two expected
 * results, and a loop runs the conversion inside inBothLanguages and compares the pair at once.
 * Chinese output is checked too because some rules reword it and do not merely translate it. Text
 * that fits no rule is expected back unchanged in both languages, so many rows exist to pin near
 * misses.
 */
#include <gtest/gtest.h>

#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::InBothLanguages;
using testing::inBothLanguages;

// One row per input. The what text identifies the row in a failure, since inputs that differ by a
// carriage return or a digit's width are hard to tell apart when printed. Where no rule should
// apply, chinese and english both repeat the input.
struct SummaryCase {
  const char* what;
  const char* unifiedDiff;
  QString chinese;
  QString english;
};

// Varies the diff text alone and keeps the other arguments fixed, so a difference between two rows
// can come only from unifiedDiff.
QString summary(const char* unifiedDiff) {
  return UserFacingText::planSummary(PlannedChange("add", "x", std::nullopt, "hash", unifiedDiff));
}

// A rule has to fit from the start of a line to its end: "复制 3 个文件到 " has a count but no path and
// stays as it is, as does a path ending in a carriage return. Captured text is carried over
// literally, so "%@" in a path survives. Lines are converted one by one and line feeds are kept:
// "追加受管块 a\n卸载：p\n" becomes two rewritten lines and still ends with a line feed.
TEST(UserFacingText, PlanSummaryLinesAreRewrittenByTheFirstRuleThatFitsTheWholeLine) {
  const std::vector<SummaryCase> cases = {
      {"copy", "复制 3 个文件到 .agents/skills/demo", u"复制 3 个文件到 .agents/skills/demo"_s,
       u"Copy files (3) to .agents/skills/demo"_s},
      {"copy with a path holding %@", "复制 12 个文件到 a/%@/b", u"复制 12 个文件到 a/%@/b"_s,
       u"Copy files (12) to a/%@/b"_s},
      {"copy without digits", "复制 x 个文件到 a", u"复制 x 个文件到 a"_s, u"复制 x 个文件到 a"_s},
      {"copy with full-width digits", "复制 ３ 个文件到 a", u"复制 ３ 个文件到 a"_s, u"复制 ３ 个文件到 a"_s},
      {"copy without a path", "复制 3 个文件到 ", u"复制 3 个文件到 "_s, u"复制 3 个文件到 "_s},
      {"copy with a carriage return in the path", "复制 3 个文件到 a\r", u"复制 3 个文件到 a\r"_s,
       u"复制 3 个文件到 a\r"_s},
      {"removed managed skill", "移除未漂移的受管技能 .claude/skills/demo；操作备份可用于撤销",
       u"移除鸾匣写入的技能 .claude/skills/demo；可从操作备份恢复"_s,
       u"Remove the skill written by Lumarc .claude/skills/demo; it can be restored from the operation backup"_s},
      {"removed managed skill without a path", "移除未漂移的受管技能 ；操作备份可用于撤销",
       u"移除未漂移的受管技能 ；操作备份可用于撤销"_s, u"移除未漂移的受管技能 ；操作备份可用于撤销"_s},
      {"appended block", "追加受管块 project-rules", u"添加鸾匣维护的规则 project-rules"_s,
       u"Add rules maintained by Lumarc project-rules"_s},
      {"replaced block", "替换受管块 project-rules", u"更新鸾匣维护的规则 project-rules"_s,
       u"Update rules maintained by Lumarc project-rules"_s},
      {"removed block", "移除受管块 a b", u"移除鸾匣维护的规则 a b"_s,
       u"Remove rules maintained by Lumarc a b"_s},
      {"plugin command", "卸载：demo@market", u"卸载: demo@market"_s, u"Uninstall: demo@market"_s},
      {"plugin command with nothing after the colon", "安装：", u"安装: "_s, u"Install: "_s},
      {"plugin command with an ASCII colon", "卸载:demo", u"卸载:demo"_s, u"卸载:demo"_s},
      {"MCP server", "新增 Codex 用户 MCP Server docs", u"新增 Codex 用户 MCP 服务 docs"_s,
       u"Add Codex User MCP Server docs"_s},
      {"MCP server of Claude Code in a project", "删除 Claude Code 项目 MCP Server a b",
       u"删除 Claude Code 项目 MCP 服务 a b"_s, u"Delete Claude Code Project MCP Server a b"_s},
      {"MCP server of another host", "新增 Gemini 用户 MCP Server docs",
       u"新增 Gemini 用户 MCP Server docs"_s, u"新增 Gemini 用户 MCP Server docs"_s},
      {"a line the table knows", "写入固定 desired 状态", u"写入固定 desired 状态"_s,
       u"Write the pinned desired state"_s},
      {"two lines and a trailing line feed", "追加受管块 a\n卸载：p\n", u"添加鸾匣维护的规则 a\n卸载: p\n"_s,
       u"Add rules maintained by Lumarc a\nUninstall: p\n"_s},
      {"empty", "", u""_s, u""_s},
  };
  // The lambda delays the call, so the summary is built inside the helper and not beforehand, when
  // a single language would be in force. EXPECT_EQ lets the loop go on after a mismatch, so one
  // run reports every failing row.
  for (const SummaryCase& test : cases) {
    EXPECT_EQ(inBothLanguages([&] { return summary(test.unifiedDiff); }),
              (InBothLanguages{test.chinese, test.english}))
        << test.what;
  }
}

struct LabelCase {
  const char* text;
  QString chinese;
  QString english;
};

// The separator is a middle dot with a space on both sides. "项目 · a · 用户" becomes "Project · a ·
// 用户": the last piece stays Chinese although the same word would be translated in first place.
// "用户·a" has no spaces, so it counts as one unknown piece and is left alone.
TEST(UserFacingText, ScopeLabelsTranslateOnlyTheirFirstPiece) {
  const std::vector<LabelCase> cases = {
      {"用户 · /home/u/.codex/config.toml", u"用户 · /home/u/.codex/config.toml"_s,
       u"User · /home/u/.codex/config.toml"_s},
      {"项目 · a · 用户", u"项目 · a · 用户"_s, u"Project · a · 用户"_s},
      {"项目", u"项目"_s, u"Project"_s},
      {"用户·a", u"用户·a"_s, u"用户·a"_s},
      {"", u""_s, u""_s},
  };
  for (const LabelCase& test : cases) {
    EXPECT_EQ(inBothLanguages([&] { return UserFacingText::localizedScope(test.text); }),
              (InBothLanguages{test.chinese, test.english}))
        << test.text;
  }
}

// The prefix "项目观察失败：" is replaced, and what follows is looked up separately. A reason missing
// from the table stays Chinese behind the English prefix. The prefix counts only at the start, so
// "注意：项目观察失败：x" is unchanged, while a message without it can still be translated as a whole.
TEST(UserFacingText, InheritanceMessagesOfAnUnreadableProjectTranslateTheReasonAsAKey) {
  const std::vector<LabelCase> cases = {
      {"项目观察失败：没有访问文件的权限，请检查目录权限后重试。",
       u"无法读取项目配置：没有访问文件的权限，请检查目录权限后重试。"_s,
       u"Cannot read the project configuration: There is no permission to access the file. Check the folder "
       u"permissions and try again."_s},
      {"项目观察失败：原因不在表里", u"无法读取项目配置：原因不在表里"_s,
       u"Cannot read the project configuration: 原因不在表里"_s},
      {"检查项目目录权限后重新选择项目。", u"检查项目目录权限后重新选择项目。"_s,
       u"Check the project folder's permissions, then select the project again."_s},
      {"注意：项目观察失败：x", u"注意：项目观察失败：x"_s, u"注意：项目观察失败：x"_s},
  };
  for (const LabelCase& test : cases) {
    EXPECT_EQ(inBothLanguages([&] { return UserFacingText::localizedInheritance(test.text); }),
              (InBothLanguages{test.chinese, test.english}))
        << test.text;
  }
}

}  // namespace
}  // namespace lumarc
