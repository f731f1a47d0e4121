// The plugins page over a real model: plugin caches of both hosts in a temporary home, stand-in host programs
// that log their arguments, and a fake file revealer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QPushButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <filesystem>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/EmptyState.hpp"
#include "LumarcApp/Views/Components/IdentifierLine.hpp"
#include "LumarcApp/Views/Components/KeyValueLine.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/DesignSystem/FileRevealer.hpp"
#include "LumarcApp/Views/DesignSystem/LanguageChange.hpp"
#include "LumarcApp/Views/DesignSystem/TextFitting.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Plugins/PluginDetail.hpp"
#include "LumarcApp/Views/Plugins/PluginsView.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/ShownPart.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"
#include "LumarcCore/Plugins/HostPrograms.hpp"
#include "LumarcCore/Plugins/PluginLifecycleManager.hpp"
#include "LumarcCoreTests/Plugins/PluginTestSupport.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

constexpr QSize kPageSize{1100, 772};

// An installed Claude Code plugin with hooks (disabled: no settings enable it), a Codex plugin that is cached but
// not installed, and stand-in `claude` and `codex` programs.
class PluginsPage : public testing::ModelWorld {
 protected:
  // Files and environment come first, then the model, then the page: the tests read plugins()
  // without a rescan, so the inventory has to find both plugins and both program variables already
  // in place.
  PluginsPage() {
    homes.environment.set("LUMARC_HOME", homes.home().string());
    const testing::PluginHome home(homes.home());
    // The package folder is kept in `tool` because a later test rewrites the manifest inside it.
    tool = home.claudePlugin("m", "tool", "1.2.0",
                             R"({"name": "org/tool", "version": "1.2.0", "description": "Formats code.", "license": "MIT"})");
    fs::create_directories(tool / "hooks");
    // The index key joins the manifest's name and the "m" given to claudePlugin, as "org/tool@m";
    // the same identifier is later copied to the clipboard and passed to the host program. The
    // Codex plugin gets no such record, which is what leaves it cached but not installed.
    home.installIndex({{"org/tool@m", Json::array({testing::PluginHome::installRecord(tool, "user")})}});
    home.codexPlugin("m", "p", "1", R"({"name": "p"})");
    // The first element is spelled std::pair so that the type of the braced list can be deduced;
    // the second is then converted to it.
    for (const auto& [host, variable] : {std::pair{"claude", "LUMARC_CLAUDE_BIN"}, {"codex", "LUMARC_CODEX_BIN"}}) {
      // The script writes one argument to a line, and the quoted "$@" keeps an argument with a
      // space whole: `a` and `b c` leave two lines. The redirection stands after `done`, so it
      // covers the whole loop and replaces what an earlier run logged. Even a run without
      // arguments creates the log, so a missing log means that the program was not run.
      const fs::path program = testing::writeProgram(
          programs / host, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log(host).string() + "'");
      homes.environment.set(variable, program.string());
    }
    model = homes.model();
    page = std::make_unique<PluginsView>(*model);
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_TRUE(testing::showActive(*page, kPageSize));
    QCoreApplication::processEvents();
  }

  fs::path log(const std::string& host) const { return programs / (host + ".log"); }

  // Gives the first record of the host, which is enough here as the fixture makes one plugin for
  // each. A missing record throws, since a reference has no null to return.
  const PluginInventoryRecord& plugin(MCPHost host) const {
    for (const PluginInventoryRecord& record : model->plugins()) {
      if (record.host == host) return record;
    }
    throw std::runtime_error("no plugin");
  }

  // Chooses a record through its row, named by a prefix and the record's id, so the page's own
  // handling of the click is exercised. A failed assertion here ends this helper but not the test
  // that called it.
  void select(MCPHost host) {
    auto* row = page->findChild<SelectionRow*>(u"plugins.row."_s + QString::fromStdString(plugin(host).id()));
    ASSERT_NE(row, nullptr);
    row->click();
    QCoreApplication::processEvents();
  }

