// The MCP connection sheet over a real model and host files in temporary homes: what it hands to the model,
// what it shows before and after, and that only an approved plan changes a host file.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "LumarcApp/Model/State/MCPServerRow.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/MCP/MCPConfigSheet.hpp"
#include "LumarcApp/Views/MCP/MCPDraftText.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/MCP/MCPFixture.hpp"
#include "LumarcAppViewsTests/TestSupport/Contrast.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using Strings = std::vector<std::string>;

// Joins the fixture's model and host files with helpers that drive the sheet as a user would. The
// helpers find widgets by object name, so renaming a widget in the sheet breaks these tests even
// when its behaviour is unchanged.
class MCPSheet : public testing::MCPFixture, public ::testing::Test {
 protected:
  // Without a server the sheet is for a new connection, with one it edits that entry. Each call
  // builds a fresh sheet on the same model, so what is typed in one does not reach the next, but a
  // prepared plan does stay in the model. Pending events are processed so that visibility and
  // sizes can be read right away.
  std::unique_ptr<MCPConfigSheet> open(std::optional<MCPObservedServer> server = std::nullopt) {
    auto sheet = std::make_unique<MCPConfigSheet>(*model, std::move(server));
    sheet->show();
    QCoreApplication::processEvents();
    return sheet;
  }
  // findChild gives null both for an unknown name and for a widget of another type; throwing then
  // fails the test with the name instead of dereferencing null. Tests that only ask about
  // visibility pass QWidget, which matches whatever type the widget has.
  template <class Widget>
  static Widget& in(MCPConfigSheet& sheet, const QString& name) {
    auto* found = sheet.findChild<Widget*>(u"mcp.sheet."_s + name);
    if (found == nullptr) throw std::runtime_error("no " + name.toStdString());
    return *found;
  }
  // QComboBox sends activated only when a user picks an entry, not when code sets the index, so
  // the signal is sent by hand after the index is in place.
  static void choose(QComboBox& picker, int index) {
    picker.setCurrentIndex(index);
    emit picker.activated(index);
  }
  // Returns the messages in the order in which the rows were added to the list, which the test of
  // the address messages relies on.
  static QStringList issueTexts(MCPConfigSheet& sheet) {
    QStringList texts;
    for (auto* row : in<QWidget>(sheet, u"issues"_s).findChildren<SymbolLabel*>()) texts << row->textLabel().text();
    return texts;
  }
};

TEST(MCPDraftText, ArgumentsKeepTheirSpacesAndNamesAreTrimmed) {
  // Each line is one argument: the blank line and the end after the last break give none, while "
  // two words " stays a single argument with its outer spaces.
  EXPECT_EQ(mcpArgumentsFromText(u"--port\n\n8080\n two words \n"_s), (Strings{"--port", "8080", " two words "}));
  // Names are split at commas and lose the blanks and tabs around them; the empty pieces after
  // "OTHER" are dropped.
  EXPECT_EQ(mcpEnvironmentNamesFromText(u"API_KEY, \tOTHER ,,"_s), (Strings{"API_KEY", "OTHER"}));
  EXPECT_TRUE(mcpEnvironmentNamesFromText(u",,,"_s).empty());
}

