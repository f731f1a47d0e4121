// The MCP servers page over a real model and both hosts' files in temporary homes.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "LumarcApp/Model/State/MCPServerRow.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/DesignSystem/LanguageChange.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/MCP/MCPConfigSheet.hpp"
#include "LumarcApp/Views/MCP/MCPServerDetail.hpp"
#include "LumarcApp/Views/MCP/MCPServerList.hpp"
#include "LumarcApp/Views/MCP/MCPServerListModel.hpp"
#include "LumarcApp/Views/MCP/MCPServersView.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/MCP/MCPFixture.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/SymbolColor.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

class MCPPage : public testing::MCPFixture, public ::testing::Test {
 protected:
  MCPPage() {
    page = std::make_unique<MCPServersView>(*model);
    page->setConfirmer([this](const QString& title, const QString&, const QString&, std::function<void(bool)> answer) {
      asked << title;
      answer(nextAnswer);
    });
    EXPECT_TRUE(testing::showActive(*page, {1100, 772}));
    QCoreApplication::processEvents();
  }

  QListView& rows() const { return *page->findChild<MCPServerList*>()->rowView(); }
  QStringList rowNames() const {
    QStringList names;
    for (int row = 0; row < rows().model()->rowCount(); ++row) {
      names << rows().model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
    }
    return names;
  }
  template <class Widget>
  Widget* find(const QString& name) const { return page->findChild<Widget*>(name); }
  // Wrapped texts take their heights over a few turns of the event loop after a change of width.
  void settleAt(QSize size) {
    page->resize(size);
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
  }
  void select(const std::string& name) { model->setSelectedMCPID(QString::fromStdString(server(name).id())); }

  std::unique_ptr<MCPServersView> page;
  QStringList asked;
  bool nextAnswer = true;
};

TEST_F(MCPPage, BothHostsRowsFoldArgumentsAndTheSearchNarrowsThem) {
  EXPECT_EQ(rowNames(), (QStringList{u"remote"_s, u"files"_s, u"secret"_s}));
  select("files");
  auto* preview = find<TokenLabel>(u"mcp.preview"_s);
  ASSERT_NE(preview, nullptr);
  {
    const testing::ScopedLanguage chinese(AppLanguage::chinese);
    EXPECT_EQ(model->mcpCommandPreview(model->mcpServers()[1]), u"npx <3 个参数已收起>"_s);
  }
  EXPECT_EQ(preview->text(), u"npx"_s + L10n::tr(LocalizedText(u" <%@ 个参数已收起>"_s, {3})));
  EXPECT_FALSE(preview->text().contains(u"/srv/files"_s)) << "argument values are never shown";
  select("remote");
  EXPECT_FALSE(find<TokenLabel>(u"mcp.preview"_s)->text().contains(u"abc123"_s)) << "the token stays hidden";

  QTest::keyClick(page.get(), Qt::Key_F, Qt::ControlModifier);
  auto* search = find<QLineEdit>(u"mcp.search"_s);
  EXPECT_TRUE(search->hasFocus());
  QTest::keyClicks(search, u"CLAUDE"_s);
  EXPECT_EQ(rowNames(), (QStringList{u"files"_s, u"secret"_s}));
  EXPECT_EQ(find<QWidget>(u"mcp.edit"_s), nullptr) << "the selected row is hidden: no detail";
  search->clear();
  QTest::keyClicks(search, u"nothing-like-this"_s);
  EXPECT_TRUE(rowNames().isEmpty());
}