  // Returns the first widget of that name not hidden within the page, or null, so a null result
  // covers both a widget that was not built and one that is hidden. Visibility is asked relative
  // to the page, which leaves out whether the page itself is on screen. The name has to be
  // precise: for a type without its own meta-object, such as StatusBadge, findChildren matches on
  // the base type's.
  template <typename Widget = QPushButton>
  Widget* find(const QString& name) const {
    QCoreApplication::processEvents();  // cards added to a shown page show from the event loop
    for (Widget* widget : page->findChildren<Widget*>(name)) {
      if (widget->isVisibleTo(page.get())) return widget;
    }
    return nullptr;
  }

  QStringList actionTitles() const {
    QStringList titles;
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
      if (button->objectName().startsWith(u"plugins.action."_s) && button->isVisibleTo(page.get())) {
        // The prefix "plugins.action." is 15 characters long, so "plugins.action.update" gives
        // "update". The titles keep the order of the page's children, which is why the tests can
        // compare whole lists.
        titles << button->objectName().mid(15);
      }
    }
    return titles;
  }

  // setChecked states the wanted result, where a click would flip whatever was there.
  void tick(bool on) {
    auto* box = find<QCheckBox>(u"plugins.acknowledge"_s);
    ASSERT_NE(box, nullptr);
    box->setChecked(on);
  }

  // A page without a visible box counts as not ticked, so false does not tell an empty box from an
  // absent one.
  bool ticked() const {
    const auto* box = find<QCheckBox>(u"plugins.acknowledge"_s);
    return box != nullptr && box->isChecked();
  }

  // Needs a prepared plan, so callers assert that there is one first; a key missing from the
  // metadata makes at() throw and fails the test.
  std::string planned(std::string_view key) const { return model->preparedPlan()->plan.metadata->at(std::string(key)); }

  fs::path tool;
  testing::ScratchDirectory programs;
  std::unique_ptr<AppModel> model;
  std::unique_ptr<PluginsView> page;
};

TEST_F(PluginsPage, CountsTheInventoryAndShowsTheDetailOnlyForASelectedRecord) {
  const testing::ScopedLanguage chinese(AppLanguage::chinese);
  announceLanguageChange();
  struct Badge {
    const char* name;
    QString text;
    BadgeTone tone;
  };
  // Both plugins are cached, which makes 2; the index lists one of them as installed; and the one
  // with a hooks folder makes the last count 1.
  for (const Badge& badge : {Badge{"plugins.cached", u"2 个缓存包"_s, BadgeTone::accent},
                             Badge{"plugins.installed", u"1 个已安装"_s, BadgeTone::positive},
                             Badge{"plugins.hooks", u"1 个含自动运行脚本"_s, BadgeTone::danger}}) {
    const auto* shown = page->findChild<StatusBadge*>(QString::fromLatin1(badge.name));
    ASSERT_NE(shown, nullptr) << badge.name;
    EXPECT_EQ(shown->text(), badge.text) << badge.name;
    EXPECT_EQ(shown->tone(), badge.tone) << badge.name;
  }
  // Looked up with findChild, not find(), because the badge exists even when there is no issue to
  // count and is merely hidden.
  EXPECT_FALSE(page->findChild<StatusBadge*>(u"plugins.issueCount"_s)->isVisibleTo(page.get()));
  EXPECT_EQ(page->findChildren<SelectionRow*>().size(), 2);

  model->setSelectedPluginID(u"codex:nothing"_s);
  QCoreApplication::processEvents();
  // Asking for a plain QWidget keeps the check for absence independent of the type of the badge.
  EXPECT_EQ(find<QWidget>(u"plugins.state"_s), nullptr) << "an id that matches no record shows no detail";
  for (auto* row : page->findChildren<SelectionRow*>()) EXPECT_FALSE(row->isSelected());

  auto* roots = page->findChild<DisclosureGroup*>(u"plugins.scanRoots"_s);
  ASSERT_NE(roots, nullptr);
  EXPECT_FALSE(roots->isExpanded());
  // Opened before the row is selected, so that a selection which rebuilt the card or folded it up
  // would be noticed.
  roots->setExpanded(true);
  select(MCPHost::claudeCode);
  EXPECT_TRUE(roots->isExpanded()) << "selecting a row leaves the disclosures as they were";
  EXPECT_EQ(model->selectedPluginID().toStdString(), plugin(MCPHost::claudeCode).id());
  // The message is compared as a key with its argument, so this line does not depend on the
  // language shown.
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"已展开 %@ 的组件清单"_s, {u"org/tool"_s}));
  const auto* state = find<StatusBadge>(u"plugins.state"_s);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->text(), u"已安装 · 已停用"_s);
  // A disabled plugin without hooks gets the warning tone, as the Codex one does in a later test;
  // the hooks folder is what turns this badge to danger.
  EXPECT_EQ(state->tone(), BadgeTone::danger) << "hooks win over the installed tone";
  const auto* hooks = find<StatusBadge>(u"plugins.component.hooks"_s);
  ASSERT_NE(hooks, nullptr);
  EXPECT_EQ(hooks->tone(), BadgeTone::danger);
}