TEST_F(MCPSheet, ANewConnectionIsCheckedFromTheFirstSaveOnAndThenPlanned) {
  auto sheet = open();
  EXPECT_EQ(in<QComboBox>(*sheet, u"host"_s).currentText(), u"Codex"_s);
  EXPECT_EQ(in<QComboBox>(*sheet, u"scope"_s).count(), 1) << "Codex offers the user scope only";
  EXPECT_EQ(in<QComboBox>(*sheet, u"transport"_s).currentText(), u"stdio"_s);
  EXPECT_FALSE(in<QWidget>(*sheet, u"issues"_s).isVisible()) << "nothing is judged before a save";

  // Created before the first click, so that a count of 0 shows the refused save made no plan at
  // all.
  QSignalSpy plans(model.get(), &AppModel::preparedPlanChanged);
  QTest::mouseClick(&in<QPushButton>(*sheet, u"save"_s), Qt::LeftButton);
  EXPECT_TRUE(issueTexts(*sheet).contains(L10n::text(u"名称只能包含字母、数字、点、下划线或连字符。"_s)));
  EXPECT_EQ(plans.count(), 0);
  // After the first save the list is judged again on each edit, so the message has to go without a
  // second click.
  QTest::keyClicks(&in<QLineEdit>(*sheet, u"name"_s), u"files2"_s);
  EXPECT_FALSE(issueTexts(*sheet).contains(L10n::text(u"名称只能包含字母、数字、点、下划线或连字符。"_s)))
      << "a valid name takes its message away at once";

  // The spaces around the command are typed on purpose: the written file below must hold "npx"
  // without them.
  QTest::keyClicks(&in<QLineEdit>(*sheet, u"command"_s), u"  npx  "_s);
  // The blank line is dropped and the space in the last line does not split it, which leaves two
  // arguments.
  in<QPlainTextEdit>(*sheet, u"arguments"_s).setPlainText(u"-y\n\n@scope/server two\n"_s);
  QTest::keyClicks(&in<QLineEdit>(*sheet, u"environment"_s), u"ROOT_DIR, TOKEN_NAME"_s);
  EXPECT_EQ(sheet->draft().args, (Strings{"-y", "@scope/server two"}));
  EXPECT_EQ(sheet->draft().envKeys, (Strings{"ROOT_DIR", "TOKEN_NAME"}));

  // A QDialog normally answers Return by clicking its default button. Here that would prepare a
  // plan while the user is still typing, so the form is already complete when the key is sent and
  // still nothing may happen.
  QTest::keyClick(sheet.get(), Qt::Key_Return);
  EXPECT_FALSE(model->preparedPlan().has_value()) << "Return generates nothing";
  QTest::mouseClick(&in<QPushButton>(*sheet, u"save"_s), Qt::LeftButton);
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();
  // The sheet closes as accepted once the plan is prepared; applying it is a separate step on the
  // model, which the test takes next.
  EXPECT_EQ(sheet->result(), QDialog::Accepted);
  ASSERT_TRUE(model->approveAndApplyPreparedPlan());
  const std::string toml = testing::readFile(codexConfig());
  EXPECT_NE(toml.find("command = \"npx\""), std::string::npos) << "handed over trimmed:\n" << toml;
  EXPECT_NE(toml.find("\"@scope/server two\""), std::string::npos) << toml;
}

TEST_F(MCPSheet, ProjectScopeIsOfferedForClaudeCodeOnlyAndWarnsWithoutAProject) {
  auto sheet = open();
  // Index 1 is Claude Code and index 0 is Codex; the two scopes offered here list the project
  // scope first.
  choose(in<QComboBox>(*sheet, u"host"_s), 1);
  ASSERT_EQ(in<QComboBox>(*sheet, u"scope"_s).count(), 2);
  choose(in<QComboBox>(*sheet, u"scope"_s), 0);
  EXPECT_EQ(sheet->draft().scope, MCPConfigurationScope::project);
  EXPECT_TRUE(in<QWidget>(*sheet, u"projectWarning"_s).isVisible());
  // The project scope is still chosen when the host goes back to Codex, which has no such scope.
  // The draft must follow, or it would carry a scope that the picker no longer shows.
  choose(in<QComboBox>(*sheet, u"host"_s), 0);
  EXPECT_EQ(sheet->draft().scope, MCPConfigurationScope::user) << "Codex falls back to the user scope";
  EXPECT_FALSE(in<QWidget>(*sheet, u"projectWarning"_s).isVisible());
  EXPECT_FALSE(in<QWidget>(*sheet, u"codexNote"_s).isVisible());

  // Index 1 is the HTTP transport, for which the field named "command" holds the address. It is
  // left empty here.
  choose(in<QComboBox>(*sheet, u"transport"_s), 1);
  QTest::mouseClick(&in<QPushButton>(*sheet, u"save"_s), Qt::LeftButton);
  const QStringList issues = issueTexts(*sheet);
  ASSERT_GE(issues.size(), 2);
  // An empty address gives both messages, one right after the other: with "missing" at position 1,
  // "must start with http" has to be at position 2.
  EXPECT_EQ(issues.indexOf(L10n::text(u"请填写服务地址。"_s)) + 1,
            issues.indexOf(L10n::text(u"请填写以 http:// 或 https:// 开头的服务地址。"_s)))
      << "the address check ends the list";
}

