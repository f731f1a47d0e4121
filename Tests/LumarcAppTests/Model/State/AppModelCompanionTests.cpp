// Registering the companion program with both hosts through the application model: the stand-in program in
// a development checkout is found, its plan approved and applied, and the hosts' user files then run it.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <string>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcAppTests/TestSupport/CompanionCheckout.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcCore/Records/CoreResources.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// Both hosts are installed: their user folders exist.
class ModelCompanion : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so `homes.home()` can be used here; the
  // tests later read config.toml from this folder.
  ModelCompanion() { std::filesystem::create_directories(homes.home() / ".codex"); }

  // The snapshot is empty, so what a test sees comes from the paths it passes in. The clock copies
  // the pointer-like `homes.now` and reads through it on each call, which means the model gets the
  // time as it stands at the call, not at construction.
  std::unique_ptr<AppModel> modelOver(const LumarcRuntimePaths& paths) {
    return std::make_unique<AppModel>(AppSnapshot{}, paths, std::nullopt, [now = homes.now] { return *now; });
  }
  // Inspects the host and searches for the companion anew on each call, so the same call can be
  // compared before and after a plan is applied.
  MCPAccessConnectionState stateOf(const AppModel& model, MCPHost host) const {
    return inspectMCPAccessConnection(model.mcpAccessInspection(host), model.detectCompanion());
  }

  testing::ModelHomes homes;
  testing::CompanionCheckout checkout;
};

// Runs detection, planning and approval through the model for one host after the other, then reads
// both user files from disk to check what was really written.
TEST_F(ModelCompanion, AnApprovedRegistrationPutsTheExactCommandIntoBothHostFiles) {
  const auto model = modelOver(checkout.paths(homes.dataRoot()));
  const std::optional<MCPAccessInstallation> found = model->detectCompanion();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->executableURL, checkout.program());
  EXPECT_EQ(found->origin, MCPAccessInstallation::Origin::development);
  // The order matters: the JSON check compares the whole list and the TOML check one joined
  // string. The state and repository options have to stand before `mcp serve`.
  const std::vector<std::string> arguments = {"--state",      homes.dataRoot().string(),
                                              "--repository", checkout.root().string(),
                                              "mcp",          "serve",
                                              "--transport",  "stdio"};

  // Approval takes no host and acts on whatever plan is prepared, so each pass has to approve its
  // own plan before the next one prepares another. The second host must still read as not
  // configured after the first is registered: one registration does not count for the other.
  for (const MCPHost host : kAllMCPHosts) {
    SCOPED_TRACE(std::string(displayName(host)));
    EXPECT_EQ(stateOf(*model, host), MCPAccessConnectionState::notConfigured);
    ASSERT_TRUE(model->prepareAIAccess(host)) << model->actionMessage().key().toStdString();
    EXPECT_FALSE(model->aiAccessError().has_value());
    // Compares the message key, not the translated text, so the language in use does not affect
    // the result.
    EXPECT_EQ(model->actionMessage().key(), u"已生成 MCP 配置计划；等待本机人工批准"_s);
    ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
    EXPECT_EQ(stateOf(*model, host), MCPAccessConnectionState::configured);
  }

  const std::string toml = testing::readFile(homes.home() / ".codex" / "config.toml");
  // Builds the inside of the TOML array: the separator is skipped while the string is empty,
  // giving `"--state", "<data root>", "--repository", ...`. The values are quoted as they are, so
  // this holds for paths that need no escaping.
  std::string tomlArguments;
  for (const std::string& argument : arguments) {
    tomlArguments += (tomlArguments.empty() ? "" : ", ") + ("\"" + argument + "\"");
  }
  // Searches for fragments instead of comparing the whole file, so other settings in it do not
  // matter; the whole file is printed on failure.
  EXPECT_NE(toml.find("[mcp_servers.ombrel]"), std::string::npos) << toml;
  EXPECT_NE(toml.find("command = \"" + checkout.program().string() + "\""), std::string::npos) << toml;
  EXPECT_NE(toml.find("args = [" + tomlArguments + "]"), std::string::npos) << toml;

  // Parsed rather than searched, so spacing and key order play no part, while the order of `args`
  // still does.
  const Json claude = Json::parse(testing::readFile(homes.claudeUserFile()));
  const Json& entry = claude.at("mcpServers").at("ombrel");
  EXPECT_EQ(entry.at("command").get<std::string>(), checkout.program().string());
  EXPECT_EQ(entry.at("args").get<std::vector<std::string>>(), arguments);

  // Nothing left to change: the core refuses, and the page shows why.
  EXPECT_FALSE(model->prepareAIAccess(MCPHost::codex));
  // Guards the dereference on the next line. This refusal comes from planning and therefore
  // appears both as the page's error and as the status message, and it leaves no prepared plan
  // behind.
  ASSERT_TRUE(model->aiAccessError().has_value());
  EXPECT_EQ(*model->aiAccessError(), model->actionMessage());
  EXPECT_FALSE(model->preparedPlan().has_value());
}