TEST_F(PluginsPage, OffersTheButtonsOfEachRecordAndTheTickOnlyWithInstallOrUpdate) {
  select(MCPHost::claudeCode);
  EXPECT_EQ(actionTitles(), (QStringList{u"enable"_s, u"update"_s, u"uninstall"_s})) << "installed, disabled";
  EXPECT_EQ(find<QWidget>(u"plugins.enableUnknown"_s), nullptr) << "the host gives an enabled state";
  EXPECT_NE(find<QCheckBox>(u"plugins.acknowledge"_s), nullptr);
  // Update waits for the tick while enable, on the same record, does not: the two lines together
  // show that the box does not hold back every action.
  EXPECT_FALSE(find(u"plugins.action.update"_s)->isEnabled());
  EXPECT_TRUE(find(u"plugins.action.enable"_s)->isEnabled());
  EXPECT_NE(find<QWidget>(u"plugins.acknowledgeHint"_s), nullptr);
  tick(true);
  EXPECT_TRUE(find(u"plugins.action.update"_s)->isEnabled());
  EXPECT_EQ(find<QWidget>(u"plugins.acknowledgeHint"_s), nullptr) << "the hint goes once ticked";

  select(MCPHost::codex);
  EXPECT_EQ(actionTitles(), QStringList{u"install"_s}) << "not installed";
  EXPECT_FALSE(ticked()) << "another row clears the tick";
  EXPECT_FALSE(find(u"plugins.action.install"_s)->isEnabled());
  // The note belongs to an installed plugin with no stated enabled value, so one that is merely
  // cached must not show it.
  EXPECT_EQ(find<QWidget>(u"plugins.enableUnknown"_s), nullptr);
}

TEST_F(PluginsPage, AnInstalledPluginWhoseHostGivesNoEnabledStateSaysSoInOrange) {
  // Codex's configuration lists the plugin as installed without saying whether it is enabled.
  const testing::PluginHome home(homes.home());
  // The configuration is written after the model was built, so the model learns of it through the
  // rescan click that follows.
  home.codexConfig("[plugins.\"p@m\"]\n");
  page->findChild<QPushButton*>(u"plugins.rescan"_s)->click();
  select(MCPHost::codex);
  // These two assertions check the setup: installed, with an empty enabled value rather than
  // false. Without them the note could be missing for a reason that has nothing to do with the
  // page.
  ASSERT_TRUE(plugin(MCPHost::codex).installed);
  ASSERT_FALSE(plugin(MCPHost::codex).enabled.has_value());
  const auto* unknown = find<TokenLabel>(u"plugins.enableUnknown"_s);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->text(), L10n::text(u"AI 工具尚未提供启用状态。生成计划时会重新检查，无法确认时不会继续操作。"_s));
  EXPECT_EQ(unknown->color(), SystemColor::orange);
  EXPECT_EQ(actionTitles(), QStringList{u"uninstall"_s});
  const auto* state = find<StatusBadge>(u"plugins.state"_s);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->text(), L10n::text(u"已安装 · 启用状态待确认"_s));
  EXPECT_EQ(state->tone(), BadgeTone::positive) << "not known to be disabled";

  // Once the host says, the note goes.
  home.codexConfig("[plugins.\"p@m\"]\nenabled = false\n");
  // The Codex row is still selected, so this also shows that a rescan renews the open detail
  // without another click on the row.
  page->findChild<QPushButton*>(u"plugins.rescan"_s)->click();
  EXPECT_EQ(find<QWidget>(u"plugins.enableUnknown"_s), nullptr);
  EXPECT_EQ(find<StatusBadge>(u"plugins.state"_s)->tone(), BadgeTone::warning);
}