TEST_F(MCPSheet, EditingReplacesOnlyWhatTheUserAskedFor) {
  // Read before the sheet opens, so that the comparison after the save covers the whole time the
  // sheet was in use.
  const std::string before = testing::readFile(claudeJson());
  auto sheet = open(server("files"));
  // These four say which entry is being edited, so an edit offers no field for them. Arguments and
  // variable names are hidden for another reason: they are kept unless the user asks to replace
  // them.
  for (const QString& field : {u"name"_s, u"host"_s, u"scope"_s, u"transport"_s})
    EXPECT_FALSE(in<QWidget>(*sheet, field).isVisible()) << "no field to change: " << field.toStdString();
  EXPECT_FALSE(in<QPlainTextEdit>(*sheet, u"arguments"_s).isVisible());
  EXPECT_FALSE(in<QLineEdit>(*sheet, u"environment"_s).isVisible());
  EXPECT_EQ(in<QLineEdit>(*sheet, u"command"_s).text(), u"npx"_s);

  // Ticking the box is what turns "keep the arguments" into "replace them". The editor is then
  // left empty, so the save asks for an empty list, not for the old one.
  in<QCheckBox>(*sheet, u"replaceArguments"_s).click();
  EXPECT_TRUE(in<QPlainTextEdit>(*sheet, u"arguments"_s).isVisible());
  QTest::mouseClick(&in<QPushButton>(*sheet, u"save"_s), Qt::LeftButton);
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();
  // Saving only prepares the plan; the host's file must be the same bytes until the plan is
  // approved.
  EXPECT_EQ(testing::readFile(claudeJson()), before) << "nothing written before approval";
  ASSERT_TRUE(model->approveAndApplyPreparedPlan());
  // Reads the entry back from the written file: the arguments are an empty array, and the
  // environment, whose replacement was not asked for, still has its value.
  const Json files = Json::parse(testing::readFile(claudeJson())).at("mcpServers").at("files");
  EXPECT_EQ(files.at("args"), Json::array()) << "replacing with nothing clears them";
  EXPECT_EQ(files.at("env"), (Json{{"FILES_ROOT", "/srv/files"}})) << "the environment stays";
}