TEST_F(MCPPage, AClickOrReturnOnARowSelectsItAndOnlyThatRowIsMarked) {
  const auto marked = [this] {
    QStringList names;
    for (int row = 0; row < rows().model()->rowCount(); ++row) {
      const QModelIndex index = rows().model()->index(row, 0);
      if (index.data(MCPServerListModel::SelectedRole).toBool()) names << index.data().toString();
    }
    return names;
  };
  const QModelIndex secret = rows().model()->index(2, 0);
  QTest::mouseClick(rows().viewport(), Qt::LeftButton, {}, rows().visualRect(secret).center());
  EXPECT_EQ(model->selectedMCPID().toStdString(), server("secret").id());
  EXPECT_EQ(marked(), QStringList{u"secret"_s});
  EXPECT_NE(find<QWidget>(u"mcp.edit"_s), nullptr);

  rows().setFocus();
  rows().setCurrentIndex(rows().model()->index(0, 0));
  QTest::keyClick(&rows(), Qt::Key_Return);
  EXPECT_EQ(model->selectedMCPID().toStdString(), server("remote").id());
  EXPECT_EQ(marked(), QStringList{u"remote"_s});

  // A search that hides the selected row and is then cleared marks it again.
  QTest::keyClicks(find<QLineEdit>(u"mcp.search"_s), u"files"_s);
  EXPECT_TRUE(marked().isEmpty());
  QTest::mouseClick(find<QWidget>(u"mcp.search.clear"_s), Qt::LeftButton);
  EXPECT_EQ(marked(), QStringList{u"remote"_s});
  EXPECT_EQ(rowNames().size(), 3);
}

TEST_F(MCPPage, RemovalIsConfirmedThenPlannedAndARefusalShowsUnderTheActions) {
  select("files");
  const std::string before = testing::readFile(claudeJson());
  nextAnswer = false;
  QTest::mouseClick(find<QPushButton>(u"mcp.delete"_s), Qt::LeftButton);
  EXPECT_EQ(asked, QStringList{L10n::text(u"删除 MCP 服务？"_s)});
  EXPECT_FALSE(model->preparedPlan().has_value()) << "cancelled: nothing asked of the model";

  nextAnswer = true;
  QTest::mouseClick(find<QPushButton>(u"mcp.delete"_s), Qt::LeftButton);
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();
  EXPECT_TRUE(model->planPresented());
  EXPECT_EQ(testing::readFile(claudeJson()), before) << "nothing written before approval";
  ASSERT_TRUE(model->approveAndApplyPreparedPlan());
  EXPECT_FALSE(Json::parse(testing::readFile(claudeJson())).at("mcpServers").contains("files"));

  // The same entry again, gone meanwhile: the core refuses and the page says why where the user acted.
  select("secret");
  testing::writeFile(claudeJson(), R"({"mcpServers": {}})");
  QTest::mouseClick(find<QPushButton>(u"mcp.delete"_s), Qt::LeftButton);
  auto* failure = find<TokenLabel>(u"mcp.error"_s);
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->text(), L10n::tr(model->actionMessage()));
  model->refreshMCPConfigurations();
  EXPECT_EQ(find<TokenLabel>(u"mcp.error"_s), nullptr) << "gone with the next selection";
}

TEST_F(MCPPage, AddAndEditOpenTheConnectionSheet) {
  QTest::mouseClick(find<QPushButton>(u"mcp.add"_s), Qt::LeftButton);
  MCPConfigSheet* sheet = page->openSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->draft().name.empty());
  sheet->reject();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  select("files");
  QTest::mouseClick(find<QPushButton>(u"mcp.edit"_s), Qt::LeftButton);
  sheet = page->openSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->draft().name, "files");
  sheet->reject();
}

// A command or address the page will not show is said to be hidden in the window's language, in the detail
// and in the edit sheet; an edit that leaves the field as shown keeps the file's own command. A remote server's
// address still says where it connects: only its token is hidden.
TEST_F(MCPPage, AHiddenCommandIsSaidInTheWindowsLanguageAndAnEditKeepsIt) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    const testing::ScopedLanguage scoped(language);
    const QString hidden = L10n::text(u"<已隐藏>"_s);
    const QString address = u"https://mcp.example.test/s?token="_s + hidden;
    select("secret");
    EXPECT_EQ(find<TokenLabel>(u"mcp.preview"_s)->text(), hidden);
    select("remote");
    EXPECT_EQ(find<TokenLabel>(u"mcp.preview"_s)->text(), address);
    QTest::mouseClick(find<QPushButton>(u"mcp.edit"_s), Qt::LeftButton);
    MCPConfigSheet* sheet = page->openSheet();
    ASSERT_NE(sheet, nullptr);
    auto* command = sheet->findChild<QLineEdit*>(u"mcp.sheet.command"_s);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), address);
    QTest::keyClick(command, Qt::Key_End);
    QTest::keyClicks(command, u"x"_s);
    QTest::keyClick(command, Qt::Key_Backspace);
    EXPECT_EQ(sheet->draft().commandOrURL, server("remote").command);
    sheet->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// As on every other page, the page's and the sheet's main actions stand out and deletion is red.
