// The AI access page over a real model: the companion's stand-in in a development checkout, registered with
// a host through a plan, and what the page shows for each state of the host's user-level configuration.

#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/AIAccess/AIAccessConnectionCard.hpp"
#include "LumarcApp/Views/AIAccess/AIAccessHostPicker.hpp"
#include "LumarcApp/Views/AIAccess/AIAccessProgramCard.hpp"
#include "LumarcApp/Views/AIAccess/AIAccessState.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/IdentifierLine.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/AIAccess/AIAccessWorld.hpp"
#include "LumarcAppViewsTests/TestSupport/ModelWindow.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcCore/Records/CoreResources.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;
using testing::AIAccessWorld;

// An entry named ombrel that no plan wrote and whose command lies outside the test's checkout. The
// page has to leave it alone: it says so in the badge and keeps the prepare button disabled.
const std::string kUnmanagedOmbrel = "[mcp_servers.ombrel]\ncommand = \"/opt/elsewhere/ombrel\"\n";

// Runs the whole path through a real window: open the page, compare the launch details, prepare,
// approve, then prepare again. One argument list is compared both with the rows shown and with the
// file written, so the page cannot show one command while the plan writes another.
TEST(AIAccessPage, TheProgramIsRegisteredThroughThePlanSheetAndThenShownConfigured) {
  AIAccessWorld world;
  world.model = world.makeModel();
  AppModel& model = *world.model;
  testing::ModelWindow rig(model, NavigationItem::projects);
  // The page is reached by its keyboard shortcut from the projects section, so the shortcut is
  // tested along the way.
  QTest::keyClick(&rig.window(), Qt::Key_8, Qt::ControlModifier);
  world.settle();
  auto* page = rig.find<AIAccessView>(u"page.aiAccess"_s);
  ASSERT_NE(page, nullptr);
  // No language is fixed in this test, so the expected texts go through L10n. The tests that fix
  // Chinese compare with the literal texts instead.
  EXPECT_EQ(rig.find<StatusBadge>(u"aiAccess.programState"_s)->text(), L10n::text(u"已找到程序"_s));
  EXPECT_EQ(rig.find<TokenLabel>(u"aiAccess.programPath"_s)->text(), QString::fromStdString(world.checkout.program()));
  EXPECT_EQ(rig.find<TokenLabel>(u"aiAccess.origin"_s)->text(), L10n::text(u"使用本机开发构建"_s));
  EXPECT_EQ(rig.find<StatusBadge>(u"aiAccess.connectionState"_s)->text(), L10n::text(u"尚未配置"_s));
  EXPECT_EQ(rig.find<IdentifierLine>(u"aiAccess.configPath"_s)->valueLabel().identifier(),
            QString::fromStdString(world.codexConfig().string()));

  // The launch disclosure lists the entry the plan will write, argument by argument.
  auto* launch = rig.find<DisclosureGroup>(u"aiAccess.launchDetails"_s);
  EXPECT_FALSE(launch->isExpanded());
  QTest::mouseClick(launch->header(), Qt::LeftButton);
  ASSERT_TRUE(launch->isExpanded());
  const std::vector<std::string> arguments = {"--state",      world.homes.dataRoot().string(),
                                              "--repository", world.checkout.root().string(),
                                              "mcp",          "serve",
                                              "--transport",  "stdio"};
  // The rows are numbered from one while the vector starts at zero: arguments[0], "--state", is
  // expected in "aiAccess.argument.1" under the label for argument 1.
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    auto* line = rig.find<IdentifierLine>(u"aiAccess.argument."_s + QString::number(index + 1));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->keyLabel().text(), L10n::tr(LocalizedText(u"参数 %@"_s, {index + 1})));
    EXPECT_EQ(line->valueLabel().identifier(), QString::fromStdString(arguments[index]));
  }
  // The loop shows that the eight expected rows exist; the count shows that there is no ninth.
  EXPECT_EQ(page->findChildren<IdentifierLine*>(QRegularExpression(u"^aiAccess\\.argument\\."_s)).size(), 8);

  // Taken before the click, so the comparison below covers everything that preparing does, up to
  // the open sheet.
  const auto untouched = world.hostTree();
  QTest::mouseClick(rig.find<QPushButton>(u"aiAccess.prepare"_s), Qt::LeftButton);
  // Asserted, not expected, because the approval below needs a prepared plan. The action message
  // is printed to tell why there is none.
  ASSERT_TRUE(model.planPresented()) << model.actionMessage().key().toStdString();
  ASSERT_TRUE(model.preparedPlan().has_value());
  EXPECT_NE(rig.sheet(u"sheet.plan"_s), nullptr) << "the plan sheet shows the registration";
  EXPECT_EQ(world.hostTree(), untouched) << "nothing written before approval";

  ASSERT_TRUE(model.approveAndApplyPreparedPlan()) << model.actionMessage().key().toStdString();
  world.settle();
  EXPECT_EQ(rig.sheet(u"sheet.plan"_s), nullptr);
  // Builds the inside of the array as it stands in the file: each argument in double quotes,
  // joined by a comma and a space, so it begins with "--state" followed by the data root. The
  // search is for the exact text, so a changed order or a missing argument fails it.
  std::string written;
  for (const std::string& argument : arguments) written += (written.empty() ? "" : ", ") + ("\"" + argument + "\"");
  EXPECT_NE(testing::readFile(world.codexConfig()).find("args = [" + written + "]"), std::string::npos)
      << "the arguments were written in the order shown";
  EXPECT_EQ(rig.find<StatusBadge>(u"aiAccess.connectionState"_s)->text(), L10n::text(u"已找到配置 · 需要确认加载"_s));

  // Nothing is left to change: the core's refusal shows in the red line, and no sheet opens.
  QTest::mouseClick(rig.find<QPushButton>(u"aiAccess.prepare"_s), Qt::LeftButton);
  EXPECT_FALSE(model.planPresented());
  EXPECT_FALSE(model.preparedPlan().has_value());
  EXPECT_EQ(rig.sheet(u"sheet.plan"_s), nullptr);
  auto* error = rig.find<TokenLabel>(u"aiAccess.error"_s);
  EXPECT_TRUE(error->isVisibleTo(page));
  EXPECT_EQ(error->color(), SystemColor::red);
  ASSERT_TRUE(model.aiAccessError().has_value());
  EXPECT_EQ(error->text(), L10n::tr(*model.aiAccessError()));
  // The refusal is held in two places, the page's own error and the general action message, and
  // both must say the same.
  EXPECT_EQ(*model.aiAccessError(), model.actionMessage());
}