// What an edit keeps is read as the server's values, in the text colour: every value's glyphs reach 4.5:1
// against the sheet, measured in what the sheet draws, in either appearance (a disabled field reached 2.3:1).
TEST_F(MCPSheet, EditingShowsTheKeptValuesReadOnlyAndReadableInBothAppearances) {
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      const testing::ScopedLanguage shown(language);
      // Opened inside both loops, so that each sheet is built under the appearance and language it
      // is measured in.
      auto sheet = open(server("files"));
      testing::settleLayouts();
      // Of the four values only the scope is a translated word; the other three read the same in
      // both languages.
      const QString user = language == AppLanguage::chinese ? u"用户"_s : u"User"_s;
      const std::pair<QString, QString> values[] = {{u"nameValue"_s, u"files"_s},
                                                    {u"hostValue"_s, u"Claude Code"_s},
                                                    {u"scopeValue"_s, user},
                                                    {u"transportValue"_s, u"stdio"_s}};
      for (const auto& [name, text] : values) {
        SCOPED_TRACE(name.toStdString() + " in " + testing::nameOf(scheme));
        auto& value = in<TokenLabel>(*sheet, name);
        EXPECT_TRUE(value.isVisible());
        EXPECT_TRUE(value.isEnabled());
        EXPECT_EQ(value.text(), text);
        EXPECT_FALSE(value.textInteractionFlags() & Qt::TextEditable);
        // The contrast is measured in a picture of the whole sheet, so the label's rectangle has
        // to be moved into the sheet's coordinates.
        const QRect area(value.mapTo(sheet.get(), QPoint(0, 0)), value.size());
        // The strongest pixel is taken because the smoothed edges of a glyph are paler than its
        // strokes. A value drawn in a disabled grey would have no pixel that reaches 4.5.
        EXPECT_GE(testing::strongestContrast(*sheet, area, SystemColor::windowBackground.resolved(scheme)), 4.5);
      }
    }
  }
}

// An address takes no arguments, so the HTTP form asks for none and the draft carries none; its one variable
// is asked for as the bearer token's, and the sheet says that its value is sent as that token.
TEST_F(MCPSheet, AnHTTPServerIsAskedForNoArgumentsAndForItsBearerTokenVariable) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const testing::ScopedLanguage shown(language);
    auto sheet = open();
    auto& arguments = in<QPlainTextEdit>(*sheet, u"arguments"_s);
    auto& names = in<TokenLabel>(*sheet, u"environmentLabel"_s);
    auto& note = in<TokenLabel>(*sheet, u"tokenNote"_s);
    EXPECT_FALSE(note.isVisible()) << "a program's variables are no token";
    // Typed while the transport is still stdio, so that the switch to HTTP has something to leave
    // out of the draft.
    arguments.setPlainText(u"--port\n8080"_s);

    choose(in<QComboBox>(*sheet, u"transport"_s), 1);
    EXPECT_FALSE(arguments.isVisible());
    EXPECT_FALSE(in<QWidget>(*sheet, u"argumentsLabel"_s).isVisible());
    // The editor is hidden but keeps its text; only the draft leaves it out. That is why the same
    // two arguments are back in the draft after the switch to stdio below.
    EXPECT_TRUE(sheet->draft().args.empty()) << "what was typed for a program is not handed over";
    EXPECT_EQ(names.text(), L10n::text(u"Bearer 令牌的环境变量名称"_s));
    EXPECT_TRUE(names.text().contains(u"Bearer"_s, Qt::CaseInsensitive));
    EXPECT_TRUE(note.isVisible());
    EXPECT_TRUE(note.text().contains(u"Bearer"_s, Qt::CaseInsensitive)) << note.text().toStdString();
    // Measured at the sheet's current size, with the HTTP form's longer label and its note
    // showing.
    testing::expectTextWholeInBothAppearances(*sheet, u"mcp-sheet-http"_s, {sheet->size()});

    choose(in<QComboBox>(*sheet, u"transport"_s), 0);
    EXPECT_TRUE(arguments.isVisible());
    EXPECT_EQ(sheet->draft().args, (Strings{"--port", "8080"})) << "back to a program, its arguments return";
    EXPECT_EQ(names.text(), L10n::text(u"环境变量名称（逗号分隔）"_s));
    EXPECT_FALSE(note.isVisible());
  }

  // Planned and written: the address with its token variable and no arguments, in Codex's file.
  auto sheet = open();
  QTest::keyClicks(&in<QLineEdit>(*sheet, u"name"_s), u"tracker"_s);
  // Entered before the transport is changed, since the editor is hidden for HTTP. The last check
  // of this test looks for this text in the written file and must not find it.
  in<QPlainTextEdit>(*sheet, u"arguments"_s).setPlainText(u"--verbose"_s);
  choose(in<QComboBox>(*sheet, u"transport"_s), 1);
  // For an HTTP server the address goes into the field that holds the command of a stdio server.
  QTest::keyClicks(&in<QLineEdit>(*sheet, u"command"_s), u"https://mcp.example.test/tracker"_s);
  QTest::keyClicks(&in<QLineEdit>(*sheet, u"environment"_s), u"TRACKER_TOKEN"_s);
  testing::saveScreenshots(*sheet, u"mcp-sheet-http"_s, sheet->size());
  QTest::mouseClick(&in<QPushButton>(*sheet, u"save"_s), Qt::LeftButton);
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
  const std::string toml = testing::readFile(codexConfig());
  // What is written is the name of the variable, under the key Codex reads for a bearer token.
  EXPECT_NE(toml.find("bearer_token_env_var = \"TRACKER_TOKEN\""), std::string::npos) << toml;
  EXPECT_EQ(toml.find("--verbose"), std::string::npos) << toml;
}