TEST_F(MCPPage, TheMainActionsAreProminentAndDeletionIsDestructive) {
  select("files");
  QCoreApplication::processEvents();
  struct Case {
    QString name;
    ActionButton::Style style;
  };
  for (const Case& c : {Case{u"mcp.add"_s, ActionButton::Style::prominent},
                        Case{u"mcp.rescan"_s, ActionButton::Style::prominent},
                        Case{u"mcp.edit"_s, ActionButton::Style::plain},
                        Case{u"mcp.delete"_s, ActionButton::Style::destructive}}) {
    const auto* button = find<ActionButton>(c.name);
    ASSERT_NE(button, nullptr) << c.name.toStdString() << " is an action button";
    EXPECT_EQ(button->buttonStyle(), c.style) << c.name.toStdString();
  }
  QTest::mouseClick(find<QPushButton>(u"mcp.add"_s), Qt::LeftButton);
  MCPConfigSheet* sheet = page->openSheet();
  ASSERT_NE(sheet, nullptr);
  const auto* save = sheet->findChild<ActionButton*>(u"mcp.sheet.save"_s);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->buttonStyle(), ActionButton::Style::prominent);
  sheet->reject();
}

// The page in the narrowest window: 1080 less the sidebar (320) and the detail column's padding (2 × 28).
constexpr QSize kNarrowestPage{704, 772};

TEST_F(MCPPage, TheSummaryBadgesCarryOverRatherThanBeCutInANarrowWindow) {
  // Files that keep no credential as plain text, so that every badge is shown.
  testing::writeFile(codexConfig(), "[mcp_servers.remote]\nurl = \"https://mcp.example.test/s\"\n");
  testing::writeFile(claudeJson(), R"({"mcpServers": {"files": {"type": "stdio", "command": "npx"}}})");
  model->refreshMCPConfigurations();
  ASSERT_TRUE(find<StatusBadge>(u"mcp.credentialsBadge"_s)->isVisibleTo(page.get()));
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    const testing::ScopedLanguage shown(language);
    announceLanguageChange();
    page->resize(kNarrowestPage);
    QCoreApplication::processEvents();
    ASSERT_EQ(page->width(), kNarrowestPage.width());
    const QList<StatusBadge*> badges = find<QWidget>(u"mcp.summary"_s)->findChildren<StatusBadge*>();
    ASSERT_EQ(badges.size(), 4);
    const QWidget* add = find<QWidget>(u"mcp.add"_s);
    const QRect addPlace(add->mapTo(page.get(), QPoint(0, 0)), add->size());
    for (const StatusBadge* badge : badges) {
      EXPECT_GE(badge->width(), badge->sizeHint().width()) << badge->text().toStdString();
      EXPECT_FALSE(QRect(badge->mapTo(page.get(), QPoint(0, 0)), badge->size()).intersects(addPlace))
          << badge->text().toStdString() << " lies under the add button";
    }
  }
  announceLanguageChange();
}

// The column beside the list scrolls only where the window leaves it less than its parts' heights, the
// selected server's whole detail included: with room for all of them no scroll bar shows; squeezed as a
// question waiting under it squeezes a small window, the column scrolls.
TEST_F(MCPPage, ScrollsOnlyWhereItHasLessThanItsLeastHeight) {
  auto* scroller = page->findChild<QScrollArea*>();
  ASSERT_NE(scroller, nullptr);
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    const testing::ScopedLanguage shown(language);
    announceLanguageChange();
    page->show();
    settleAt({testing::kPageSizes.front().width(), 1200});
    EXPECT_FALSE(scroller->verticalScrollBar()->isVisible()) << "room enough for the whole detail";
    settleAt({testing::kPageSizes.front().width(), 300});
    EXPECT_TRUE(scroller->verticalScrollBar()->isVisible()) << "too short: the page scrolls";
    page->hide();
  }
  announceLanguageChange();
}