// What the page shows for each way a host's user-level configuration can stand.
TEST(AIAccessPage, EachStateHasItsBadgeDetailAndPrepareButton) {
  // One row of the table. `working` is the model's busy flag, `title` the text of the prepare
  // button and `enabled` whether it can be clicked; `withProgram` also decides which parts of the
  // program card must show.
  struct Case {
    const char* name;
    std::function<void(AIAccessWorld&)> arrange;  // before the page is opened
    bool withProgram;
    bool working;
    QString badge;
    QString detail;
    QString title;
    bool enabled;
  };
  const QString access = u"生成接入计划"_s;
  // "Busy elsewhere" and "no program found" expect the same badge and detail as "nothing
  // configured" and differ only in the disabled button: those two texts describe the host's file,
  // while the button also depends on the program and on the model being idle. The unreadable file
  // is made by putting a folder where the configuration file belongs, which works whatever the
  // user's permissions are.
  const Case cases[] = {
      {"nothing configured", [](AIAccessWorld&) {}, true, false, u"尚未配置"_s,
       u"将新增名为 ombrel 的用户级 stdio 配置，使用上方程序的绝对路径。"_s, access, true},
      {"busy elsewhere", [](AIAccessWorld&) {}, true, true, u"尚未配置"_s,
       u"将新增名为 ombrel 的用户级 stdio 配置，使用上方程序的绝对路径。"_s, access, false},
      {"someone else's ombrel",
       [](AIAccessWorld& world) { testing::writeFile(world.codexConfig(), kUnmanagedOmbrel); }, true, false,
       u"已有配置 · 保留不改"_s, u"已存在同名或同程序的外部配置。请到 MCP 服务查看；接入向导不会覆盖或重复添加。"_s,
       access, false},
      {"registered from another checkout",
       [](AIAccessWorld& world) {
         // A second checkout registers itself with the same host, so the entry came from a plan
         // but names a program other than the one this page finds. That is why an update is
         // offered here, where the hand-written entry is refused.
         const testing::CompanionCheckout elsewhere;
         testing::registerCompanion(world, elsewhere, MCPHost::codex);
       },
       true, false, u"接入路径需要更新"_s, u"鸾匣的现有配置使用了旧程序路径。请生成更新计划并核对变更。"_s,
       u"生成更新计划"_s, true},
      {"an unreadable host file",
       [](AIAccessWorld& world) { fs::create_directories(world.codexConfig()); }, true, false,
       u"配置状态待核对"_s, u"暂时无法确认目标配置。请到 MCP 服务核对配置问题后重新检测。"_s, access, false},
      {"no program found", [](AIAccessWorld&) {}, false, false, u"尚未配置"_s,
       u"将新增名为 ombrel 的用户级 stdio 配置，使用上方程序的绝对路径。"_s, access, false},
  };
  // The table holds Chinese literals, so the language must stay fixed for the whole loop.
  const testing::ScopedLanguage chinese(AppLanguage::chinese);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A new world for each row, so no file or model state is carried over from the row before.
    AIAccessWorld world;
    // The files must be in place before the page opens, because the page shows what was last read
    // and does not notice later writes by itself. The busy flag is set afterwards, so that row
    // also shows that the open page follows a change in the model.
    test.arrange(world);
    world.open(test.withProgram);
    world.model->setIsWorking(test.working);
    EXPECT_EQ(world.badge(), test.badge);
    EXPECT_EQ(world.detail(), test.detail);
    EXPECT_EQ(world.prepare().text(), test.title);
    EXPECT_EQ(world.prepare().isEnabled(), test.enabled);
    // The launch details and the path show exactly when there is a program, the missing line
    // exactly when there is none; neither depends on the host's file.
    EXPECT_EQ(world.shows(u"aiAccess.launchDetails"_s), test.withProgram);
    EXPECT_EQ(world.shows(u"aiAccess.programPath"_s), test.withProgram);
    EXPECT_EQ(world.shows(u"aiAccess.programMissing"_s), !test.withProgram);
    EXPECT_EQ(world.find<StatusBadge>(u"aiAccess.programState"_s).text(),
              test.withProgram ? u"已找到程序"_s : u"未找到完整程序"_s);
    // None of these states is an error by itself, not even a missing program: the red line stays
    // hidden until something has been refused.
    EXPECT_FALSE(world.shows(u"aiAccess.error"_s));
  }
}

