// Plugin lifecycle plans through the application model: which scope a request addresses, what the host's
// stand-in program is asked to run once the plan is approved, and the busy flag and messages around it.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/State/PluginRequestScope.hpp"
#include "LumarcAppTests/TestSupport/EnglishSheet.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcCore/Plugins/HostPrograms.hpp"
#include "LumarcCore/Plugins/PluginLifecycleManager.hpp"
#include "LumarcCoreTests/Plugins/PluginTestSupport.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;
using Scope = PluginLifecycleScope;

// The rows follow the order of precedence: the host comes first, then a recorded word the function
// recognises, then whether the manifest lies inside the selected project, with user scope when
// nothing else decides.
TEST(PluginRequestScope, FollowsTheHostTheRecordedWordAndTheSelectedProject) {
  ProjectRecord project;
  // The test creates none of these paths on disk, so the expected scopes rest on comparing the
  // path values.
  project.path = "/work/alpha";
  const auto record = [](MCPHost host, std::optional<std::string> scope, std::string manifest) {
    PluginInventoryRecord plugin;
    plugin.host = host;
    plugin.scope = std::move(scope);
    plugin.manifestPath = std::move(manifest);
    return plugin;
  };
  struct Case {
    const char* name;
    PluginInventoryRecord plugin;
    std::optional<ProjectRecord> project;
    Scope expected;
  };
  // The sibling row guards the path comparison: "/work/alpha-2" begins with the text
  // "/work/alpha", so a plain string prefix check would answer project where user is expected. An
  // unknown word such as "managed" must give the same answer as no word at all.
  const std::vector<Case> cases = {
      {"Codex, whatever its word", record(MCPHost::codex, "project", "/work/alpha/.codex-plugin/plugin.json"),
       project, Scope::user},
      {"Claude Code, recorded local", record(MCPHost::claudeCode, "local", "/cache/x/plugin.json"), project,
       Scope::local},
      {"Claude Code, recorded project", record(MCPHost::claudeCode, "project", "/cache/x/plugin.json"),
       std::nullopt, Scope::project},
      {"Claude Code, unknown word, inside the project",
       record(MCPHost::claudeCode, "managed", "/work/alpha/.claude-plugin/plugin.json"), project, Scope::project},
      {"Claude Code, no word, inside the project",
       record(MCPHost::claudeCode, std::nullopt, "/work/alpha/.claude-plugin/plugin.json"), project,
       Scope::project},
      {"Claude Code, no word, a sibling folder",
       record(MCPHost::claudeCode, std::nullopt, "/work/alpha-2/.claude-plugin/plugin.json"), project,
       Scope::user},
      {"Claude Code, no word, no project selected",
       record(MCPHost::claudeCode, std::nullopt, "/work/alpha/.claude-plugin/plugin.json"), std::nullopt,
       Scope::user},
  };
  for (const Case& c : cases) EXPECT_EQ(pluginRequestScope(c.plugin, c.project), c.expected) << c.name;
}

