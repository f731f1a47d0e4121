// The plan sheet of every kind of plan the planners make, read in English: project plans by link and by copy
// for both hosts, user-level plans by link and by copy, their undo and restore, and MCP plans for both hosts.
// Plugin plans are read the same way beside the other plugin tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "LumarcApp/Model/Plans/PlanReview.hpp"
#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcApp/Model/UserLevel/GlobalConfigurationModel.hpp"
#include "LumarcAppTests/TestSupport/EnglishSheet.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

// GoogleTest builds a new fixture for each test, so no selection or applied plan carries over from
// one test to the next. Inside a test the loop passes share one model, and what an earlier pass
// did is still there in a later one.
class PlanSheetWording : public testing::ModelWorld {
 protected:
  // The home variable is set and the personal skill added before the model is built, so the tests
  // can select the skill without refreshing the model first.
  PlanSheetWording() {
    homes.environment.set("LUMARC_HOME", homes.home().string());
    skill = addPersonalSkill("writer");
    model = homes.model(std::nullopt);
  }

  // The assertion guards the dereference below it, but a fatal assertion in a helper returns from
  // the helper alone and the calling test goes on. The model's last message key is printed because
  // it can tell why no plan was made.
  void expectEnglish(const std::optional<StoredDeploymentPlan>& plan, const std::string& what) {
    ASSERT_TRUE(plan.has_value()) << what << ": " << model->actionMessage().key().toStdString();
    testing::expectAnEnglishSheet(*plan, homes.paths(), *homes.now, what);
  }

  SkillEntry skill;
  // Declared last and so destroyed first, while the skill and the homes in the base class still
  // exist.
  std::unique_ptr<AppModel> model;
};

// Each pass plans, applies, and then plans the removal, so the sheet is read both for placing
// files and for taking them away.
TEST_F(PlanSheetWording, ProjectPlansByLinkAndByCopyForBothHosts) {
  for (const auto& [method, name] : {std::pair{SkillInstallMethod::symlink, "link"},
                                     std::pair{SkillInstallMethod::copy, "copy"}}) {
    // Each method has its own folder, named "link" or "copy", so the copy pass plans for a project
    // the link pass has not written to.
    fs::create_directories(projectFolder(name));
    ASSERT_TRUE(model->registerProject(projectFolder(name)));
    model->toggleSkill(skill);
    model->toggleInstructionID("base-zh");
    model->toggleAgent(AgentHost::claude);
    model->setSkillInstallMethod(method);
    model->prepareDeploymentPlan();
    expectEnglish(model->preparedPlan(), std::string("project plan by ") + name);
    // The plan has to be really applied here, since the removal plan below is about what it
    // placed. A failure ends the test.
    ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();

    // Deselecting the skill removes what the applied plan placed.
    model->toggleSkill(skill);
    model->prepareDeploymentPlan();
    // The removal is read but not applied.
    expectEnglish(model->preparedPlan(), std::string("removal after ") + name);
  }
}

// Two passes cover both methods and both hosts by pairing them: symlink with Codex, copy with
// Claude Code. The crossed pairs are not run here.
TEST_F(PlanSheetWording, UserLevelPlansTheirUndoAndTheirRestore) {
  for (const auto& [method, host] : {std::pair{SkillInstallMethod::symlink, MCPHost::codex},
                                     std::pair{SkillInstallMethod::copy, MCPHost::claudeCode}}) {
    GlobalConfigurationModel& page = model->globalConfiguration();
    page.selectHost(host);
    page.setInstallMethod(method);
    page.setSkill(skill.id, true);
    page.setInstruction("base-zh", true);
    // Unlike the project planner, the page returns its plan to the caller instead of leaving it in
    // the model.
    std::optional<StoredDeploymentPlan> deployment = page.prepareDeployment();
    expectEnglish(deployment, "user-level deployment");
    // Handing the plan to the model is what lets the shared approve step apply it. The sheet is
    // checked before this line because the move leaves the local plan's content unspecified.
    model->setPreparedPlan(std::move(deployment));
    ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();

    // The plan was applied through the model, so the page is refreshed before its list of
    // operations is read. The assertion then guards the call to front().
    page.refresh();
    ASSERT_FALSE(page.operations().empty());
    // Undo and restore are both prepared but not applied, so the second is planned from the same
    // installed state as the first.
    expectEnglish(page.prepareUndo(page.operations().front().id()), "user-level undo");
    expectEnglish(page.prepareRestore(GlobalRestoreMode::baseline), "user-level restore");
  }
}