// Codex refuses its whole configuration when an HTTP server's table holds `args`: the box is not offered.
TEST_F(MCPSheet, AnHTTPServerIsNeverOfferedReplacingArguments) {
  auto sheet = open(server("remote"));
  EXPECT_FALSE(in<QCheckBox>(*sheet, u"replaceArguments"_s).isVisible());
  EXPECT_FALSE(in<QPlainTextEdit>(*sheet, u"arguments"_s).isVisible());
  // The counterpart: the same box is visible for a stdio server, so its absence above comes from
  // the transport and not from editing as such.
  auto stdio = open(server("files"));
  EXPECT_TRUE(in<QCheckBox>(*stdio, u"replaceArguments"_s).isVisible());
}

TEST_F(MCPSheet, ARedactedCommandLeftAsShownStaysByteForByte) {
  const MCPObservedServer secret = server("secret");
  // Without the placeholder in the observed command the rest of the test would prove nothing, so
  // it stops here.
  ASSERT_NE(secret.command.find("<已隐藏>"), std::string::npos) << secret.command;
  auto sheet = open(secret);
  // The placeholder, in the window's language: never the real command.
  EXPECT_EQ(in<QLineEdit>(*sheet, u"command"_s).text(), shownMCPCommand(secret.command));
  // Only the arguments are edited. The command field still holds the placeholder when the plan is
  // made.
  in<QCheckBox>(*sheet, u"replaceArguments"_s).click();
  in<QPlainTextEdit>(*sheet, u"arguments"_s).setPlainText(u"--verbose"_s);
  QTest::mouseClick(&in<QPushButton>(*sheet, u"save"_s), Qt::LeftButton);
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
  const Json entry = Json::parse(testing::readFile(claudeJson())).at("mcpServers").at("secret");
  // The sheet was given the redacted command only, yet the file must keep the real one: a command
  // left as shown means "unchanged" and must not be written out as the placeholder.
  EXPECT_EQ(entry.at("command"), "run --token=s3cr3t");
  EXPECT_EQ(entry.at("args"), (Json{"--verbose"}));
}