// A home with an installed Claude Code plugin with hooks (recorded for the user), one recorded for a project,
// a cached one that is not installed, an installed Codex plugin, a registered project, and stand-in host
// programs that log their arguments.
class ModelPlugins : public testing::ModelWorld {
 protected:
  ModelPlugins() {
    homes.environment.set("LUMARC_HOME", homes.home().string());  // one home, as on a user's machine
    const testing::PluginHome home(homes.home());
    // The manifest name has a slash that the folder name lacks. The install index and the tests
    // both address this plugin as "org/tool@m", so the slash has to survive lookup and planning.
    const fs::path tool = home.claudePlugin("m", "tool", "1", R"({"name": "org/tool", "version": "1"})");
    fs::create_directories(tool / "hooks");
    // Left out of the install index below, which makes it the plugin an install can be requested
    // for. Its hooks are declared in the manifest itself, while tool has a hooks folder.
    home.claudePlugin("m", "cached", "1", R"({"name": "cached", "hooks": {}})");
    const fs::path team = home.claudePlugin("m", "team", "1", R"({"name": "team"})");
    home.installIndex({{"org/tool@m", Json::array({testing::PluginHome::installRecord(tool, "user", true)})},
                       {"team@m", Json::array({testing::PluginHome::installRecord(team, "project", true)})}});
    home.codexPlugin("m", "p", "1", R"({"name": "p"})");
    // The key is quoted because TOML does not allow "@" in a bare key.
    home.codexConfig("[plugins.\"p@m\"]\n");
    // The first pair is spelled out so that the list's element type can be deduced; the bare
    // braces of the second then convert to it.
    for (const auto& [host, variable] : {std::pair{"claude", "LUMARC_CLAUDE_BIN"}, {"codex", "LUMARC_CODEX_BIN"}}) {
      // The script writes one argument per line, and the quoted "$@" keeps an argument with spaces
      // whole. Since the redirection belongs to the loop, each run replaces the log, even a run
      // without arguments, so a missing log means the program was never started.
      const fs::path program = testing::writeProgram(
          programs / host, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log(host).string() + "'");
      homes.environment.set(variable, program.string());
    }
    registerProject("alpha");
    // Built last, once the caches, the index, the environment and the project are in place:
    // several tests look plugins up without refreshing first.
    model = homes.model();
  }

  fs::path log(const std::string& host) const { return programs / (host + ".log"); }

  // Matches on host and ID together and returns a copy, so the record stays valid when the model's
  // list changes. A missing plugin throws, which fails the test instead of dereferencing the end
  // iterator.
  PluginInventoryRecord plugin(MCPHost host, const std::string& pluginID) const {
    const auto& plugins = model->plugins();
    const auto found = std::find_if(plugins.begin(), plugins.end(), [&](const PluginInventoryRecord& record) {
      return record.host == host && record.pluginID == pluginID;
    });
    if (found == plugins.end()) throw std::runtime_error("no plugin " + pluginID);
    return *found;
  }

  // Needs a prepared plan, so assert that there is one before calling; a missing key throws.
  std::string metadata(const std::string& key) const {
    return model->preparedPlan()->plan.metadata->at(key);
  }

  // Declared before the model so that it is destroyed after it: the environment the model works
  // with points at programs in this directory.
  testing::ScratchDirectory programs;
  std::unique_ptr<AppModel> model;
};

TEST_F(ModelPlugins, EachRequestAddressesItsScopeAndNamesItsActionWord) {
  model->setSelectedProjectID(QString::fromStdString(model->projects().front().id));
  model->refreshPlugins();
  struct Case {
    MCPHost host;
    std::string pluginID;
    PluginLifecycleAction action;
    bool acknowledge;
    std::string scope;
    QString word;
  };
  // The disable of team@m has to stay last, because the checks after the loop read the plan it
  // leaves behind.
  const std::vector<Case> cases = {
      {MCPHost::codex, "p@m", PluginLifecycleAction::uninstall, false, "user", u"卸载"_s},
      {MCPHost::claudeCode, "org/tool@m", PluginLifecycleAction::uninstall, true, "user", u"卸载"_s},
      {MCPHost::claudeCode, "cached@m", PluginLifecycleAction::install, true, "user", u"安装"_s},
      {MCPHost::claudeCode, "team@m", PluginLifecycleAction::disable, false, "project", u"停用"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pluginID);
    // Made anew for each case, so the count starts at zero.
    QSignalSpy working(model.get(), &AppModel::isWorkingChanged);
    model->makePluginLifecyclePlan(plugin(c.host, c.pluginID), c.action, c.acknowledge);
    ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();
    EXPECT_EQ(metadata(std::string(PluginPlanMetadata::scope)), c.scope);
    // Expected for installing and disabling too, not just for uninstalling.
    EXPECT_EQ(metadata(std::string(PluginPlanMetadata::keepData)), "true");
    EXPECT_EQ(model->actionMessage(),
              LocalizedText(u"已生成插件%@计划；等待本机人工批准"_s, {LocalizedText(c.word)}));
    EXPECT_TRUE(model->planPresented());
    // One change to busy and one back; a request that left the flag set would count one.
    EXPECT_EQ(working.count(), 2);
  }
  const fs::path project = fs::path(model->projects().front().path);
  EXPECT_EQ(model->preparedPlan()->plan.projectPath, project.string()) << "runs inside the project";
  // The expected sentence is assembled from two separate translations, which shows that the action
  // word inside the message is translated too and not inserted in Chinese.
  EXPECT_EQ(L10n::tr(model->actionMessage(), AppLanguage::english),
            L10n::text(u"已生成插件%@计划；等待本机人工批准"_s, AppLanguage::english)
                .replace(u"%@"_s, L10n::text(u"停用"_s, AppLanguage::english)));
}

