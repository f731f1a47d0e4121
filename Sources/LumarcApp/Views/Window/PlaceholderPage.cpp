#include "LumarcApp/Views/Window/PlaceholderPage.hpp"

#include <QEvent>
#include <QVBoxLayout>

#include "LumarcApp/Model/L10n.hpp"
#include "LumarcApp/Views/Components/EmptyState.hpp"
#include "LumarcApp/Views/Components/PageHeader.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSpacing = 18;

struct PageOpening {
  QString eyebrow;  // shown as it stands
  QString title;    // keys
  QString detail;
};

// Has no default label, so a compiler that checks enum switches can warn about a section without a
// case. The settings section must not be passed: it leaves the switch and runs into Q_UNREACHABLE,
// which is undefined behaviour in a release build. Since the constructor gets here through
// retranslate, the same holds for making a page.
PageOpening openingOf(NavigationItem section) {
  switch (section) {
    case NavigationItem::globalConfiguration:
      return {u"USER CONFIGURATION"_s, u"全局配置"_s,
              u"为当前用户配置技能与规则，影响所选 AI 工具中的全部项目。"_s};
    case NavigationItem::projects:
      return {u"PROJECT WORKSPACE"_s, u"为项目配置技能"_s,
              u"把需要的技能和规则用于本机项目。先选择配置，再审阅并批准写入。"_s};
    case NavigationItem::skills:
      return {u"SKILL CATALOG"_s, u"技能库"_s,
              u"搜索、阅读和编辑技能。要让 AI 在项目中使用技能，请到「项目」选择并预览变更。"_s};
    case NavigationItem::mcp:
      return {
          u"MCP SERVERS"_s, u"管理 AI 工具的 MCP 服务"_s,
          u"查看 Codex 和 Claude Code 的 MCP 配置。修改前先生成计划，等你在本机批准；不会读取凭据值或启动服务。"_s};
    case NavigationItem::plugins:
      return {
          u"PLUGIN INVENTORY"_s, u"插件管理"_s,
          u"查看 Claude Code 和 Codex 的本机插件。安装、启用或卸载前，先审阅命令、范围和风险；本机批准后才会执行。"_s};
    case NavigationItem::sources:
      return {u"SOURCE REGISTRY"_s, u"技能来源"_s,
              u"配置来源后同步到 ~/.ombrel，全部技能可在技能库搜索；启用时选择软链接或复制。"_s};
    case NavigationItem::presets:
      return {u"PRESETS"_s, u"用户预设"_s, u"保存常用的技能、插件、MCP 服务和规则组合，再选择项目使用。"_s};
    case NavigationItem::templates:
      return {u"AGENTS SNIPPETS"_s, u"AGENTS 片段"_s,
              u"管理可写入 AGENTS.md 或 CLAUDE.md 的AGENTS 片段。在项目页选择片段，预览并批准后写入。"_s};
    case NavigationItem::aiAccess:
      return {u"AI ACCESS"_s, u"把鸾匣接入 AI 工具"_s,
              u"让 Codex 或 Claude Code 查询技能、查看项目并准备变更计划。无需另外安装技能。"_s};
    case NavigationItem::settings:
      break;
  }
  // The settings page is built; the window never asks for its placeholder.
  Q_UNREACHABLE();
  return {};
}

}  // namespace

PlaceholderPage::PlaceholderPage(NavigationItem section, QWidget* parent)
    : QWidget(parent),
      section_(section),
      header_(new PageHeader({}, {}, {}, this)),
      emptyState_(new EmptyState(systemImage(section), {}, {}, this)) {
  // The name follows the section's own string, so each section's page can be found by a distinct
  // object name.
  setObjectName(u"page."_s + QString::fromLatin1(toString(section)));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(kSpacing);
  stack->addWidget(header_);
  // The stretch of 1 gives the empty state the height that the header leaves.
  stack->addWidget(emptyState_, 1);
  retranslate();
}

void PlaceholderPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void PlaceholderPage::retranslate() {
  const PageOpening opening = openingOf(section_);
  // The eyebrow is passed on untranslated; title and detail are keys looked up at each call.
  header_->setTexts(opening.eyebrow, L10n::text(opening.title), L10n::text(opening.detail));
  emptyState_->setTexts(L10n::text(u"此页面尚未完成"_s),
                        L10n::text(u"这一版鸾匣还没有这个页面。其他页面可以照常使用。"_s));
}

}  // namespace lumarc