// An owned Codex HTTP entry of the form earlier versions wrote may name two variables, but Codex takes one token
// variable: the edit shows the names it would otherwise keep unseen and lets the user keep one.
TEST_F(MCPSheet, AnEarlierHTTPEntryWithTwoNamesLetsTheUserKeepOne) {
  // The begin and end lines mark the entry as one the application manages, which is what lets the
  // edit below be planned. Both names stand in an `env` table, not under the key for a token
  // variable.
  testing::writeFile(codexConfig(),
                     "# lumarc:begin mcp name=remote schema=1\n[mcp_servers.remote]\nurl = "
                     "\"https://mcp.example.test/s\"\nenv = { A_TOKEN = \"${A_TOKEN}\", B_TOKEN = \"${B_TOKEN}\" }\n"
                     "# lumarc:end mcp name=remote\n");
  // The model has already read the host files; without a refresh server("remote") would not see
  // the entry just written.
  model->refreshMCPConfigurations();
  const MCPObservedServer remote = server("remote");
  ASSERT_EQ(remote.envKeys, (Strings{"A_TOKEN", "B_TOKEN"}));
  auto sheet = open(remote);
  auto& names = in<QLineEdit>(*sheet, u"environment"_s);
  EXPECT_TRUE(names.isVisible());
  EXPECT_EQ(names.text(), u"A_TOKEN, B_TOKEN"_s);
  // Here the message stands before any save, unlike in the sheet for a new connection: the entry
  // as it is already breaks the rule.
  EXPECT_TRUE(issueTexts(*sheet).contains(L10n::text(u"Codex 的 HTTP 连接只能指定一个令牌环境变量。"_s)))
      << "the sheet says why the names are shown";

  // Selecting first makes the typed name replace both old ones instead of being added to them.
  names.selectAll();
  QTest::keyClicks(&names, u"B_TOKEN"_s);
  EXPECT_TRUE(issueTexts(*sheet).isEmpty());
  QTest::mouseClick(&in<QPushButton>(*sheet, u"save"_s), Qt::LeftButton);
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
  const std::string after = testing::readFile(codexConfig());
  EXPECT_NE(after.find("bearer_token_env_var = \"B_TOKEN\""), std::string::npos) << after;
  // The whole file is searched, so this also shows that the old `env` table is gone and not merely
  // joined by the new key.
  EXPECT_EQ(after.find("A_TOKEN"), std::string::npos) << after;
}

// The same entry with a key in its address: shown with the key hidden, and kept byte for byte by an edit that
// only chooses the token variable. An address changed around the hidden key is refused in the sheet, saying
// why, and no plan is made.
TEST_F(MCPSheet, AnAddressWithAHiddenKeyIsKeptByAnEditOfAnotherFieldAndNotCarriedIntoAChangedOne) {
  // Kept in a variable of its own so that the same bytes stand in the file written here and in the
  // planned file expected at the end.
  const std::string url = "url = \"https://mcp.example.test/s?api_key=Zq4uG7yC3yY9fL5oUy3O\"\n";
  const std::string before = "# lumarc:begin mcp name=remote schema=1\n[mcp_servers.remote]\n" + url +
                             "env = { A_TOKEN = \"${A_TOKEN}\", B_TOKEN = \"${B_TOKEN}\" }\n"
                             "# lumarc:end mcp name=remote\n";
  testing::writeFile(codexConfig(), before);
  model->refreshMCPConfigurations();
  const MCPObservedServer remote = server("remote");
  // Only the value of the key is hidden; the rest of the address stays readable, and this is the
  // text that both sheets below start from.
  ASSERT_EQ(remote.command, "https://mcp.example.test/s?api_key=<已隐藏>");
  // Two names are an issue in themselves. Each sheet settles that one first, so that whatever is
  // left in the list concerns the address alone.
  const auto chooseB = [](MCPConfigSheet& sheet) {
    auto& names = in<QLineEdit>(sheet, u"environment"_s);
    names.selectAll();
    QTest::keyClicks(&names, u"B_TOKEN"_s);
  };

  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    const testing::ScopedLanguage shown(language);
    auto changed = open(remote);
    chooseB(*changed);
    auto& address = in<QLineEdit>(*changed, u"command"_s);
    // The new text has to go after the placeholder, which gives an address that is changed but
    // still contains the hidden part.
    address.setCursorPosition(static_cast<int>(address.text().size()));
    QTest::keyClicks(&address, u"&v=2"_s);
    QTest::mouseClick(&in<QPushButton>(*changed, u"save"_s), Qt::LeftButton);
    // The list is compared as a whole: this must be the only message left after one token name was
    // chosen.
    EXPECT_EQ(issueTexts(*changed),
              QStringList{L10n::text(
                  u"服务地址中隐藏的部分无法带到改动后的地址里：请保留显示的地址不变，或填写完整的新地址。"_s)});
    // The loop must leave no plan in the model, or the plan checked below could be one made from a
    // changed address.
    EXPECT_FALSE(model->preparedPlan().has_value());
    testing::expectTextWholeInBothAppearances(*changed, u"mcp-sheet-hidden-part"_s, {changed->size()});
  }

  auto sheet = open(remote);
  EXPECT_EQ(in<QLineEdit>(*sheet, u"command"_s).text(), shownMCPCommand(remote.command));
  chooseB(*sheet);
  EXPECT_TRUE(issueTexts(*sheet).isEmpty()) << issueTexts(*sheet).join(u" | "_s).toStdString();
  QTest::mouseClick(&in<QPushButton>(*sheet, u"save"_s), Qt::LeftButton);
  // The plan is read but not approved, so the test looks at the staged file and can still expect
  // the host's own file to be untouched.
  const std::optional<StoredDeploymentPlan>& plan = model->preparedPlan();
  ASSERT_TRUE(plan.has_value()) << model->actionMessage().key().toStdString();
  ASSERT_EQ(plan->plan.changes.size(), 1u);
  // A staged file lies under the plan's staging folder at the relative path of its change.
  const std::string planned =
      testing::readFile(std::filesystem::path(plan->stagingPath) / plan->plan.changes.front().relativePath);
  // Compared in full, not searched: the `env` line has become the token line, and the address
  // line, key included, is the same bytes as before.
  EXPECT_EQ(planned, "# lumarc:begin mcp name=remote schema=1\n[mcp_servers.remote]\nbearer_token_env_var = "
                     "\"B_TOKEN\"\n" + url + "# lumarc:end mcp name=remote\n");
  EXPECT_EQ(testing::readFile(codexConfig()), before) << "nothing written before approval";
}