TEST_F(PluginsPage, PassesTheAcknowledgementToInstallAndUpdateOnly) {
  select(MCPHost::claudeCode);
  tick(true);
  find(u"plugins.action.uninstall"_s)->click();
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();
  // The box is ticked at this point, so "false" shows that the value follows the action and not
  // just the state of the box.
  EXPECT_EQ(planned(PluginPlanMetadata::riskAcknowledged), "false") << "uninstall never carries it";
  EXPECT_TRUE(ticked()) << "a prepared plan keeps the tick";
  model->setPlanPresented(false);
  find(u"plugins.action.update"_s)->click();
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();
  // The uninstall plan held "false", so "true" cannot be left over from it and must come from the
  // plan for the update.
  EXPECT_EQ(planned(PluginPlanMetadata::riskAcknowledged), "true");
}

TEST_F(PluginsPage, AChangedManifestClearsTheTick) {
  select(MCPHost::claudeCode);
  tick(true);
  page->findChild<QPushButton*>(u"plugins.rescan"_s)->click();
  EXPECT_TRUE(ticked()) << "the same content keeps it";
  // Name and version stay the same, so the record keeps its id; the description changes and the
  // license goes.
  testing::writeFile(tool / ".claude-plugin/plugin.json", R"({"name": "org/tool", "version": "1.2.0", "description": "Changed."})");
  page->findChild<QPushButton*>(u"plugins.rescan"_s)->click();
  QCoreApplication::processEvents();
  // The selection has to have survived the rescan, otherwise the tick would be gone because
  // another record, or none, was selected and not because the content changed.
  ASSERT_EQ(model->selectedPluginID().toStdString(), plugin(MCPHost::claudeCode).id());
  EXPECT_FALSE(ticked()) << "consent was for other content";
}

TEST_F(PluginsPage, CopiesTheIdentifierAndRevealsTheManifestWithoutOpeningIt) {
  QStringList revealed;
  // While this object lives, paths to reveal go to the lambda. It needs a name, since an unnamed
  // temporary would end with its own statement.
  const FileRevealer::StandIn revealer([&](const QString& path) { revealed << path; });
  select(MCPHost::claudeCode);
  tick(true);
  find(u"plugins.copyIdentifier"_s)->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), u"org/tool@m"_s);
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"已复制 %@"_s, {u"org/tool@m"_s}));
  EXPECT_TRUE(ticked());
  find(u"plugins.revealManifest"_s)->click();
  // Comparing the whole list also checks that the one click revealed a single path.
  EXPECT_EQ(revealed, QStringList{QString::fromStdString(plugin(MCPHost::claudeCode).manifestPath)});
}

TEST_F(PluginsPage, AnApprovedPlanRunsTheHostProgramWithThePlannedArguments) {
  select(MCPHost::claudeCode);
  find(u"plugins.action.uninstall"_s)->click();
  ASSERT_TRUE(model->planPresented()) << model->actionMessage().key().toStdString();
  EXPECT_FALSE(fs::exists(log("claude"))) << "nothing runs before approval";
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
  // The program logs one argument to a line, so the expected text is built the same way, with a
  // newline after the last argument as well.
  std::string expected;
  for (const std::string& argument : hostCommandArguments(MCPHost::claudeCode, PluginLifecycleAction::uninstall,
                                                          "org/tool@m", PluginLifecycleScope::user, true)) {
    expected += argument + "\n";
  }
  EXPECT_EQ(testing::readFile(log("claude")), expected);
}

