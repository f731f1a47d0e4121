/*
 * Pins the fixed texts and raw values of the navigation sections and agent hosts. One table gives
 * each section's raw value, titles, symbol and shortcut, and is walked in step with
 * kAllNavigationItems, so it checks the order too. The groups are then checked against those same
 * shortcuts, and the parsers against near misses. Changing a raw value, a digit or the order means
 * changing the tables here as well.
 */
#include <gtest/gtest.h>

#include <set>

#include "LumarcApp/Model/State/AgentHost.hpp"
#include "LumarcApp/Model/State/NavigationItem.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::InBothLanguages;
using testing::inBothLanguages;
using enum NavigationItem;

// The title is given in both languages, the subtitle only in Chinese; its English text is merely
// required to be different.
struct SectionCase {
  NavigationItem item;
  const char* rawValue;
  QString title;
  QString subtitle;
  QString systemImage;
  QString shortcut;
  QString englishTitle;
};

TEST(NavigationItem, SectionsInDeclarationOrderWithTheirTexts) {
  const std::vector<SectionCase> cases = {
      {globalConfiguration, "globalConfiguration", u"全局配置"_s, u"管理当前用户的技能与规则"_s, u"globe"_s,
       u"9"_s, u"User Level"_s},
      {projects, "projects", u"项目"_s, u"选择技能，预览并写入项目"_s, u"square.stack.3d.up"_s, u"1"_s,
       u"Project"_s},
      {skills, "skills", u"技能库"_s, u"查找、阅读和编辑技能"_s, u"wand.and.stars"_s, u"2"_s,
       u"Skill Library"_s},
      {mcp, "mcp", u"MCP 服务"_s, u"管理 Codex 与 Claude Code 连接"_s,
       u"point.3.connected.trianglepath.dotted"_s, u"3"_s, u"MCP Server"_s},
      {plugins, "plugins", u"插件"_s, u"查看插件与运行风险"_s, u"puzzlepiece.extension"_s, u"7"_s,
       u"Plugins"_s},
      {sources, "sources", u"技能来源"_s, u"从仓库发现更多技能"_s, u"arrow.down.doc"_s, u"6"_s,
       u"Skill Sources"_s},
      {presets, "presets", u"预设"_s, u"保存组合，用于不同项目"_s, u"rectangle.3.group"_s, u"4"_s,
       u"Presets"_s},
      {templates, "templates", u"AGENTS 片段"_s, u"用于项目或全局的 AGENTS.md 片段"_s,
       u"text.badge.checkmark"_s, u"5"_s, u"AGENTS Fragments"_s},
      {aiAccess, "aiAccess", u"AI 接入"_s, u"让 AI 帮你准备配置计划"_s, u"bubble.left.and.bubble.right"_s,
       u"8"_s, u"AI Access"_s},
      {settings, "settings", u"设置"_s, u"外观与语言"_s, u"gearshape"_s, u","_s, u"Settings"_s},
  };
  // Has to stop the test on a mismatch, because the loop indexes both lists by the same number.
  ASSERT_EQ(kAllNavigationItems.size(), cases.size());
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const SectionCase& test = cases[index];
    EXPECT_EQ(kAllNavigationItems[index], test.item) << test.rawValue;
    EXPECT_EQ(toString(test.item), test.rawValue);
    EXPECT_EQ(parseNavigationItem(test.rawValue), test.item);
    EXPECT_EQ(systemImage(test.item), test.systemImage);
    EXPECT_EQ(keyboardShortcut(test.item), test.shortcut);
    // The lambda is run once per language, so the title has to be looked up inside it; one fetched
    // beforehand would be the same text twice.
    EXPECT_EQ(inBothLanguages([&] { return title(test.item); }),
              (InBothLanguages{test.title, test.englishTitle}));
    const InBothLanguages subtitles = inBothLanguages([&] { return subtitle(test.item); });
    EXPECT_EQ(subtitles.chinese, test.subtitle);
    EXPECT_NE(subtitles.english, test.subtitle) << "every subtitle has an English text";
  }
}

TEST(NavigationItem, GroupsHoldEveryGroupedSectionOnceWithNineDifferentDigits) {
  const std::vector<NavigationGroup> expected = {
      {u"配置"_s, {globalConfiguration, projects, presets}},
      {u"技能与规则"_s, {skills, templates, sources}},
      {u"AI 工具"_s, {mcp, plugins, aiAccess}},
  };
  EXPECT_EQ(navigationGroups(), expected);
  // insert reports false in its second member when a section is already there, which catches one
  // listed in two groups.
  std::set<NavigationItem> grouped;
  std::set<QString> digits;
  for (const NavigationGroup& group : navigationGroups()) {
    for (const NavigationItem item : group.items) {
      EXPECT_TRUE(grouped.insert(item).second) << toString(item);
      digits.insert(keyboardShortcut(item));
    }
  }
  // Settings stays outside the groups and has a comma as its shortcut, so it takes none of the
  // digits.
  EXPECT_FALSE(grouped.contains(settings));
  // Three groups of three sections give nine insertions. The set holds nine digits only if no two
  // sections share one.
  EXPECT_EQ(digits,
            (std::set<QString>{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s}));
}

// Parsing neither trims nor ignores case: " projects" and "AIAccess" are refused, and so is the
// empty text.
TEST(NavigationItemAndAgentHost, RawValuesMatchOnlyExactly) {
  for (const char* text : {"Projects", "PROJECTS", "project", " projects", "aiaccess", "AIAccess", ""}) {
    EXPECT_EQ(parseNavigationItem(text), std::nullopt) << text;
  }
  // Every host has to survive the way to text and back, so a host added later needs an entry in
  // both directions.
  for (const AgentHost host : kAllAgentHosts) EXPECT_EQ(parseAgentHost(toString(host)), host);
  EXPECT_EQ(toString(AgentHost::codex), "Codex");
  EXPECT_EQ(toString(AgentHost::claude), "Claude Code");
  // A host's raw value is its display name. The hyphenated identifier "claude-code" has to go
  // through displayAgentNames first.
  for (const char* text : {"codex", "claude code", "claude-code", "Claude", ""}) {
    EXPECT_EQ(parseAgentHost(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace lumarc