// A user-level plan says once, under its rows, that it affects every project, and puts the licence of each
// skill it installs before the reviewer in the line a project plan has for it.
TEST_F(PlanSheetWording, AUserLevelPlanSaysItsScopeOnceAndTheLicenceOfItsSkills) {
  // A project plan with the same skill serves as the reference: it shows that the licence has a
  // line of its own there, before the user-level plans are held to the same.
  fs::create_directories(projectFolder("alpha"));
  ASSERT_TRUE(model->registerProject(projectFolder("alpha")));
  model->toggleSkill(skill);
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();
  const PlanReview project = PlanReview::of(model->preparedPlan(), homes.paths(), *homes.now);
  // Drawn in the language in force, the same one the review above was made in, so the two texts
  // can be compared.
  const QString licence = L10n::tr(UserFacingText::planNote(skill.licenceNote()).text);
  // Splitting first makes this a match of a whole line; searching the unsplit text would also
  // accept the licence inside a longer sentence.
  ASSERT_TRUE(project.information.split(u'\n').contains(licence)) << project.information.toStdString();

  for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    SCOPED_TRACE(toString(host));
    GlobalConfigurationModel& page = model->globalConfiguration();
    page.selectHost(host);
    page.setSkill(skill.id, true);
    // The plan is prepared once per host and then reviewed in both languages, so the wording has
    // to come from the review and not from the moment of planning.
    const std::optional<StoredDeploymentPlan> plan = page.prepareDeployment();
    ASSERT_TRUE(plan.has_value());
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      // The language must be chosen before the review is built, because the review holds text that
      // is already drawn.
      const testing::ScopedLanguage chosen(language);
      const PlanReview review = PlanReview::of(plan, homes.paths(), *homes.now);
      EXPECT_TRUE(review.showsUserLevelNotice);
      // The flag alone stands for the scope notice. The two checks below search for the sentence
      // as a substring, so it may not appear even as part of another warning or information line.
      const QString scope = L10n::text(kUserLevelNotice.toString());
      EXPECT_FALSE(review.warnings.contains(scope)) << review.warnings.toStdString();
      EXPECT_FALSE(review.information.contains(scope)) << review.information.toStdString();
      EXPECT_TRUE(review.information.split(u'\n').contains(L10n::tr(UserFacingText::planNote(skill.licenceNote()).text)))
          << review.information.toStdString();
    }
  }
}

TEST_F(PlanSheetWording, MCPPlansForBothHosts) {
  // Gives Codex a configuration file that already has content, so its entry is planned as an
  // addition to an existing file.
  testing::writeFile(homes.home() / ".codex" / "config.toml", "model = \"o3\"\n");
  for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    // Both hosts get the same draft apart from the host field. The environment list holds a
    // variable name, without a value.
    MCPConfigurationDraft draft;
    draft.name = "files";
    draft.host = host;
    draft.scope = MCPConfigurationScope::user;
    draft.transport = "stdio";
    draft.commandOrURL = "npx";
    draft.args = {"-y", "server-filesystem"};
    draft.envKeys = {"FILES_ROOT"};
    ASSERT_TRUE(model->makeMCPConfigPlan(draft, std::nullopt, false, false))
        << toString(host) << ": " << model->actionMessage().key().toStdString();
    expectEnglish(model->preparedPlan(), "MCP addition");
  }
}