// Checks the page with no program: the orange line, the places searched, and a recheck that finds
// nothing new. The part about the places depends on where the test program lies and is skipped
// when it does not run from a checkout.
TEST(AIAccessPage, WithoutAProgramThePageSaysSoInOrange) {
  const testing::ScopedLanguage chinese(AppLanguage::chinese);
  AIAccessWorld world;
  world.open(false);
  const auto& missing = world.find<TokenLabel>(u"aiAccess.programMissing"_s);
  EXPECT_EQ(missing.color(), SystemColor::orange);
  // The test program runs from this checkout's build folder, as the window does after `make`: the page
  // names the checkout's places in order, with what is at each; the window program there is not taken.
  const std::optional<Path> program = currentExecutablePath();
  ASSERT_TRUE(program.has_value());
  // The test program lies in <checkout>/build, so two steps up from its path is the checkout.
  const Path checkout = program->parent_path().parent_path();
  // The presence of this very source file shows that the folder really is the checkout. Built
  // anywhere else, the paths below would not be the ones searched.
  if (std::filesystem::exists(checkout / "Tests/LumarcAppViewsTests/AIAccess/AIAccessViewTests.cpp")) {
    EXPECT_EQ(missing.text(), u"未找到完整的 MCP 程序。鸾匣查找过这些位置："_s);
    const QString places = world.find<TokenLabel>(u"aiAccess.searchedPlaces"_s).text();
    EXPECT_TRUE(world.shows(u"aiAccess.searchedPlaces"_s));
    // Ending with build/lumarc makes it the last place listed. The place under dist only has to
    // appear, with any finding after it, since what lies there depends on the machine.
    EXPECT_TRUE(places.endsWith(QString::fromStdString((checkout / "build" / "lumarc").string()) +
                                u" — 这是鸾匣窗口程序本身，不是 MCP 程序"_s))
        << places.toStdString();
    EXPECT_TRUE(places.contains(QString::fromStdString((checkout / "dist" / "lumarc").string()) + u" — "_s))
        << places.toStdString();
  }
  // "重新检测" says that it ran, even when it found the same as before.
  EXPECT_FALSE(world.shows(u"aiAccess.rechecked"_s));
  // Nothing changes between opening and this click, so the new line can only come from the recheck
  // itself. Only its beginning is compared, as the rest varies from run to run.
  QTest::mouseClick(&world.find<QPushButton>(u"aiAccess.refresh"_s), Qt::LeftButton);
  EXPECT_TRUE(world.shows(u"aiAccess.rechecked"_s));
  EXPECT_TRUE(world.find<TokenLabel>(u"aiAccess.rechecked"_s).text().startsWith(u"已于 "_s));
  EXPECT_EQ(world.find<StatusBadge>(u"aiAccess.programState"_s).tone(), BadgeTone::warning);
  // Without a program there is no launch command, so no argument row may exist, not even a hidden
  // one.
  EXPECT_TRUE(world.page->findChildren<IdentifierLine*>(QRegularExpression(u"^aiAccess\\.argument\\."_s)).isEmpty());
}