TEST_F(PluginsPage, EveryKeyOfTheSourceAndPathCardsFitsOnOneLineInBothLanguages) {
  select(MCPHost::claudeCode);
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    const testing::ScopedLanguage shown(language);
    announceLanguageChange();
    QCoreApplication::processEvents();
    // The keys of the lines, identifiers (revision, digest) included; neither kind has a meta-object of its own.
    QList<const TokenLabel*> keys;
    for (const QWidget* widget : page->findChildren<QWidget*>()) {
      if (!widget->isVisibleTo(page.get())) continue;
      if (const auto* line = dynamic_cast<const KeyValueLine*>(widget)) keys << &line->keyLabel();
      if (const auto* line = dynamic_cast<const IdentifierLine*>(widget)) keys << &line->keyLabel();
    }
    // The count guards the loop below, which would pass without checking anything if no line were
    // found.
    ASSERT_EQ(keys.size(), 8);
    for (const TokenLabel* keyLabel : keys) {
      const TokenLabel& key = *keyLabel;
      // The height for a single "M" at this font and width is that of one line, so a wrapped key
      // is taller and fails. The next check catches the other case, a key kept on one line but cut
      // off because its label is narrower than its text.
      EXPECT_EQ(key.height(), wrappedHeight(u"M"_s, key.font(), key.width())) << key.text().toStdString();
      EXPECT_GE(key.width(), QFontMetrics(key.font()).horizontalAdvance(key.text())) << key.text().toStdString();
    }
  }
  // The language chosen in the loop ended with its last pass, so the widgets are told once more to
  // match the one now in force.
  announceLanguageChange();
}

TEST_F(PluginsPage, TheBadgesOfTheListRowsAreShownWholeInBothLanguages) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    const testing::ScopedLanguage shown(language);
    announceLanguageChange();
    QCoreApplication::processEvents();
    // With no event loop running, processEvents leaves widgets given to deleteLater alive, so
    // their deletion is asked for by name. Rows that lingered could be counted with the new ones
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the rows of the other language
    int badges = 0;
    for (const QWidget* row : page->findChildren<QWidget*>()) {
      if (!row->objectName().startsWith(u"plugins.row."_s) || !row->isVisibleTo(page.get())) continue;
      for (const QWidget* child : row->findChildren<QWidget*>()) {  // a StatusBadge has no meta-object of its own
        const auto* badge = dynamic_cast<const StatusBadge*>(child);
        if (badge == nullptr) continue;
        ++badges;
        EXPECT_GE(badge->width(), badge->sizeHint().width()) << badge->text().toStdString();
        // The badge's right edge is mapped into the row: a badge can have its full width and still
        // be cut off by running past the row's end.
        EXPECT_LE(badge->mapTo(row, QPoint(badge->width(), 0)).x(), row->width()) << badge->text().toStdString();
      }
    }
    EXPECT_EQ(badges, 2);
  }
  announceLanguageChange();
}

// The list card grows in the page: no scroll area inside the page, so one bar, the page's; and the row of a
// plugin installed but not known to be enabled is not drawn in the colour of an enabled one.
TEST_F(PluginsPage, TheListGrowsInThePageAndOnlyAnEnabledPluginIsGreen) {
  const auto* card = page->findChild<QWidget*>(u"plugins.list"_s);
  ASSERT_NE(card, nullptr);
  // The page is itself a scroll area and widget() is its content, so any scroll area found in
  // there would be a second one.
  EXPECT_TRUE(page->widget()->findChildren<QScrollArea*>().isEmpty()) << "the page's one scroll bar";
  const auto* row = page->findChild<QWidget*>(u"plugins.row."_s + QString::fromStdString(plugin(MCPHost::claudeCode).id()));
  ASSERT_NE(row, nullptr);
  // value_or(false) treats an unknown state like a disabled one; this plugin has to be one or the
  // other for the colour check to mean anything.
  ASSERT_FALSE(plugin(MCPHost::claudeCode).enabled.value_or(false));
  for (const TokenLabel* label : row->findChildren<TokenLabel*>()) {
    EXPECT_FALSE(label->color() == AppColor::positive) << label->text().toStdString();
  }
}