// What an MCP plan promises about credentials, in both languages and for both hosts: the names as each host
// uses them, "nothing secret is copied" only where that holds, and an orange note naming the file where an
// argument that looks like a credential would be stored as plain text. The entry lists the names Codex
// forwards and the variable whose value becomes an HTTP server's bearer token.
TEST_F(PlanSheetWording, MCPPlansSayWhereACredentialWouldBeStoredAsPlainText) {
  testing::writeFile(homes.home() / ".codex" / "config.toml", "model = \"o3\"\n");
  struct Case {
    const char* why;
    MCPHost host;
    std::string transport;
    std::vector<std::string> args;
    std::vector<std::string> envKeys;
    // Decides most expectations below: false wants the note that nothing secret is copied and no
    // warning, true wants the warning and no such note.
    bool plainText;
    // Whole lines that the plan's entry must contain, not fragments.
    QStringList entryHas;  // in Chinese
  };
  const std::vector<Case> cases = {
      {"Codex stdio, names only",
       MCPHost::codex,
       "stdio",
       {"-y"},
       {"A_ROOT", "B_TOKEN"},
       false,
       {u"环境变量 A_ROOT"_s, u"环境变量 B_TOKEN"_s}},
      {"Codex stdio, --api-key V",
       MCPHost::codex,
       "stdio",
       {"--api-key", "sk-live-1"},
       {},
       true,
       {u"参数 <已隐藏>"_s}},
      {"Codex HTTP, one token variable",
       MCPHost::codex,
       "streamable-http",
       {},
       {"GH_TOKEN"},
       false,
       {u"Bearer 令牌取自环境变量 GH_TOKEN"_s}},
      {"Claude Code stdio, names only",
       MCPHost::claudeCode,
       "stdio",
       {"-y"},
       {"A_ROOT"},
       false,
       {u"环境变量 A_ROOT"_s}},
      {"Claude Code stdio, --api-key V",
       MCPHost::claudeCode,
       "stdio",
       {"--api-key", "sk-live-1"},
       {},
       true,
       {u"参数 <已隐藏>"_s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    MCPConfigurationDraft draft;
    draft.name = "files";
    draft.host = c.host;
    draft.scope = MCPConfigurationScope::user;
    draft.transport = c.transport;
    // One draft field holds either the command or the server address, depending on the transport.
    draft.commandOrURL = c.transport == "stdio" ? "npx" : "https://mcp.example.com/v1";
    draft.args = c.args;
    draft.envKeys = c.envKeys;
    ASSERT_TRUE(model->makeMCPConfigPlan(draft, std::nullopt, false, false))
        << model->actionMessage().key().toStdString();
    // A copy, so the same plan is reviewed in Chinese and then in English.
    const StoredDeploymentPlan stored = *model->preparedPlan();
    // The path is taken from the plan itself, so the warning is checked against the file this plan
    // names and the test needs no host paths of its own.
    const QString file = QString::fromStdString(stored.plan.metadata->at("configPath"));

    const testing::ScopedLanguage chinese(AppLanguage::chinese);
    const PlanReview review = PlanReview::of(stored, homes.paths(), *homes.now);
    const QString names = c.host == MCPHost::codex
                              ? u"只写入环境变量名称，由 Codex 从你的环境转发；不读取或复制密钥值。"_s
                              : u"只写入环境变量引用，不读取或复制密钥值。"_s;
    // Comparing with the negated flag checks both directions: the note must be there for plans
    // with names only and must be gone when an argument would be stored in plain text.
    EXPECT_EQ(review.information.contains(names), !c.plainText) << review.information.toStdString();
    // The phrase is common to both hosts' sentences. The check above looks for this host's
    // sentence alone, so this one also rules out the other host's promise on a plain-text plan.
    EXPECT_FALSE(review.information.contains(u"不读取或复制密钥值"_s) && c.plainText);
    EXPECT_EQ(review.warnings.contains(u"疑似凭据写在参数中，将以明文写入 "_s + file + u"；请改用环境变量。"_s),
              c.plainText)
        << review.warnings.toStdString();
    const PlanContent content = PlanContent::of(stored);
    // Fatal because front() is called on the sections below, which would be undefined for an empty
    // list.
    ASSERT_EQ(content.sections.size(), 1u);
    for (const QString& line : c.entryHas) {
      EXPECT_TRUE(content.sections.front().lines.contains(line)) << line.toStdString();
    }
    // The lines are joined to search for the value as a substring, so it may not show up inside a
    // longer line either. For the --api-key cases the entry shows the hidden marker instead.
    EXPECT_FALSE(content.sections.front().lines.join(u'\n').contains(u"sk-live-1"_s));

    // Takes over from the Chinese choice, which is still in scope, until the end of this pass.
    // Reviews and contents built from here on are in English.
    const testing::ScopedLanguage english(AppLanguage::english);
    const PlanReview inEnglish = PlanReview::of(stored, homes.paths(), *homes.now);
    EXPECT_EQ(inEnglish.information.contains(u"never read or copied"_s), !c.plainText)
        << inEnglish.information.toStdString();
    // Forwarding is particular to Codex: for names only, Codex gives true here, while Claude Code
    // gives false although the check above is true for it.
    EXPECT_EQ(inEnglish.information.contains(u"Codex forwards them from your environment"_s),
              !c.plainText && c.host == MCPHost::codex);
    EXPECT_EQ(inEnglish.warnings.contains(u"will be stored as plain text in "_s + file), c.plainText)
        << inEnglish.warnings.toStdString();
    if (c.transport != "stdio") {
      // The content is built again because the one above was drawn in Chinese.
      EXPECT_TRUE(PlanContent::of(stored).sections.front().lines.contains(
          u"Bearer token from environment variable GH_TOKEN"_s));
    }
  }
}

}  // namespace
}  // namespace lumarc
