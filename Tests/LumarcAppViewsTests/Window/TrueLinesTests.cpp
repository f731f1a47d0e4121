// Lines that must be true where they stand: the plugins page's empty list does not ask for a project that is
// chosen; the preset editor's MCP section says the preset has none, not that none exist, while the hosts
// hold several; the source editor says a local folder is copied, not downloaded; the settings page says in
// words that a program built without a version is self-built, never "— (—)".

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Updates/AppUpdates.hpp"
#include "LumarcApp/Views/Components/EmptyState.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Plugins/PluginsView.hpp"
#include "LumarcApp/Views/Presets/PresetComponentText.hpp"
#include "LumarcApp/Views/Presets/PresetEditorSheet.hpp"
#include "LumarcApp/Views/Settings/SettingsView.hpp"
#include "LumarcApp/Views/Sources/SourceEditorSheet.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/TestSupport/PreferencesRig.hpp"
#include "LumarcAppViewsTests/TestSupport/UpdatesRig.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

// Collects the text of the QLabel descendants that are not hidden relative to the given root; the
// root's own state does not matter. Labels on a hidden page or in a hidden row are left out, so a
// test reads only what the user could see.
QStringList shownTexts(const QWidget& root) {
  QStringList texts;
  for (const QLabel* label : root.findChildren<QLabel*>()) {
    if (label->isVisibleTo(&root)) texts << label->text();
  }
  return texts;
}

// Each case builds its own homes, model and page, so a project registered in one cannot reach the
// other. The page is shown before the project is registered, so the second case also proves that a
// page already open changes its line when the model does.
TEST(TrueLines, ThePluginsPageAsksForAProjectOnlyWhileNoneIsChosen) {
  struct Case {
    const char* name;
    bool chooseProject;
    QString detail;
  };
  const std::vector<Case> cases = {
      {"no project", false, u"请先选择项目，或在 Claude Code / Codex 中配置插件市场，再重新扫描。"_s},
      {"a project chosen", true,
       u"所选项目和本机的 Claude Code / Codex 插件目录中都没有插件。可在这两个工具中配置插件市场，再重新扫描。"_s},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    testing::ModelHomes homes;
    const auto model = homes.model(std::nullopt);
    PluginsView page(*model);
    ASSERT_TRUE(testing::showActive(page, {904, 700}));
    // Registering the project is expected to select it as well. The assertion on the selected ID
    // guards that; without it the case could compare the wrong text for the wrong reason.
    if (test.chooseProject) {
      fs::create_directories(homes.temp / "projects/site");
      ASSERT_TRUE(model->registerProject(homes.temp / "projects/site"));
      ASSERT_FALSE(model->selectedProjectID().isEmpty());
    }
    // The empty state is only meaningful while the model lists no plugins, so this is checked
    // before its text is.
    ASSERT_TRUE(model->plugins().empty());
    // Lets queued work run, so that the label is read after the page has taken in the
    // registration.
    QCoreApplication::processEvents();
    auto* empty = page.findChild<EmptyState*>(u"plugins.empty"_s);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->detailLabel().text(), L10n::text(test.detail));
  }
}