// "Credentials are kept as references only" is shown while it holds: not while a listed server keeps what
// looks like a credential as plain text in its command, address or arguments, whichever host's file it is in.
TEST_F(MCPPage, TheReferencesOnlyBadgeIsShownOnlyWhileNoServerKeepsACredentialAsText) {
  const StatusBadge& badge = *find<StatusBadge>(u"mcp.credentialsBadge"_s);
  const auto shownAfter = [&](const std::string& codex, const std::string& claude) {
    testing::writeFile(codexConfig(), codex);
    testing::writeFile(claudeJson(), claude);
    model->refreshMCPConfigurations();
    QCoreApplication::processEvents();
    return badge.isVisibleTo(page.get());
  };
  const std::string cleanCodex =
      "[mcp_servers.remote]\nurl = \"https://mcp.example.test/s\"\nbearer_token_env_var = \"REMOTE_TOKEN\"\n";
  const std::string cleanClaude =
      R"({"mcpServers": {"files": {"type": "stdio", "command": "npx", "env": {"GH_TOKEN": "${GH_TOKEN}"}}}})";
  EXPECT_FALSE(badge.isVisibleTo(page.get())) << "the fixture's address and command carry tokens";
  EXPECT_TRUE(shownAfter(cleanCodex, cleanClaude));
  EXPECT_FALSE(
      shownAfter("[mcp_servers.k]\ncommand = \"npx\"\nargs = [\"--api-key\", \"sk-live-1\"]\n", cleanClaude));
  EXPECT_FALSE(shownAfter(
      cleanCodex,
      R"({"mcpServers": {"k": {"type": "stdio", "command": "npx", "args": ["--api-key", "sk-live-1"]}}})"));
  EXPECT_TRUE(shownAfter(
      cleanCodex,
      R"({"mcpServers": {"k": {"type": "stdio", "command": "npx", "args": ["--api-key", "${API_KEY}"]}}})"));
  // Values of an environment or header table count too; references do not.
  const std::string github = "ghp_0123456789abcdefghijABCDEFGHIJ012345";
  EXPECT_FALSE(shownAfter("[mcp_servers.k]\ncommand = \"npx\"\nenv = { GH_TOKEN = \"" + github + "\" }\n", cleanClaude));
  EXPECT_FALSE(shownAfter("[mcp_servers.k]\ncommand = \"npx\"\n\n[mcp_servers.k.env]\nGH_TOKEN = \"" + github + "\"\n",
                          cleanClaude));
  EXPECT_FALSE(shownAfter(
      cleanCodex,
      R"({"mcpServers": {"k": {"type": "http", "url": "https://mcp.linear.app/mcp", "headers": {"Authorization": "Bearer lin_api_AbCdEfGhIjKlMnOpQrStUvWxYz0123456789"}}}})"));
  EXPECT_TRUE(shownAfter(
      cleanCodex,
      R"({"mcpServers": {"k": {"type": "http", "url": "https://mcp.linear.app/mcp", "headers": {"Authorization": "Bearer ${LINEAR_API_KEY}"}}}})"));
  // The same judgement as the review's: any value beside a strong name, a password read by its command; a name
  // whose last word is of something else keeps the badge.
  EXPECT_FALSE(shownAfter("[mcp_servers.k]\ncommand = \"npx\"\nenv = { MYSQL_ROOT_PASSWORD = \"20240615\" }\n",
                          cleanClaude));
  EXPECT_FALSE(shownAfter(
      cleanCodex, R"({"mcpServers": {"k": {"type": "stdio", "command": "sshpass", "args": ["-p", "S3cret", "ssh"]}}})"));
  EXPECT_TRUE(shownAfter("[mcp_servers.k]\ncommand = \"npx\"\nenv = { AUTH_PROVIDER = \"google-oauth2\" }\n",
                         R"({"mcpServers": {"k": {"command": "npx", "env": {"AUTH_USER_MODEL": "accounts.User"}}}})"));
  for (const auto& [language, text] :
       {std::pair{AppLanguage::chinese, u"凭据只保留引用"_s},
        std::pair{AppLanguage::english, u"Credentials are kept as references only"_s}}) {
    const testing::ScopedLanguage shown(language);
    announceLanguageChange();
    EXPECT_EQ(badge.text(), text);
  }
  announceLanguageChange();
}

// The detail of a server that keeps a value in its file names the entry, by its keys in the file.
TEST_F(MCPPage, TheDetailNamesTheEntryThatKeepsAValue) {
  testing::writeFile(codexConfig(), "[mcp_servers.k]\ncommand = \"npx\"\nenv = { GH_TOKEN = "
                                    "\"ghp_0123456789abcdefghijABCDEFGHIJ012345\", ROOT = \"/srv\" }\n");
  testing::writeFile(claudeJson(), R"({"mcpServers": {"files": {"type": "stdio", "command": "npx"}}})");
  model->refreshMCPConfigurations();
  select("k");
  QCoreApplication::processEvents();
  const auto* entries = find<SymbolLabel>(u"mcp.plainTextEntries"_s);
  ASSERT_NE(entries, nullptr);
  const QString shown = entries->textLabel().text();
  EXPECT_EQ(mcpPlainTextEntriesSentence(server("k")),
            L10n::tr(LocalizedText(u"这些条目在文件中以明文保存了疑似凭据：%@；请改用环境变量引用。"_s, {u"env.GH_TOKEN"_s})));
  EXPECT_TRUE(shown.contains(u"env.GH_TOKEN"_s)) << shown.toStdString();
  EXPECT_FALSE(shown.contains(u"ROOT"_s));
  // The name whose value lies in the file is not also called a reference.
  const auto* references = find<SymbolLabel>(u"mcp.environment"_s);
  ASSERT_NE(references, nullptr);
  EXPECT_TRUE(references->textLabel().text().contains(u"ROOT"_s));
  EXPECT_FALSE(references->textLabel().text().contains(u"GH_TOKEN"_s)) << references->textLabel().text().toStdString();
  // Its row in the list carries a mark of its own; the other server's row does not.
  const auto* list = page->findChild<QListView*>();
  ASSERT_NE(list, nullptr);
  QStringList marked;
  for (int row = 0; row < list->model()->rowCount(); ++row) {
    const QModelIndex index = list->model()->index(row, 0);
    if (index.data(MCPServerListModel::PlainTextRole).toBool()) marked << index.data().toString();
  }
  EXPECT_EQ(marked, QStringList{u"k"_s});
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    for (const auto& [language, name] : {std::pair{AppLanguage::english, u"mcp-page-plain-text-en"_s},
                                         std::pair{AppLanguage::chinese, u"mcp-page-plain-text-zh"_s}}) {
      const testing::ScopedLanguage shownIn(language);
      announceLanguageChange();
      QCoreApplication::processEvents();
      testing::saveScreenshots(*page, name, {1100, 772});
      for (const QSize size : testing::kWindowSizes) {
        testing::saveScreenshots(*page, name + u"-"_s + QString::number(size.width()), size);
      }
    }
  }
  announceLanguageChange();
  select("files");
  QCoreApplication::processEvents();
  const auto* left = find<SymbolLabel>(u"mcp.plainTextEntries"_s);
  EXPECT_TRUE(left == nullptr || !left->isVisibleTo(page.get())) << "a server that keeps none says nothing";
}

TEST_F(MCPPage, Screenshots) {
  select("files");
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    {
      const testing::ScopedLanguage english(AppLanguage::english);
      announceLanguageChange();
      QCoreApplication::processEvents();
      testing::saveScreenshots(*page, u"mcp-page-filled"_s, {1100, 772});
    }
    const testing::ScopedLanguage chinese(AppLanguage::chinese);
    announceLanguageChange();
    QCoreApplication::processEvents();
    testing::saveScreenshots(*page, u"mcp-page-filled-zh"_s, {1100, 772});
    settleAt(kNarrowestPage);
    testing::saveScreenshots(*page, u"mcp-page-narrow-zh"_s, kNarrowestPage);
  }
  {
    const testing::ScopedLanguage english(AppLanguage::english);
    announceLanguageChange();
    settleAt(kNarrowestPage);
    testing::saveScreenshots(*page, u"mcp-page-narrow"_s, kNarrowestPage);
  }
  announceLanguageChange();
  testing::expectTextWholeEverywhere(*page, u"mcp-page-filled"_s, testing::kPageSizes);
  testing::writeFile(codexConfig(), "");
  testing::writeFile(claudeJson(), "{}");
  model->refreshMCPConfigurations();
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    testing::saveScreenshots(*page, u"mcp-page-empty"_s, {1100, 772});
  }
  testing::expectTextWholeEverywhere(*page, u"mcp-page-empty"_s, testing::kPageSizes);
}

// The page is built in the light appearance; the "+" of "添加 MCP 服务" must be drawn in the appearance shown,
// in the colour of the prominent button's text, which stands out on its accent fill in either appearance.
TEST_F(MCPPage, TheAddSymbolFollowsALiveSwitchOfTheAppearance) {
  for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    EXPECT_TRUE(testing::near(testing::symbolColor(*find<QPushButton>(u"mcp.add"_s)),
                              AppColor::onSelection.resolved(scheme)))
        << testing::nameOf(scheme);
  }
}