// The program card of an installed program: until the companion is in the helper folder it names the exact
// place it looked in, in either language; then it shows where the program lies.
TEST(AIAccessPage, TheProgramCardNamesThePlacesItLookedInUntilTheCompanionIsThere) {
  const testing::ScopedLanguage chinese(AppLanguage::chinese);
  const Path helper = "/opt/lumarc/libexec/lumarc/lumarc";
  const Path checkout = "/src/lumarc/dist/lumarc";
  // The card stands alone here, without a model: the findings are handed to it, so neither path
  // needs to exist on the machine.
  AIAccessProgramCard card;
  EXPECT_TRUE(testing::showActive(card, {640, 240}));
  const auto line = [&](const QString& name) -> TokenLabel& { return *card.findChild<TokenLabel*>(name); };
  const auto shows = [&](const QString& name) { return line(name).isVisibleTo(&card); };

  using Finding = MCPAccessInstallation::Finding;
  // Both places get the bundled origin, the checkout's too, because the lines compared below
  // consist only of the path and the finding.
  const auto place = [](const Path& path, Finding finding) {
    return MCPAccessInstallation::Examined{{path, MCPAccessInstallation::Origin::bundled, {}}, finding};
  };
  // No installation means nothing usable was found. Each place then takes one line, the path
  // followed by its finding, in the order given and with no line break after the last.
  card.showInstallation(std::nullopt,
                        {place(helper, Finding::missing), place(checkout, Finding::notAProgram)});
  EXPECT_EQ(line(u"aiAccess.programMissing"_s).text(), u"未找到完整的 MCP 程序。鸾匣查找过这些位置："_s);
  EXPECT_FALSE(shows(u"aiAccess.programPath"_s));
  EXPECT_TRUE(shows(u"aiAccess.searchedPlaces"_s));
  EXPECT_EQ(line(u"aiAccess.searchedPlaces"_s).text(),
            QString::fromStdString(helper.string()) + u" — 没有文件\n"_s +
                QString::fromStdString(checkout.string()) + u" — 不是可执行文件"_s);
  {
    // The card is given the same findings again because its texts are expected in the language
    // current at that call; nothing here announces a language change. Chinese returns at the
    // closing brace, which the checks after it need.
    const testing::ScopedLanguage english(AppLanguage::english);
    card.showInstallation(std::nullopt,
                          {place(helper, Finding::missing), place(checkout, Finding::notAProgram)});
    EXPECT_EQ(line(u"aiAccess.programMissing"_s).text(), u"The complete MCP program was not found. Lumarc looked in these places:"_s);
    EXPECT_EQ(line(u"aiAccess.searchedPlaces"_s).text(),
              QString::fromStdString(helper.string()) + u" — nothing there\n"_s +
                  QString::fromStdString(checkout.string()) + u" — not an executable file"_s);
  }

  // Once a program is found the places stay listed, now beginning with the usable one, while the
  // missing line gives way to the path.
  card.showInstallation(MCPAccessInstallation{helper, MCPAccessInstallation::Origin::bundled},
                        {place(helper, Finding::usable), place(checkout, Finding::missing)});
  EXPECT_FALSE(shows(u"aiAccess.programMissing"_s));
  EXPECT_EQ(line(u"aiAccess.programPath"_s).text(), QString::fromStdString(helper.string()));
  EXPECT_TRUE(line(u"aiAccess.searchedPlaces"_s)
                  .text()
                  .startsWith(QString::fromStdString(helper.string()) + u" — 可用"_s));
}

