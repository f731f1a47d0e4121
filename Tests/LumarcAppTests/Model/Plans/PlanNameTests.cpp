// What a waiting plan is called where plans are listed: by what it does (the skills it adds, replaces and
// removes, the rule files whose block it writes or removes), its project, the hosts it reaches and when it was
// made; never by its identifier or digest, so that two plans of one project read differently.

#include <gtest/gtest.h>

#include "LumarcApp/Model/Plans/PlanName.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcAppTests/TestSupport/PlanFixtures.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::PlanFixture;

const Date kCreated = std::chrono::sys_days(std::chrono::March / 1 / 2026) + std::chrono::hours(9);
const std::string kHash(64, 'a');
const std::string kOtherHash(64, 'b');

class PlanNames : public ::testing::Test {
 protected:
  PlanFixture project() const { return PlanFixture(temp.path(), "skill-deployment", kCreated); }
  // The receipt of the state a project plan leaves: the rule blocks it keeps.
  static void keepsRulesOf(PlanFixture& fixture, std::map<std::string, std::string> rules) {
    fixture.stored.plan.ownershipReceipt = ProjectOwnershipReceipt{kHash, {}, std::move(rules)};
  }

  testing::TemporaryDirectory temp;
};

struct NameCase {
  const char* name;
  std::function<void(PlanFixture&)> build;
  QString chineseTitle;
  QString englishTitle;
  QStringList hosts;  // as the context names them
};

TEST_F(PlanNames, AProjectPlanIsNamedByWhatItAddsAndRemovesForWhichHostsAndWhen) {
  const std::vector<NameCase> cases = {
      {"a skill for both hosts and rules written",
       [](PlanFixture& f) {
         f.change("add", ".agents/skills/writer", std::nullopt, kHash)
             .change("add", ".claude/skills/writer", std::nullopt, kHash)
             .change("update", "AGENTS.md", kOtherHash, kHash)
             .change("update", "lumarc.lock.json", kOtherHash, kHash, "project-state");
         keepsRulesOf(f, {{"AGENTS.md#project-rules", kHash}});
       },
       u"添加技能 writer；写入规则到 AGENTS.md"_s, u"Adds skills: writer; writes rules into AGENTS.md"_s,
       {u"Codex"_s, u"Claude Code"_s}},
      {"a skill replaced, one removed, the rules taken out",
       [](PlanFixture& f) {
         f.change("update", ".claude/skills/writer", kOtherHash, kHash)
             .change("remove", ".claude/skills/old-notes", kHash, std::nullopt)
             .change("update", "CLAUDE.md", kOtherHash, kHash);
         keepsRulesOf(f, {});
       },
       u"更新技能 writer；移除技能 old-notes；从 CLAUDE.md 移除规则"_s,
       u"Updates skills: writer; removes skills: old-notes; removes the rules from CLAUDE.md"_s,
       {u"Claude Code"_s}},
      {"many skills: three named, then how many in all",
       [](PlanFixture& f) {
         for (const char* slug : {"alpha", "beta", "gamma", "delta", "epsilon"}) {
           f.change("add", std::string(".agents/skills/") + slug, std::nullopt, kHash);
         }
       },
       u"添加技能 alpha、beta、gamma 等共 5 个"_s, u"Adds skills: alpha, beta, gamma and more, 5 in all"_s,
       {u"Codex"_s}},
      {"rules without a receipt to tell",
       [](PlanFixture& f) { f.change("update", "AGENTS.md", kOtherHash, kHash); },
       u"更新 AGENTS.md 中的规则"_s, u"Updates the rules in AGENTS.md"_s, {u"Codex"_s}},
      {"only the program's own records",
       [](PlanFixture& f) { f.change("update", "lumarc.lock.json", kOtherHash, kHash, "project-state"); },
       u"只更新鸾匣的项目记录"_s, u"Updates only Lumarc's record of the project"_s, {}},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlanFixture fixture = project();
    c.build(fixture);
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      testing::ScopedLanguage chosen(language);
      const PlanName name = PlanName::of(fixture.stored);
      EXPECT_EQ(name.title, language == AppLanguage::chinese ? c.chineseTitle : c.englishTitle);
      QStringList context{u"target"_s};
      if (!c.hosts.isEmpty()) context.append(c.hosts.join(L10n::text(u"、"_s)));
      context.append(L10n::tr(LocalizedText(u"生成于 %@"_s, {L10n::date(kCreated)})));
      EXPECT_EQ(name.context, context.join(u" · "_s));
      for (const QString& text : {name.title, name.context}) {
        EXPECT_FALSE(text.contains(QString::fromStdString(fixture.stored.plan.digest)));
        EXPECT_FALSE(text.contains(QString::fromStdString(fixture.stored.plan.id.string())));
      }
    }
  }
}