TEST(MCPServerFilter, MatchesNameHostScopeOrCommandIgnoringCase) {
  MCPServerRecord codex{"1", "alpha", "Codex", "stdio", "用户 · /h/.codex/config.toml", "npx", {}, {}, "仅观察", ""};
  MCPServerRecord claude{"2", "beta", "Claude Code", "stdio", "用户 · /h/.claude.json", "uvx", {}, {}, "仅观察", ""};
  const std::vector<MCPServerRecord> rows = {codex, claude};
  const auto names = [&](const QString& query) {
    QStringList found;
    for (const MCPServerRecord& row : filteredMCPServers(rows, query)) found << QString::fromStdString(row.name);
    return found;
  };
  EXPECT_EQ(names(u"  "_s), (QStringList{u"alpha"_s, u"beta"_s}));
  EXPECT_EQ(names(u"CODEX"_s), QStringList{u"alpha"_s});
  EXPECT_EQ(names(u".claude.json"_s), QStringList{u"beta"_s});
  EXPECT_EQ(names(u"UVX"_s), QStringList{u"beta"_s});
  EXPECT_EQ(mcpStateText("管理器受管"), u"由鸾匣管理"_s);
  EXPECT_EQ(mcpStateText("其他"), u"配置状态待检查"_s);
  EXPECT_EQ(mcpStateTone("仅观察"), BadgeTone::warning);
}