// Covers a failure that comes before planning: the search itself finds nothing, so the error
// belongs to the page and the status line must not move.
TEST_F(ModelCompanion, WithNothingFoundThePageSaysSoAndTheStatusMessageStays) {
  // The test program runs from the build folder of this checkout, as the window does after `make`.
  const std::optional<Path> program = currentExecutablePath();
  ASSERT_TRUE(program.has_value());
  // Two steps up: `<checkout>/build/<test program>` gives `<checkout>`. The check that follows
  // looks for this very source file there, because the path expected below would mean nothing in
  // another layout.
  const Path checkout = program->parent_path().parent_path();
  if (!std::filesystem::exists(checkout / "Tests/LumarcAppTests/Model/State/AppModelCompanionTests.cpp"))
    GTEST_SKIP() << "built outside the checkout";
  const auto model = modelOver(homes.paths());  // no repository root
  // The status is copied and both spies are attached before the first call, since a spy counts
  // only signals sent after it was created.
  const LocalizedText status = model->actionMessage();
  QSignalSpy messages(model.get(), &AppModel::actionMessageChanged);
  QSignalSpy working(model.get(), &AppModel::isWorkingChanged);

  EXPECT_FALSE(model->detectCompanion().has_value());
  EXPECT_FALSE(model->prepareAIAccess(MCPHost::claudeCode));
  ASSERT_TRUE(model->aiAccessError().has_value());
  // The checkout the program runs from was searched; the window program in its build folder is not taken.
  EXPECT_EQ(model->aiAccessError()->key(), u"未找到完整的 MCP 程序。鸾匣查找过：%@"_s);
  // The key alone holds just the placeholder `%@`; the translated text has the searched places
  // filled in, which is where the path can be checked.
  const QString named = L10n::tr(*model->aiAccessError());
  EXPECT_TRUE(named.contains(QString::fromStdString((checkout / "build" / "lumarc").string())))
      << named.toStdString();
  EXPECT_EQ(messages.count(), 0);
  EXPECT_EQ(model->actionMessage(), status);
  // Zero also rules out a brief switch to working and back, which would count as two changes.
  EXPECT_EQ(working.count(), 0);
  EXPECT_FALSE(model->planPresented());
}

// An installed program: the window in <prefix>/bin, its resources in <prefix>/share/lumarc, and, once a
// packager put it there, the companion in <prefix>/libexec/lumarc: found there, and its registration planned
// and applied like any other.
TEST_F(ModelCompanion, AnInstalledProgramsCompanionLiesInItsHelperFolder) {
  const testing::TemporaryDirectory prefix;
  testing::writeFile(prefix / "bin/lumarc", "the window program", 0755);
  testing::writeFile(prefix / "share/lumarc/Resources/Core/catalog.json", "{}");
  const Path window = prefix / "bin/lumarc";
  const Path helper = prefix / "libexec/lumarc/lumarc";
  // Candidates are listed whether or not the file exists: the helper has not been created yet, so
  // there is one candidate while detection still returns nothing.
  const auto searched = MCPAccessInstallation::candidates(window, std::nullopt);
  ASSERT_EQ(searched.size(), 1u);
  EXPECT_EQ(searched[0].executableURL, helper) << "the one place an installed program looks";
  EXPECT_FALSE(MCPAccessInstallation::detect(window, std::nullopt, FileManager()).has_value());

  std::filesystem::create_directories(helper.parent_path());
  std::filesystem::copy_file(LUMARC_COMPANION_STAND_IN, helper);
  std::filesystem::permissions(helper, std::filesystem::perms(0755));
  const std::optional<MCPAccessInstallation> found = MCPAccessInstallation::detect(window, std::nullopt, FileManager());
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->executableURL, helper);
  EXPECT_EQ(found->origin, MCPAccessInstallation::Origin::bundled);

  const auto model = modelOver(homes.paths());
  // The draft is made from `found` directly, because `prepareAIAccess` would use the model's own
  // search, which starts from the running test program and not from this prefix.
  ASSERT_TRUE(model->makeMCPConfigPlan(found->draft(MCPHost::codex, homes.paths()), std::nullopt, false, false))
      << model->actionMessage().key().toStdString();
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
  // `stateOf` would not do here for the same reason: it compares with the model's own search
  // result, while this registration points to the helper under the prefix.
  EXPECT_EQ(inspectMCPAccessConnection(model->mcpAccessInspection(MCPHost::codex), found),
            MCPAccessConnectionState::configured);
  const std::string toml = testing::readFile(homes.home() / ".codex" / "config.toml");
  EXPECT_NE(toml.find("command = \"" + helper.string() + "\""), std::string::npos) << toml;
}

}  // namespace
}  // namespace lumarc