// Editing any other entry keeps its names unseen, as before.
TEST_F(MCPSheet, AnHTTPEntryWithOneTokenVariableKeepsItUnseen) {
  // One variable under the proper key breaks no rule, so there is nothing the user would have to
  // be shown.
  testing::writeFile(codexConfig(),
                     "[mcp_servers.remote]\nurl = \"https://mcp.example.test/s\"\nbearer_token_env_var = \"T\"\n");
  model->refreshMCPConfigurations();
  auto sheet = open(server("remote"));
  EXPECT_FALSE(in<QLineEdit>(*sheet, u"environment"_s).isVisible());
}

TEST_F(MCPSheet, ARefusedPlanKeepsTheSheetOpenWithTheReasonAndEscapeAsksNothing) {
  const std::string before = testing::readFile(codexConfig());
  auto sheet = open();
  QTest::keyClicks(&in<QLineEdit>(*sheet, u"name"_s), u"remote"_s);  // an unmanaged entry of that name
  QTest::keyClicks(&in<QLineEdit>(*sheet, u"command"_s), u"npx"_s);
  // The name is valid and the command is filled in, so the sheet's own checks pass and the refusal
  // comes from the model, which does not take over an entry it does not manage.
  QTest::mouseClick(&in<QPushButton>(*sheet, u"save"_s), Qt::LeftButton);
  EXPECT_TRUE(sheet->isVisible());
  const auto& error = in<TokenLabel>(*sheet, u"error"_s);
  EXPECT_TRUE(error.isVisible());
  // The sheet shows the model's own message, translated into the window's language.
  EXPECT_EQ(error.text(), L10n::tr(model->actionMessage()));
  EXPECT_FALSE(model->preparedPlan().has_value());
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    testing::saveScreenshots(*sheet, u"mcp-sheet-refused"_s, sheet->size());
  }

  // Created after the refusal, whose own message would otherwise be counted; from here on only
  // what Escape causes is seen.
  QSignalSpy messages(model.get(), &AppModel::actionMessageChanged);
  QTest::keyClick(sheet.get(), Qt::Key_Escape);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(sheet->result(), QDialog::Rejected);
  EXPECT_EQ(messages.count(), 0) << "cancelling asks the model nothing";
  EXPECT_EQ(testing::readFile(codexConfig()), before);
}