// The draft is empty in both cases, so the title stays the same and only the detail line depends
// on what the hosts hold. With five servers configured the detail must carry the number 5; with
// none it only says how to add one.
TEST(TrueLines, ThePresetEditorsMCPSectionSaysThePresetHasNoneNotThatNoneExist) {
  struct Case {
    const char* name;
    int configured;
    LocalizedText detail;
  };
  const std::vector<Case> cases = {
      {"nothing configured", 0, LocalizedText(u"点「添加 MCP 服务」保存连接配置。"_s)},
      {"five configured in the hosts", 5,
       LocalizedText(
           u"「MCP 服务」页列出的 %@ 个服务配置在 AI 工具中，不属于这个预设。点「添加 MCP 服务」把连接配置保存到预设。"_s,
           {5})},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    testing::ModelHomes homes;
    std::string config;
    // With five configured this writes the tables server0 to server4, names that differ so that
    // none replaces another. With zero the loop adds nothing and the file is still written, but
    // empty.
    for (int index = 0; index < test.configured; ++index) {
      config += "[mcp_servers.server" + std::to_string(index) + "]\ncommand = \"/usr/bin/server\"\n\n";
    }
    // The file has to be in place before the model is made: the server count is asserted straight
    // afterwards, with no rescan in between.
    testing::writeFile(homes.home() / ".codex" / "config.toml", config);
    const auto model = homes.model();
    ASSERT_EQ(model->mcpServers().size(), static_cast<std::size_t>(test.configured));
    QWidget window;
    window.resize(1000, 760);
    window.show();
    // The sheet lives on the heap and deletes itself when closed. The window is also its parent,
    // so a failed assertion that leaves the test before reject() does not leak it.
    auto* sheet = new PresetEditorSheet(*model, PresetEditorDraft(), &window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    sheet->selectCategory(PresetComponent::mcp);
    QCoreApplication::processEvents();
    auto* empty = sheet->findChild<EmptyState*>(u"presets.editor.mcpEmpty"_s);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->titleLabel().text(), L10n::text(u"这个预设还没有 MCP 服务"_s));
    // The detail goes through tr() because it may carry an argument for %@; the title above is a
    // plain key and goes through text().
    EXPECT_EQ(empty->detailLabel().text(), L10n::tr(test.detail));
    sheet->reject();
  }
}

// The sheet is never submitted: the progress line is chosen from the typed address alone, so no
// folder or repository has to exist. An absolute path, a path under ~ and a file URL count as
// local, also behind leading spaces, while "owner/repo" counts as a download although it could be
// read as a relative path.
TEST(TrueLines, TheSourceEditorSaysALocalFolderIsCopiedNotDownloaded) {
  struct Case {
    QString address;
    QString line;
  };
  const QString copying = u"正在复制并扫描本机文件夹中的技能，不会修改项目。"_s;
  const QString downloading = u"正在下载并扫描技能，不会修改项目。"_s;
  const std::vector<Case> cases = {
      {u"/srv/collections/skills"_s, copying},
      {u"~/skills"_s, copying},
      {u"file:///srv/skills"_s, copying},
      {u"  /srv/with-spaces-before"_s, copying},
      {u"owner/repo"_s, downloading},
      {u"https://git.example.com/group/repo"_s, downloading},
  };
  testing::ModelHomes homes;
  const auto model = homes.model(std::nullopt);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.address.toStdString());
    QWidget window;
    window.resize(900, 700);
    window.show();
    // Declared after its parent window, the sheet is destroyed first. The other way round, the
    // window would try to delete an object on the stack.
    SourceEditorSheet sheet(*model, SourceEditorDraft(), &window);
    sheet.open();
    auto* url = sheet.findChild<QLineEdit*>(u"sources.editor.url"_s);
    ASSERT_NE(url, nullptr);
    // Typing adds to what the field already holds, so each address gets a new sheet with an empty
    // draft.
    QTest::keyClicks(url, test.address);
    auto* progress = sheet.findChild<TokenLabel*>(u"sources.editor.progress"_s);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->text(), L10n::text(test.line));
    sheet.close();
  }
}

TEST(TrueLines, TheSettingsPageSaysASelfBuiltProgramIsSelfBuilt) {
  // The language is set before the view is built and outlives it, so the labels and the expected
  // text are looked up in the same one.
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    const testing::ScopedLanguage shown(language);
    testing::PreferencesRig preferences;
    testing::UpdatesRig updates = testing::UpdatesRig::notConfigured();
    SettingsView view(preferences.preferences(), updates.updates());
    ASSERT_TRUE(testing::showActive(view, {904, 700}));
    const QStringList texts = shownTexts(view);
    // Joining with a bar keeps the end of one label and the start of the next from forming the
    // forbidden text together. The check below is stricter: one label must equal the whole
    // sentence.
    EXPECT_FALSE(texts.join(u'|').contains(u"— (—)"_s)) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(L10n::tr(LocalizedText(u"自行构建的程序（构建时未记录提交）"_s))))
        << texts.join(u'|').toStdString();
  }
}

}  // namespace
}  // namespace lumarc