// Two plans of one project made from two drafts: the one adding the rules and the one taking them out again
// read differently, and a plan made later says when.
TEST_F(PlanNames, TwoPlansOfOneProjectAreToldApart) {
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  PlanFixture adding = project();
  adding.change("add", ".agents/skills/writer", std::nullopt, kHash).change("update", "AGENTS.md", kOtherHash, kHash);
  keepsRulesOf(adding, {{"AGENTS.md#project-rules", kHash}});
  PlanFixture removing(temp.path(), "skill-deployment", kCreated + std::chrono::minutes(7));
  removing.change("update", "AGENTS.md", kHash, kOtherHash);
  keepsRulesOf(removing, {});
  const PlanName first = PlanName::of(adding.stored);
  const PlanName second = PlanName::of(removing.stored);
  EXPECT_NE(first.title, second.title);
  EXPECT_NE(first.context, second.context);
  EXPECT_TRUE(second.context.startsWith(u"target · Codex · "_s)) << second.context.toStdString();
}

TEST_F(PlanNames, PlansOfOtherKindsAreNamedByTheirServerPluginOrHost) {
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  const QString made = L10n::tr(LocalizedText(u"生成于 %@"_s, {L10n::date(kCreated)}));
  struct KindCase {
    const char* name;
    std::string planType;
    std::map<std::string, std::string> metadata;
    QString title;
    QString context;
  };
  const std::vector<KindCase> cases = {
      {"an MCP server of a project",
       "mcp-configuration",
       {{"mcpAction", "upsert"}, {"host", "codex"}, {"scope", "project"}, {"serverName", "github"}},
       u"写入 MCP 服务 github"_s,
       u"target · Codex · "_s + made},
      {"an MCP server of the user removed",
       "mcp-configuration",
       {{"mcpAction", "remove"}, {"host", "claude-code"}, {"scope", "user"}, {"serverName", "db"}},
       u"移除 MCP 服务 db"_s,
       u"当前用户 · Claude Code · "_s + made},
      {"a plugin",
       "plugin-lifecycle",
       {{"pluginAction", "install"}, {"pluginHost", "claude-code"}, {"pluginID", "notes@market"},
        {"pluginScope", "project"}},
       u"安装插件 notes@market"_s,
       u"当前项目 · Claude Code · "_s + made},
      {"the user level",
       "global-configuration",
       {{"globalHost", "codex"}, {"globalAction", "deploy"}},
       u"更新全局配置（1 项变更）"_s,
       u"当前用户 · Codex · "_s + made},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlanFixture fixture(temp.path(), c.planType, kCreated);
    for (const auto& [key, value] : c.metadata) fixture.meta(key, value);
    fixture.change("update", "config.toml", kOtherHash, kHash);
    const PlanName name = PlanName::of(fixture.stored);
    EXPECT_EQ(name.title, c.title);
    EXPECT_EQ(name.context, c.context);
  }
}

}  // namespace
}  // namespace lumarc