// A server's state reads in one tone wherever it is shown: its row in the list and the badge of its detail.
// The server's note is said once in the detail.
TEST(MCPServerState, TheStateBadgeHasOneToneInTheListAndTheDetail) {
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  testing::MCPFixture world;
  const std::vector<std::pair<std::string, BadgeTone>> states = {
      {"管理器受管", BadgeTone::positive}, {"仅观察", BadgeTone::warning}, {"其他", BadgeTone::warning}};
  for (const auto& [state, tone] : states) {
    SCOPED_TRACE(state);
    const MCPServerRecord row{"1", "files", "Claude Code", "stdio", "用户 · /h/.claude.json", "npx", {}, {}, state,
                              "由鸾匣写入；修改仍要重新生成并通过本机审批。"};
    MCPServerListModel list;
    list.setRows({row});
    EXPECT_EQ(static_cast<BadgeTone>(list.index(0, 0).data(MCPServerListModel::ToneRole).toInt()), tone);
    MCPServerDetail detail(*world.model);
    detail.show(row);
    const StatusBadge* badge = nullptr;
    for (const StatusBadge* shown : detail.findChildren<StatusBadge*>()) {
      if (shown->text() == L10n::text(mcpStateText(state))) badge = shown;
    }
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->tone(), tone);
    int notes = 0;
    for (const QLabel* label : detail.findChildren<QLabel*>()) {
      notes += label->text() == QString::fromStdString(row.note) ? 1 : 0;
    }
    EXPECT_EQ(notes, 1);
  }
}

}  // namespace
}  // namespace lumarc