// The host's file is changed behind the model's back and serves as a probe: a badge that stays the
// same after the switch shows that nothing was read, and a badge that changes after the recheck
// shows that the file was.
TEST(AIAccessPage, AHostSwitchClearsTheErrorWithoutReadingAndRecheckingReads) {
  const testing::ScopedLanguage chinese(AppLanguage::chinese);
  AIAccessWorld world;
  world.open();
  // Set straight on the model, so the page must show an error whatever action caused it.
  world.model->setAiAccessError(LocalizedText(u"未找到完整的 MCP 程序。请重新构建或安装鸾匣，再重新检测。"_s));
  EXPECT_TRUE(world.shows(u"aiAccess.error"_s));
  // Written after the page opened, and for the host that is not selected yet. No plan wrote this
  // entry, so once it is read it must count as an external one.
  testing::writeFile(world.claudeJson(), R"({"mcpServers": {"ombrel": {"type": "stdio", "command": "/opt/x"}}})");

  auto& picker = world.find<AIAccessHostPicker>(u"aiAccess.host"_s);
  EXPECT_TRUE(picker.segment(MCPHost::codex)->isChecked());
  EXPECT_EQ(picker.segment(MCPHost::claudeCode)->text(), u"Claude Code"_s);
  QTest::mouseClick(picker.segment(MCPHost::claudeCode), Qt::LeftButton);
  EXPECT_EQ(world.page->host(), MCPHost::claudeCode);
  EXPECT_FALSE(world.model->aiAccessError().has_value());
  EXPECT_FALSE(world.shows(u"aiAccess.error"_s));
  EXPECT_EQ(world.badge(), u"尚未配置"_s) << "the file written after the last read is not seen yet";
  EXPECT_EQ(world.find<IdentifierLine>(u"aiAccess.configPath"_s).valueLabel().identifier(),
            QString::fromStdString(world.claudeJson().string()));

  // The switch has already cleared the first error, so a second is set to show that a recheck
  // clears one too.
  world.model->setAiAccessError(LocalizedText(u"未找到完整的 MCP 程序。请重新构建或安装鸾匣，再重新检测。"_s));
  QTest::mouseClick(&world.find<QPushButton>(u"aiAccess.refresh"_s), Qt::LeftButton);
  EXPECT_EQ(world.badge(), u"已有配置 · 保留不改"_s);
  EXPECT_FALSE(world.prepare().isEnabled());
  EXPECT_FALSE(world.shows(u"aiAccess.error"_s));

  // The button leads to the MCP section, where the page's texts send the user to look at entries
  // it will not change.
  QTest::mouseClick(&world.find<QPushButton>(u"aiAccess.showServers"_s), Qt::LeftButton);
  EXPECT_EQ(world.model->section(), NavigationItem::mcp);
}

// Cancelling the sheet does not discard the plan. It stays in the pending list, and its review
// button must bring back that same plan and open the sheet again.
TEST(AIAccessPage, WaitingPlansAreListedAfterTheSheetClosesAndOpenTheOneChosen) {
  const testing::ScopedLanguage chinese(AppLanguage::chinese);
  AIAccessWorld world;
  world.open();
  EXPECT_FALSE(world.shows(u"aiAccess.pendingPlans"_s));

  QTest::mouseClick(&world.prepare(), Qt::LeftButton);
  ASSERT_TRUE(world.model->planPresented());
  // Copied out of the model, because the model's prepared plan is reset below and the id is still
  // needed after that.
  const StoredDeploymentPlan prepared = *world.model->preparedPlan();
  world.model->setPlanPresented(false);  // the sheet was cancelled
  ASSERT_EQ(world.model->pendingPlans().size(), 1U) << "the cancelled plan still waits";
  EXPECT_TRUE(world.shows(u"aiAccess.pendingPlans"_s));
  EXPECT_EQ(world.find<TokenLabel>(u"aiAccess.pendingCount"_s).text(), u"1 个"_s);

  // Emptied so that the plan found after the click can only have come from the click.
  world.model->setPreparedPlan(std::nullopt);
  // Each button's name ends with the id of its plan, so the test presses the one that belongs to
  // this plan.
  const QString review = u"aiAccess.reviewPlan."_s + QString::fromStdString(prepared.id().string());
  QTest::mouseClick(&world.find<QPushButton>(review), Qt::LeftButton);
  ASSERT_TRUE(world.model->preparedPlan().has_value());
  EXPECT_EQ(world.model->preparedPlan()->id(), prepared.id());
  EXPECT_TRUE(world.model->planPresented());
}

