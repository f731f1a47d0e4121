// Registering the companion program with both hosts through the application model: the stand-in program in
// a development checkout is found, its plan approved and applied, and the hosts' user files then run it.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <string>
#include <vector>

#include "LumarcApp/Model/AppModel.hpp"
#include "LumarcAppTests/TestSupport/CompanionCheckout.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// Both hosts are installed: their user folders exist.
class ModelCompanion : public ::testing::Test {
 protected:
  // Runs after the members below are built, so homes.home() already exists as a path. Only the
  // Codex folder is created here.
  ModelCompanion() { std::filesystem::create_directories(homes.home() / ".codex"); }

  // Starts the model from an empty snapshot, so whatever a test sees comes from the paths and the
  // files under them. The clock copies the homes.now pointer and reads through it at each call, so
  // a change to the pointed-to time reaches a model already built.
  std::unique_ptr<AppModel> modelOver(const LumarcRuntimePaths& paths) {
    return std::make_unique<AppModel>(AppSnapshot{}, paths, std::nullopt, [now = homes.now] { return *now; });
  }
  // Joins the model's inspection of the host with a detection made anew at each call, so the same
  // helper can be used before and after a plan is applied.
  MCPAccessConnectionState stateOf(const AppModel& model, MCPHost host) const {
    return inspectMCPAccessConnection(model.mcpAccessInspection(host), model.detectCompanion());
  }

  // Both members outlive the model, which each test holds as a local, so the folders are still
  // there when the model is destroyed.
  testing::ModelHomes homes;
  testing::CompanionCheckout checkout;
};

// Takes one model through both hosts in turn, then reads the written files directly instead of
// relying on the model's own report of success.
TEST_F(ModelCompanion, AnApprovedRegistrationPutsTheExactCommandIntoBothHostFiles) {
  const auto model = modelOver(checkout.paths(homes.dataRoot()));
  const std::optional<MCPAccessInstallation> found = model->detectCompanion();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->executableURL, checkout.program());
  EXPECT_EQ(found->origin, MCPAccessInstallation::Origin::development);
  // The order matters, because both files are compared with this exact sequence: the options for
  // state and repository come before the mcp serve command. The --repository pair is expected
  // because the paths carry the checkout as repository root.
  const std::vector<std::string> arguments = {"--state",      homes.dataRoot().string(),
                                              "--repository", checkout.root().string(),
                                              "mcp",          "serve",
                                              "--transport",  "stdio"};

  // The hosts share one model, so preparing the second also shows that applying the first plan
  // left nothing behind that blocks a new one.
  for (const MCPHost host : kAllMCPHosts) {
    SCOPED_TRACE(std::string(displayName(host)));
    EXPECT_EQ(stateOf(*model, host), MCPAccessConnectionState::notConfigured);
    // An assertion rather than an expectation, since approval acts on the plan prepared here. On
    // failure the action message gives the reason.
    ASSERT_TRUE(model->prepareAIAccess(host)) << model->actionMessage().key().toStdString();
    EXPECT_FALSE(model->aiAccessError().has_value());
    EXPECT_EQ(model->actionMessage().key(), u"已生成 MCP 配置计划；等待本机人工批准"_s);
    ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
    // Reads the state again after applying: the entry just written must be recognised as managed
    // and as running the detected program.
    EXPECT_EQ(stateOf(*model, host), MCPAccessConnectionState::configured);
  }

  // The TOML file is checked as plain text, so the spacing around the equals sign and after the
  // commas is part of what is expected.
  const std::string toml = testing::readFile(homes.home() / ".codex" / "config.toml");
  std::string tomlArguments;
  for (const std::string& argument : arguments) {
    // The separator is left out before the first item, so the result starts as "--state", "<data
    // root>", and so on. Nothing is escaped, which works as long as the paths contain no quotes or
    // backslashes.
    tomlArguments += (tomlArguments.empty() ? "" : ", ") + ("\"" + argument + "\"");
  }
  EXPECT_NE(toml.find("[mcp_servers.ombrel]"), std::string::npos) << toml;
  EXPECT_NE(toml.find("command = \"" + checkout.program().string() + "\""), std::string::npos) << toml;
  EXPECT_NE(toml.find("args = [" + tomlArguments + "]"), std::string::npos) << toml;

  // Parsed rather than searched, so indentation and key order do not matter. A missing key makes
  // at() throw, which fails the test.
  const Json claude = Json::parse(testing::readFile(homes.home() / ".claude.json"));
  const Json& entry = claude.at("mcpServers").at("ombrel");
  EXPECT_EQ(entry.at("command").get<std::string>(), checkout.program().string());
  EXPECT_EQ(entry.at("args").get<std::vector<std::string>>(), arguments);

  // Nothing left to change: the core refuses, and the page shows why.
  EXPECT_FALSE(model->prepareAIAccess(MCPHost::codex));
  // Must hold before the next line, which dereferences the error.
  ASSERT_TRUE(model->aiAccessError().has_value());
  EXPECT_EQ(*model->aiAccessError(), model->actionMessage());
  // A refused preparation must not leave a plan that a later approval could apply.
  EXPECT_FALSE(model->preparedPlan().has_value());
}

// The counterpart of the refusal above: there the error and the action message are equal, while
// here the error is set alone and the status line keeps its text.
TEST_F(ModelCompanion, WithNothingFoundThePageSaysSoAndTheStatusMessageStays) {
  const auto model = modelOver(homes.paths());  // no repository root, nothing beside the test program
  const LocalizedText status = model->actionMessage();
  // Both spies are attached after construction, so they count just the signals caused by the calls
  // below.
  QSignalSpy messages(model.get(), &AppModel::actionMessageChanged);
  QSignalSpy working(model.get(), &AppModel::isWorkingChanged);

  EXPECT_FALSE(model->detectCompanion().has_value());
  EXPECT_FALSE(model->prepareAIAccess(MCPHost::claudeCode));
  ASSERT_TRUE(model->aiAccessError().has_value());
  EXPECT_EQ(model->aiAccessError()->key(), u"未找到完整的 MCP 程序。请重新构建或安装鸾匣，再重新检测。"_s);
  EXPECT_EQ(messages.count(), 0);
  EXPECT_EQ(model->actionMessage(), status);
  // No change of the working flag means the refusal comes before any planning has started.
  EXPECT_EQ(working.count(), 0);
  EXPECT_FALSE(model->planPresented());
}

}  // namespace
}  // namespace lumarc
