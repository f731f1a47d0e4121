// MCP connection plans through the application model over a temporary home: what reaches the plan sheet,
// what the draft's checks refuse before the facade is asked, and the busy flag around it all.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <string>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/State/MCPServerRow.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

MCPConfigurationDraft stdioDraft(const std::string& name, MCPHost host = MCPHost::codex) {
  MCPConfigurationDraft draft;
  draft.name = name;
  draft.host = host;
  draft.scope = MCPConfigurationScope::user;
  draft.transport = "stdio";
  draft.commandOrURL = "npx";
  draft.args = {"-y", "@modelcontextprotocol/server-filesystem"};
  draft.envKeys = {"FILES_ROOT"};
  return draft;
}

class ModelMCP : public testing::ModelWorld {
 protected:
  ModelMCP() {
    testing::writeFile(homes.home() / ".codex" / "config.toml",
                       "[mcp_servers.remote]\nurl = \"https://example.test/mcp?token=abc\"\n");
    model = homes.model();
  }

  std::unique_ptr<AppModel> model;
};

TEST_F(ModelMCP, AStdioDraftBecomesAStoredPlanUnderReview) {
  QSignalSpy working(model.get(), &AppModel::isWorkingChanged);
  ASSERT_TRUE(model->makeMCPConfigPlan(stdioDraft("files"), std::nullopt, false, false));
  ASSERT_TRUE(model->preparedPlan().has_value());
  EXPECT_EQ(planTypeOf(model->preparedPlan()->plan), "mcp-configuration");
  EXPECT_TRUE(model->planPresented());
  EXPECT_EQ(model->actionMessage().key(), u"已生成 MCP 配置计划；等待本机人工批准"_s);
  ASSERT_EQ(working.count(), 2) << "set while the facade works, then put back";
  EXPECT_FALSE(model->isWorking());

  ASSERT_TRUE(model->approveAndApplyPreparedPlan());
  EXPECT_NE(testing::readFile(homes.home() / ".codex" / "config.toml").find("[mcp_servers.files]"),
            std::string::npos);
  EXPECT_TRUE(std::any_of(model->mcpServers().begin(), model->mcpServers().end(),
                          [](const MCPServerRecord& row) { return row.name == "files" && row.state == "管理器受管"; }));
}

// The list shows the server just added as the selected one, in either host's file, whichever was selected
// before; what is left selected after a removal is the reload's choice.
TEST_F(ModelMCP, AnAddedServerBecomesTheSelectedOne) {
  const auto selectedName = [&] {
    const std::optional<MCPObservedServer> selected = model->selectedMCPObservation();
    return selected ? selected->name : std::string("(none)");
  };
  ASSERT_EQ(selectedName(), "remote") << "the first row is selected at start";
  for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    const std::string name = host == MCPHost::codex ? "files" : "docs";
    SCOPED_TRACE(name);
    ASSERT_TRUE(model->makeMCPConfigPlan(stdioDraft(name, host), std::nullopt, false, false))
        << model->actionMessage().key().toStdString();
    ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
    EXPECT_EQ(selectedName(), name);
    EXPECT_EQ(model->selectedMCPObservation()->host, host);
  }

  // Another server stays selected while a plan for one that is not selected is only cancelled.
  ASSERT_TRUE(model->makeMCPConfigPlan(stdioDraft("spare"), std::nullopt, false, false));
  model->cancelPreparedPlan();
  model->refreshMCPConfigurations();
  EXPECT_EQ(selectedName(), "docs");
}

TEST_F(ModelMCP, ADraftWithTwoProblemsGivesTwoLinesAndNeverGetsBusy) {
  MCPConfigurationDraft draft = stdioDraft("bad name!");
  draft.commandOrURL = "";
  QSignalSpy working(model.get(), &AppModel::isWorkingChanged);

  EXPECT_FALSE(model->makeMCPConfigPlan(draft, std::nullopt, false, false));
  EXPECT_EQ(working.count(), 0);
  EXPECT_FALSE(model->preparedPlan().has_value());
  EXPECT_EQ(L10n::tr(model->actionMessage(), AppLanguage::chinese),
            u"名称只能包含字母、数字、点、下划线或连字符。\n请填写启动命令。"_s);
  EXPECT_EQ(L10n::tr(model->actionMessage(), AppLanguage::english).count(u'\n'), 1);
  EXPECT_FALSE(fs::exists(homes.paths().stagingRoot()) && !fs::is_empty(homes.paths().stagingRoot()))
      << "the facade was never asked";
}

TEST_F(ModelMCP, RemovingNamesTheSelectedEntryWhateverTheDraftSays) {
  ASSERT_FALSE(model->mcpServers().empty());
  model->setSelectedMCPID(QString::fromStdString(model->mcpServers().front().id));
  const std::optional<MCPObservedServer> selected = model->selectedMCPObservation();
  ASSERT_TRUE(selected.has_value());
  EXPECT_EQ(selected->name, "remote");
  EXPECT_NE(selected->command.find("<已隐藏>"), std::string::npos) << "the address is never read back in the clear";
  // Where it connects stays in view, in either language, and reads back to the stored form.
  EXPECT_TRUE(selected->command.starts_with("https://")) << selected->command;
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    const testing::ScopedLanguage scoped(language);
    const QString shown = shownMCPCommand(selected->command);
    EXPECT_TRUE(shown.contains(L10n::text(u"<已隐藏>"_s))) << shown.toStdString();
    EXPECT_EQ(typedMCPCommand(shown), selected->command);
  }

  MCPConfigurationDraft removal;
  removal.name = selected->name;
  removal.host = selected->host;
  removal.scope = selected->scope;
  removal.transport = selected->transport;  // no address: it would fail the checks
  ASSERT_TRUE(model->makeMCPConfigPlan(removal, selected, true, false)) << model->actionMessage().key().toStdString();
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
  EXPECT_EQ(testing::readFile(homes.home() / ".codex" / "config.toml").find("remote"), std::string::npos);
  EXPECT_FALSE(model->selectedMCPObservation().has_value());
}