TEST_F(ModelPlugins, EveryActionsPlanReadsInEnglishOnTheSheet) {
  const std::vector<std::tuple<MCPHost, std::string, PluginLifecycleAction>> requests = {
      {MCPHost::codex, "p@m", PluginLifecycleAction::uninstall},
      {MCPHost::claudeCode, "org/tool@m", PluginLifecycleAction::disable},
      {MCPHost::claudeCode, "org/tool@m", PluginLifecycleAction::update},
      {MCPHost::claudeCode, "cached@m", PluginLifecycleAction::install},
  };
  for (const auto& [host, pluginID, action] : requests) {
    // Acknowledged for each request, because the install would otherwise be refused before there
    // was any sheet to read.
    model->makePluginLifecyclePlan(plugin(host, pluginID), action, true);
    ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();
    testing::expectAnEnglishSheet(*model->preparedPlan(), homes.paths(), *homes.now, pluginID);
  }
}

TEST_F(ModelPlugins, AnInstallWithoutTheTickIsRefusedAndClearsThePlanUnderReview) {
  // A plan has to be in place first, or its absence after the refusal would say nothing about
  // clearing.
  model->makePluginLifecyclePlan(plugin(MCPHost::codex, "p@m"), PluginLifecycleAction::uninstall, false);
  ASSERT_TRUE(model->preparedPlan().has_value());
  model->makePluginLifecyclePlan(plugin(MCPHost::claudeCode, "cached@m"), PluginLifecycleAction::install, false);
  EXPECT_FALSE(model->preparedPlan().has_value());
  EXPECT_FALSE(model->isWorking());
  // Checks that no plan is announced as made, without fixing the wording of the refusal.
  EXPECT_FALSE(model->actionMessage().key().startsWith(u"已生成"_s)) << model->actionMessage().key().toStdString();
}

TEST_F(ModelPlugins, AnApprovedPlanRunsTheHostProgramWithExactlyThePlannedArguments) {
  const PluginInventoryRecord tool = plugin(MCPHost::claudeCode, "org/tool@m");
  model->makePluginLifecyclePlan(tool, PluginLifecycleAction::disable, false);
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();
  model->approveAndApplyPreparedPlan();
  std::string expected;
  // Rebuilds the log's format, each argument followed by a newline, so a missing, extra or
  // reordered argument breaks the comparison.
  for (const std::string& argument :
       hostCommandArguments(MCPHost::claudeCode, PluginLifecycleAction::disable, "org/tool@m", Scope::user, true)) {
    expected += argument + "\n";
  }
  EXPECT_EQ(testing::readFile(log("claude")), expected);
  EXPECT_FALSE(fs::exists(log("codex")));
  ASSERT_FALSE(model->history().isEmpty());
  EXPECT_TRUE(model->history().front().contains(u"org/tool@m"_s)) << model->history().front().toStdString();
}

}  // namespace
}  // namespace lumarc