// In the page's room at the smallest window, a plugin selected and the scanned folders opened: the card and
// the detail stand at their whole heights and the page scrolls down to the last folder, whole in view. The
// folders' title stays on one line, whole, and the count keeps the card's padding to its right, as the rows
// do, in both languages.
TEST_F(PluginsPage, OpenedFoldersGrowTheCardAndThePageScrollsToTheirEnd) {
  select(MCPHost::claudeCode);
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const testing::ScopedLanguage shown(language);
    announceLanguageChange();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    page->resize(704, 600);
    auto* folders = page->findChild<DisclosureGroup*>(u"plugins.scanRoots"_s);
    ASSERT_NE(folders, nullptr);
    folders->setExpanded(true);
    testing::settleLayouts();
    EXPECT_TRUE(page->widget()->findChildren<QScrollArea*>().isEmpty()) << "the page's one scroll bar";
    const auto* title = qobject_cast<const QLabel*>(folders->header()->label());
    ASSERT_NE(title, nullptr);
    // Less than two line spacings leaves room for padding but not for a second line: with a
    // spacing of 16, a title 31 high passes and one 32 high fails.
    EXPECT_LT(title->height(), 2 * title->fontMetrics().lineSpacing()) << title->text().toStdString() << ": one line";
    EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text())) << title->text().toStdString();
    const auto* count = page->findChild<QWidget*>(u"plugins.count"_s);
    const auto* row = page->findChild<QWidget*>(u"plugins.row."_s + QString::fromStdString(plugin(MCPHost::claudeCode).id()));
    ASSERT_NE(count, nullptr);
    ASSERT_NE(row, nullptr);
    // Both right edges are mapped to the page before they are compared, as the count and the row
    // may have different parents.
    EXPECT_EQ(count->mapTo(page.get(), QPoint(count->width(), 0)).x(),
              row->mapTo(page.get(), QPoint(row->width(), 0)).x())
        << "the count ends where the rows do";
    // Scrolled as far as the card's foot (the detail beside it may go further).
    const QList<QLabel*> lines = folders->content()->findChildren<QLabel*>();
    ASSERT_FALSE(lines.isEmpty());
    // Margins of 0 scroll no further than the group needs. The last label and the group are then
    // checked separately, so the end of the list and the foot around it both have to be in view.
    page->ensureWidgetVisible(folders, 0, 0);
    testing::settleLayouts();
    EXPECT_TRUE(testing::wholeInView(*lines.back(), *page)) << lines.back()->text().toStdString();
    EXPECT_TRUE(testing::wholeInView(*folders, *page)) << "the card's foot is reached by the page";
  }
  announceLanguageChange();
}

TEST_F(PluginsPage, TheCardShowsThroughBelowTheRowsInBothAppearances) {
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    QCoreApplication::processEvents();
    const auto* card = page->findChild<QWidget*>(u"plugins.list"_s);
    const auto* rows = page->findChild<QWidget*>(u"plugins.rows"_s);
    ASSERT_NE(rows, nullptr);
    const QImage picture = page->grab().toImage();
    // One point lies 4 pixels below the rows, half way across; the other lies 8 pixels inside the
    // card's left edge, half way down. Both should show the card's own surface, so equal colours
    // mean that nothing is painted over it under the rows.
    const QPoint below = rows->mapTo(page.get(), QPoint(rows->width() / 2, rows->height() + 4));
    const QPoint padding = card->mapTo(page.get(), QPoint(8, card->height() / 2));
    EXPECT_EQ(picture.pixelColor(below), picture.pixelColor(padding)) << "no panel of another colour under the rows";
  }
}

TEST_F(PluginsPage, Screenshots) {
  select(MCPHost::claudeCode);
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    {
      // The inner block ends the English choice before Chinese is chosen, so the two scopes do not
      // overlap.
      const testing::ScopedLanguage english(AppLanguage::english);
      announceLanguageChange();
      QCoreApplication::processEvents();
      testing::saveScreenshots(*page, u"plugins-page-filled"_s, kPageSize);
    }
    const testing::ScopedLanguage chinese(AppLanguage::chinese);
    announceLanguageChange();
    QCoreApplication::processEvents();
    testing::saveScreenshots(*page, u"plugins-page-filled-zh"_s, kPageSize);
  }
  testing::expectTextWholeEverywhere(*page, u"plugins-page-filled"_s, testing::kPageSizes);
  // Done last, because the pictures above need the plugins. With both hosts' folders gone, a
  // refresh leaves the inventory empty and the page is drawn in its empty state.
  fs::remove_all(homes.home() / ".claude");
  fs::remove_all(homes.home() / ".codex");
  model->refreshPlugins();
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    testing::saveScreenshots(*page, u"plugins-page-empty"_s, kPageSize);
  }
  testing::expectTextWholeEverywhere(*page, u"plugins-page-empty"_s, testing::kPageSizes);
}

}  // namespace
}  // namespace lumarc