// The new content of the one file a prepared MCP plan writes, as staged for the apply.
std::string plannedContent(const AppModel& model) {
  const std::optional<StoredDeploymentPlan>& stored = model.preparedPlan();
  if (!stored || stored->plan.changes.size() != 1) return "(no plan of one file)";
  return testing::readFile(fs::path(stored->stagingPath) / stored->plan.changes.front().relativePath);
}

// The remote server's address is shown with its token hidden. An edit that leaves the address as shown (in
// either language) keeps the file's address byte for byte; a new address is checked and written as typed; an
// address changed around the hidden part is refused, since the token would go unseen to the changed address.
TEST_F(ModelMCP, AnAddressLeftAsShownKeepsItsHiddenPartsAndAChangedOneCannotCarryThem) {
  const std::string before = testing::readFile(homes.home() / ".codex" / "config.toml");
  const std::optional<MCPObservedServer> remote = model->selectedMCPObservation();
  ASSERT_TRUE(remote.has_value());
  ASSERT_EQ(remote->name, "remote");
  ASSERT_EQ(remote->command, "https://example.test/mcp?token=<已隐藏>");
  // The variable's line goes under the table's header; the address line follows as it stood.
  const std::string header = "[mcp_servers.remote]\nbearer_token_env_var = \"REMOTE_TOKEN\"\n";
  const std::string fileAddress = "url = \"https://example.test/mcp?token=abc\"\n";
  ASSERT_EQ(before, "[mcp_servers.remote]\n" + fileAddress);
  struct Case {
    const char* what;
    AppLanguage language;
    std::string typed;       // what the address field holds, as the window shows it
    std::string planned;     // the file the plan writes; empty when refused
  };
  const std::string hidden = "https://example.test/mcp?token=<hidden>";
  const Case cases[] = {
      {"left as shown", AppLanguage::english, hidden, header + fileAddress},
      {"left as shown, in Chinese", AppLanguage::chinese, "https://example.test/mcp?token=<已隐藏>",
       header + fileAddress},
      {"a new address", AppLanguage::english, "https://example.test/mcp",
       header + "url = \"https://example.test/mcp\"\n"},
      {"another host, the token left hidden", AppLanguage::english, "https://other.test/mcp?token=<hidden>", ""},
      {"another query, the token left hidden", AppLanguage::chinese, "https://example.test/mcp?token=<已隐藏>&v=2", ""},
  };
  for (const Case& edit : cases) {
    SCOPED_TRACE(edit.what);
    const testing::ScopedLanguage language(edit.language);
    model->cancelPreparedPlan();
    MCPConfigurationDraft draft;
    draft.name = remote->name;
    draft.host = remote->host;
    draft.scope = remote->scope;
    draft.transport = remote->transport;
    draft.commandOrURL = typedMCPCommand(QString::fromStdString(edit.typed));
    draft.envKeys = {"REMOTE_TOKEN"};
    const bool planned = model->makeMCPConfigPlan(draft, remote, false, false);
    if (edit.planned.empty()) {
      EXPECT_FALSE(planned);
      EXPECT_FALSE(model->preparedPlan().has_value());
      EXPECT_EQ(L10n::tr(model->actionMessage(), AppLanguage::chinese),
                u"服务地址中隐藏的部分无法带到改动后的地址里：请保留显示的地址不变，或填写完整的新地址。"_s);
      continue;
    }
    ASSERT_TRUE(planned) << model->actionMessage().key().toStdString();
    EXPECT_EQ(plannedContent(*model), edit.planned);
  }
  EXPECT_EQ(testing::readFile(homes.home() / ".codex" / "config.toml"), before) << "nothing approved";
}

TEST_F(ModelMCP, ARefusedPlanClearsThePlanUnderReviewAndKeepsALongTaskBusy) {
  ASSERT_TRUE(model->makeMCPConfigPlan(stdioDraft("files"), std::nullopt, false, false));
  model->setIsWorking(true);  // a long task runs meanwhile

  // A new entry under a name the file already holds, unmanaged: refused by the core.
  EXPECT_FALSE(model->makeMCPConfigPlan(stdioDraft("remote"), std::nullopt, false, false));
  EXPECT_FALSE(model->preparedPlan().has_value());
  EXPECT_TRUE(model->planPresented()) << "the sheet is left as it was";
  EXPECT_NE(model->actionMessage().key(), u"已生成 MCP 配置计划；等待本机人工批准"_s);
  EXPECT_TRUE(model->isWorking());
}

TEST_F(ModelMCP, TheAccessInspectionIsTheHostsUserFile) {
  const auto codex = model->mcpAccessInspection(MCPHost::codex);
  ASSERT_TRUE(codex.has_value());
  EXPECT_EQ(codex->scope, MCPConfigurationScope::user);
  EXPECT_EQ(codex->configPath, (homes.home() / ".codex" / "config.toml").string());
  const auto claude = model->mcpAccessInspection(MCPHost::claudeCode);
  ASSERT_TRUE(claude.has_value());
  EXPECT_EQ(claude->configPath, homes.claudeUserFile().string());
}

}  // namespace
}  // namespace lumarc
