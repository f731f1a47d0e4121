/*
 * Keeps each window section's identifier, Chinese keys, symbol name and shortcut in one constant
 * table, indexed by the enumeration value. The accessors pick the row and copy its text out; title
 * and subtitle also pass their key through L10n::tr. Parsing works over kAllNavigationItems
 * instead, and the sidebar's groups are a separate list that has to be kept in step by hand.
 */
#include "LumarcApp/Model/State/NavigationItem.hpp"

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcCore/Records/RawValueEnum.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

struct SectionTexts {
  std::string_view rawValue;
  QStringView title;
  QStringView subtitle;
  QStringView systemImage;
  QStringView keyboardShortcut;
};

// In the order of the enumeration.
constexpr SectionTexts kSections[] = {
    {"globalConfiguration", u"全局配置", u"管理当前用户的技能与规则", u"globe", u"9"},
    {"projects", u"项目", u"选择技能，预览并写入项目", u"square.stack.3d.up", u"1"},
    {"skills", u"技能库", u"查找、阅读和编辑技能", u"wand.and.stars", u"2"},
    {"mcp", u"MCP 服务", u"管理 Codex 与 Claude Code 连接", u"point.3.connected.trianglepath.dotted", u"3"},
    {"plugins", u"插件", u"查看插件与运行风险", u"puzzlepiece.extension", u"7"},
    {"sources", u"技能来源", u"从仓库发现更多技能", u"arrow.down.doc", u"6"},
    {"presets", u"预设", u"保存组合，用于不同项目", u"rectangle.3.group", u"4"},
    {"templates", u"AGENTS 片段", u"用于项目或全局的 AGENTS.md 片段", u"text.badge.checkmark", u"5"},
    {"aiAccess", u"AI 接入", u"让 AI 帮你准备配置计划", u"bubble.left.and.bubble.right", u"8"},
    {"settings", u"设置", u"外观与语言", u"gearshape", u","},
};
// This compares only the number of rows. A row in the wrong place still compiles and gives
// sections each other's texts, so a new enumerator needs its row at the same position.
static_assert(std::size(kSections) == kAllNavigationItems.size());

// There is no range check: `mcp` has the value 3 and reads the fourth row, so the argument must be
// a declared enumerator.
const SectionTexts& texts(NavigationItem item) {
  return kSections[static_cast<std::size_t>(item)];
}

}  // namespace

std::string_view toString(NavigationItem item) noexcept {
  return texts(item).rawValue;
}

std::optional<NavigationItem> parseNavigationItem(std::string_view rawValue) {
  return rawvalue::find<NavigationItem>(kAllNavigationItems, rawValue);
}

QString titleKey(NavigationItem item) {
  return texts(item).title.toString();
}

QString subtitleKey(NavigationItem item) {
  return texts(item).subtitle.toString();
}

QString title(NavigationItem item) {
  return L10n::tr(LocalizedText(titleKey(item)));
}

QString subtitle(NavigationItem item) {
  return L10n::tr(LocalizedText(subtitleKey(item)));
}

QString systemImage(NavigationItem item) {
  return texts(item).systemImage.toString();
}

QString keyboardShortcut(NavigationItem item) {
  return texts(item).keyboardShortcut.toString();
}

const std::vector<NavigationGroup>& navigationGroups() {
  using enum NavigationItem;
  // Built on the first call and kept until the program ends, so callers may hold the returned
  // reference.
  static const std::vector<NavigationGroup> groups = {
      {u"配置"_s, {globalConfiguration, projects, presets}},
      {u"技能与规则"_s, {skills, templates, sources}},
      {u"AI 工具"_s, {mcp, plugins, aiAccess}},
  };
  return groups;
}

}  // namespace lumarc