// Tests the rule without any widget. Three conditions must hold together, so each is broken in
// turn while the other two are met.
TEST(AIAccessState, PreparingNeedsAProgramAStateThatAllowsItAndAnIdleModel) {
  const MCPAccessInstallation found{"/opt/lumarc/bin/lumarc", MCPAccessInstallation::Origin::bundled};
  AIAccessState state;
  state.installation = found;
  // With no inspection there is nothing to judge, and the undetermined state blocks preparing even
  // though a program is there and the model is idle.
  state.connection = inspectMCPAccessConnection(std::nullopt, found);
  EXPECT_EQ(state.connection, MCPAccessConnectionState::undetermined) << "nothing read yet";
  EXPECT_FALSE(state.canPrepare());
  // The configured state allows preparing too. When nothing is left to change, the refusal comes
  // after the click, as the first test in this file shows.
  for (const MCPAccessConnectionState allowed : {MCPAccessConnectionState::notConfigured,
                                                 MCPAccessConnectionState::configured,
                                                 MCPAccessConnectionState::needsUpdate}) {
    state.connection = allowed;
    state.isWorking = false;
    EXPECT_TRUE(state.canPrepare());
    state.isWorking = true;
    EXPECT_FALSE(state.canPrepare());
  }
  // The loop leaves the state busy and needing an update. With the flag cleared, the missing
  // program is the only reason left for the refusal.
  state.isWorking = false;
  state.installation.reset();
  EXPECT_FALSE(state.canPrepare());
  EXPECT_FALSE(state.launchDraft(MCPHost::codex, LumarcRuntimePaths("/home/u/.ombrel")).has_value());
  EXPECT_EQ(originText(MCPAccessInstallation::Origin::bundled), u"随 App 提供"_s);
}

// A configuration path, the launch command and a path among its arguments have no spaces to wrap at: a long
// one (a deep home folder) is cut in the middle, shown whole in its tooltip and copied whole, instead of running
// past the card's edge.
TEST(AIAccessConnectionCard, ALongConfigurationPathIsCutInTheMiddleNotAtTheCardsEdge) {
  // The path comes to 165 characters with no space in it, far more than a card 600 pixels wide can
  // show on one line.
  const std::string path = "/home/" + std::string(140, 'x') + "/.codex/config.toml";
  AIAccessConnectionCard card;
  AIAccessConnection connection;
  connection.state.inspection = MCPConfigurationInspection{};
  connection.state.inspection->configPath = path;
  connection.launchDraft = MCPConfigurationDraft{};
  // The same long path is the configuration path, the command and the second argument, so the
  // final check of the whole card meets it in all three places.
  connection.launchDraft->commandOrURL = path;
  connection.launchDraft->args = {"--state", path};
  card.showConnection(connection);
  // Opened before the card is measured, so that the command and argument rows count towards its
  // height.
  card.launchDetails().setExpanded(true);
  // A widget without a height that depends on its width answers -1, and 600 is used instead.
  card.resize(600, card.heightForWidth(600) > 0 ? card.heightForWidth(600) : 600);
  card.show();
  // Layout and the cutting of texts can post further events, so one turn of the loop might not
  // settle them.
  for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
  const auto* line = card.findChild<IdentifierLine*>(u"aiAccess.configPath"_s);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->valueLabel().isCut());
  // A path that is cut yet still ends in its file name was not cut at the end. The tooltip and the
  // copied text must still hold the full path, or the hidden part would be out of reach.
  EXPECT_TRUE(line->valueLabel().text().endsWith(u"config.toml"_s)) << line->valueLabel().text().toStdString();
  EXPECT_EQ(line->valueLabel().toolTip(), QString::fromStdString(path));
  EXPECT_EQ(line->valueLabel().copiedText(), QString::fromStdString(path));
  testing::expectTextWhole(card, u"ai-access-connection-long-path"_s);
}

}  // namespace
}  // namespace lumarc