TEST_F(MCPSheet, TheLongFieldLabelsShowEveryLineInBothLanguages) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    const testing::ScopedLanguage shown(language);
    for (const bool editing : {false, true}) {
      auto sheet = editing ? open(server("files")) : open();
      for (const QString& name : {u"argumentsLabel"_s, u"environmentLabel"_s}) {
        const auto& label = in<TokenLabel>(*sheet, name);
        // An edit hides the labels of fields it does not offer, and hidden widgets have no layout
        // worth measuring.
        if (!label.isVisible()) continue;
        SCOPED_TRACE(label.text().toStdString());
        // A wrapped label needs heightForWidth() at its actual width; with less height its last
        // line would be cut off.
        EXPECT_GE(label.height(), label.heightForWidth(label.width()));
        EXPECT_GE(label.width(), label.minimumSizeHint().width());
      }
    }
  }
}

TEST_F(MCPSheet, EveryTextIsWholeInBothLanguagesAndAppearances) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const testing::ScopedLanguage shown(language);
    auto add = open();
    testing::expectTextWholeInBothAppearances(*add, u"mcp-sheet-add"_s, {add->size()});
    // Saving the empty form brings up the list of issues, the state measured next.
    QTest::mouseClick(&in<QPushButton>(*add, u"save"_s), Qt::LeftButton);
    testing::expectTextWholeInBothAppearances(*add, u"mcp-sheet-issues"_s, {add->size()});
    auto edit = open(server("files"));
    testing::expectTextWholeInBothAppearances(*edit, u"mcp-sheet-edit"_s, {edit->size()});
    auto refused = open();
    // Uses the name of the entry the model refuses to take over, which brings up the refusal
    // message.
    QTest::keyClicks(&in<QLineEdit>(*refused, u"name"_s), u"remote"_s);
    QTest::keyClicks(&in<QLineEdit>(*refused, u"command"_s), u"npx"_s);
    QTest::mouseClick(&in<QPushButton>(*refused, u"save"_s), Qt::LeftButton);
    // One picture per language: the refusal's sentence is the one a user in either language reads first.
    const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
    // The language is part of the name so that the second pass does not overwrite the picture of
    // the first.
    testing::saveScreenshots(*refused, u"mcp-sheet-refused-"_s + languageName, refused->size());
  }
}

TEST_F(MCPSheet, Screenshots) {
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    // The pictures without a language mark are the Chinese ones.
    std::optional<testing::ScopedLanguage> chinese(std::in_place, AppLanguage::chinese);
    auto add = open();
    // Checks that the Chinese texts are really in use before the pictures are saved under names
    // without a language mark.
    EXPECT_EQ(in<QPushButton>(*add, u"save"_s).text(), u"生成配置计划"_s);
    testing::saveScreenshots(*add, u"mcp-sheet-add"_s, add->size());
    QTest::mouseClick(&in<QPushButton>(*add, u"save"_s), Qt::LeftButton);
    testing::saveScreenshots(*add, u"mcp-sheet-issues"_s, add->size());
    auto edit = open(server("files"));
    testing::saveScreenshots(*edit, u"mcp-sheet-edit"_s, edit->size());
    // Ends the Chinese scope before the English one begins. Held in an optional, it can be ended
    // in the middle of the pass, so that the two scopes do not overlap.
    chinese.reset();
    const testing::ScopedLanguage english(AppLanguage::english);
    auto translated = open();
    testing::saveScreenshots(*translated, u"mcp-sheet-add-en"_s, translated->size());
  }
}

}  // namespace
}  // namespace lumarc
