// The preset editor over a model with two library skills: when saving is allowed, what a save writes, and
// that no edit is lost on the way out.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Presets/PresetEditorSheet.hpp"
#include "LumarcApp/Views/Presets/PresetMCPForm.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/SourceSkill.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"
#include "LumarcAppViewsTests/TestSupport/WindowRig.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// Writes a minimal skill straight into the library under these homes, through a store of its own.
// Editor calls it before creating its model. The returned entry carries the id that the sheet's
// checkbox names and the saved presets use.
SkillEntry personalSkill(const testing::ModelHomes& homes, const std::string& slug) {
  return SkillLibraryStore(homes.paths().libraryRoot())
      .save(SkillEditorDraft(slug, "---\nname: " + slug + "\ndescription: for tests\n---\nBody\n", std::nullopt),
            std::nullopt);
}

// Opens a real sheet over a model whose library holds two skills. The member order matters: the
// language is set before any text is built, and the window, which owns the sheet, is destroyed
// before the model the sheet refers to.
struct Editor {
  explicit Editor(PresetEditorDraft draft = PresetEditorDraft()) {
    // Saved, and later ticked, in reverse alphabetical order, so that the sorted list the save
    // test expects can come from neither order.
    zeta = personalSkill(homes, "zeta");
    alpha = personalSkill(homes, "alpha");
    model = homes.model(std::nullopt);
    window.resize(1000, 760);
    window.show();
    sheet = new PresetEditorSheet(*model, std::move(draft), &window);
    // A closed sheet is deleted by a deferred delete, so the pointer stays usable until those
    // events are delivered. Do not call settle() and then touch the sheet once it has closed.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Kept in the fixture rather than asked of the sheet, so a test can still read it after the
    // sheet is gone.
    QObject::connect(sheet, &QDialog::finished, [this] { closed = true; });
    sheet->open();
    sheet->activateWindow();
    // Window shortcuts fire only in the active window, so keys sent before this point could go
    // unanswered.
    EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
  }
  // Throws instead of returning null: a missing widget then fails the test with its name rather
  // than crashing it. The lookup runs afresh on each call, so no reference is held across a
  // rebuilt category.
  template <class Widget = QWidget>
  Widget& find(const QString& name) {
    auto* found = sheet->findChild<Widget*>(name);
    if (found == nullptr) throw std::runtime_error("no " + name.toStdString());
    return *found;
  }
  QPushButton& save() { return find<QPushButton>(u"presets.editor.save"_s); }
  QCheckBox& skill(const SkillEntry& entry) { return find<QCheckBox>(u"presets.editor.skill."_s + QString::fromStdString(entry.id)); }
  // Null when no dialog is open, unlike find(), because the tests ask whether one appeared.
  ConfirmationDialog* confirmation() { return sheet->findChild<ConfirmationDialog*>(u"confirmation"_s); }
  // Delivers the queued events first and the deferred deletes second. The plain call does not by
  // itself guarantee the deletes, and without them findChild could still return a dialog or row
  // that is on its way out.
  void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  const testing::ScopedLanguage chinese{AppLanguage::chinese};
  testing::ModelHomes homes;
  SkillEntry zeta;
  SkillEntry alpha;
  std::unique_ptr<AppModel> model;
  QWidget window;
  PresetEditorSheet* sheet = nullptr;
  bool closed = false;
};

TEST(PresetEditorSheet, SavesANamedPresetWithSortedSkillsAndCloses) {
  Editor editor;
  EXPECT_EQ(editor.find<TokenLabel>(u"presets.editor.title"_s).text(), u"新建预设"_s);
  EXPECT_FALSE(editor.save().isEnabled());
  QTest::keyClicks(&editor.find<QLineEdit>(u"presets.editor.name"_s), u"   "_s);
  // With a skill ticked, the name of three spaces is the only thing left that can keep saving
  // disabled.
  editor.skill(editor.zeta).click();
  EXPECT_FALSE(editor.save().isEnabled()) << "a blank name";
  editor.find<QLineEdit>(u"presets.editor.name"_s).clear();
  QTest::keyClicks(&editor.find<QLineEdit>(u"presets.editor.name"_s), u"Writers"_s);
  editor.skill(editor.alpha).click();
  EXPECT_TRUE(editor.save().isEnabled());
  EXPECT_EQ(editor.find<TokenLabel>(u"presets.editor.total"_s).text(), u"共 2 项内容"_s);

  // Return in a line edit would press a dialog's default button, so this guards against the sheet
  // having one that closes it while a name is being typed.
  QTest::keyClick(&editor.find<QLineEdit>(u"presets.editor.name"_s), Qt::Key_Return);
  EXPECT_FALSE(editor.closed) << "Return presses no button";
  QTest::keyClick(editor.sheet, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(editor.closed);
  // Read from disk, not from the model, to check what was really written.
  const Json stored = Json::parse(testing::readFile(editor.homes.dataRoot() / "presets.json"));
  ASSERT_EQ(stored.size(), 1u);
  // Zeta was ticked first, yet alpha comes first in the file.
  EXPECT_EQ(stored[0]["skills"], Json::array({editor.alpha.id, editor.zeta.id}));
  // The preset just saved becomes the selected one, matched by the id in the file.
  EXPECT_EQ(editor.model->selectedPresetID(), QString::fromStdString(stored[0]["id"].get<std::string>()));
}

// A skill's row names it as the skill chooser does (its folder's name, not its header's), then its source by
// the address the user gave, with the library id under them as a copyable detail.
TEST(PresetEditorSheet, ASkillIsNamedAsTheSkillChooserNamesItWithItsSourceAndLibraryID) {
  testing::ModelHomes homes;
  const std::string address = "/home/someone/collections/team-skills/with-a-longer-folder-name";
  const testing::SourceSkill taken = testing::sourceSkill(address);
  const SkillEntry& known = taken.entry;
  const std::unique_ptr<AppModel> model = homes.model(testing::snapshotWith({known}));
  model->setSourcePreviews({taken.preview});
  QWidget window;
  window.resize(1000, 760);
  window.show();
  // A sheet is built in one language: one for each.
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const testing::ScopedLanguage chosen(language);
    // On the stack although it has a parent: it leaves scope before the window does, so the window
    // never deletes it. It must not get WA_DeleteOnClose as the fixture's sheet does.
    PresetEditorSheet sheet(*model, PresetEditorDraft(), &window);
    sheet.open();
    QCoreApplication::processEvents();

    auto* box = sheet.findChild<QCheckBox*>(u"presets.editor.skill."_s + QString::fromStdString(known.id));
    ASSERT_NE(box, nullptr);
    QStringList lines;
    // Collects every label in the checkbox's row, so the checks below also catch an unwanted
    // spelling or id anywhere in it. The first label is the skill's name.
    for (const TokenLabel* label : box->parentWidget()->findChildren<TokenLabel*>()) lines << label->text();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front(), u"react-best-practices"_s) << lines.join(u"|"_s).toStdString();
    EXPECT_TRUE(lines.contains(QString::fromStdString(address))) << lines.join(u"|"_s).toStdString();
    EXPECT_FALSE(lines.contains(u"vercel-react-best-practices"_s)) << "one spelling per skill";
    EXPECT_FALSE(lines.contains(QString::fromStdString(known.id))) << "the library id is not shown";
    // The source line shows the address but copies the library id, which is how the id stays
    // reachable without being displayed.
    const auto* source = box->parentWidget()->findChild<IdentifierLabel*>(u"presets.editor.skillSource"_s);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->copiedIdentifier(), QString::fromStdString(known.id)) << "the library id only where it is copied";
    testing::saveScreenshots(
        sheet, u"preset-editor-source-skill-"_s + (language == AppLanguage::english ? u"en"_s : u"zh"_s),
        sheet.size());
    sheet.close();
  }
}

TEST(PresetEditorSheet, ARefusedSaveStaysOpenAndLeavesTheFileAsItWas) {
  Editor editor;
  PresetEditorDraft first;
  first.name = "Taken";
  first.skills = {editor.alpha.id};
  // Saved through the model behind the open sheet, so the sheet's own draft is still empty when
  // typing starts.
  ASSERT_TRUE(editor.model->savePreset(first));
  const std::string before = testing::readFile(editor.homes.dataRoot() / "presets.json");
  // Differs from the stored "Taken" only in case, which is enough to count as the same name.
  QTest::keyClicks(&editor.find<QLineEdit>(u"presets.editor.name"_s), u"taken"_s);
  // A name alone may not enable the save button, and a click on a disabled button does nothing, so
  // a skill is ticked as well.
  editor.skill(editor.zeta).click();
  editor.save().click();
  EXPECT_FALSE(editor.closed);
  EXPECT_EQ(editor.model->presetError(), u"已有同名预设，请换一个名称。"_s);
  EXPECT_TRUE(editor.find(u"presets.editor.error"_s).isVisible());
  // The whole file is compared, so even a rewrite with the same presets in another form would
  // show.
  EXPECT_EQ(testing::readFile(editor.homes.dataRoot() / "presets.json"), before);
  testing::saveScreenshots(*editor.sheet, u"preset-editor-error"_s, editor.sheet->size());
}

TEST(PresetEditorSheet, NoEditIsLostOnTheWayOut) {
  {
    // A scope of its own, so this sheet and its homes are gone before the second editor is built.
    Editor editor;
    editor.skill(editor.zeta).click();
    // The second click restores the starting selection. What counts as a change is the difference
    // from the first draft, not whether anything was touched.
    editor.skill(editor.zeta).click();
    QTest::keyClick(editor.sheet, Qt::Key_Escape);
    EXPECT_TRUE(editor.closed) << "ticked and unticked again: unchanged, closes without asking";
  }
  Editor editor;
  QTest::keyClicks(&editor.find<QLineEdit>(u"presets.editor.name"_s), u"Renamed"_s);
  QTest::keyClick(editor.sheet, Qt::Key_Escape);
  ASSERT_NE(editor.confirmation(), nullptr);
  EXPECT_FALSE(editor.closed);
  testing::saveScreenshots(*editor.confirmation(), u"preset-editor-discard"_s, editor.confirmation()->sizeHint());
  editor.confirmation()->cancelButton()->click();
  // Removes the cancelled dialog for good. Otherwise the next confirmation() could find the old
  // one and pass without a new question being asked.
  editor.settle();
  EXPECT_FALSE(editor.closed);
  EXPECT_EQ(editor.sheet->draft().name, "Renamed") << "继续编辑 keeps every field";

  // This way out must ask just as Escape does; the answer, not the close request, decides whether
  // the sheet goes.
  editor.sheet->close();  // the window manager's close button
  ASSERT_NE(editor.confirmation(), nullptr);
  EXPECT_FALSE(editor.closed);
  editor.confirmation()->destructiveButton()->click();
  EXPECT_TRUE(editor.closed);
  EXPECT_FALSE(std::filesystem::exists(editor.homes.dataRoot() / "presets.json")) << "nothing saved";
}

TEST(PresetEditorSheet, MCPConnectionsAreUniqueByHostScopeAndName) {
  Editor editor;
  const MCPConfigurationDraft server{"srv", MCPHost::codex, MCPConfigurationScope::user, "stdio", "/bin/srv", {}, {}};
  // The first argument is the position of the connection being edited, or nullopt for a new one. A
  // nullopt result means accepted; otherwise it is the message to show.
  EXPECT_EQ(editor.sheet->acceptMCP(std::nullopt, server), std::nullopt);
  EXPECT_EQ(editor.sheet->acceptMCP(std::nullopt, server), u"这个连接已添加，请核对 AI 工具、使用范围和名称。"_s);
  EXPECT_EQ(editor.sheet->acceptMCP(0, server), std::nullopt) << "its own identity, edited";
  // Keeps the name "srv" but changes host and scope, so it is a different connection.
  MCPConfigurationDraft other = server;
  other.scope = MCPConfigurationScope::project;
  other.host = MCPHost::claudeCode;
  EXPECT_EQ(editor.sheet->acceptMCP(std::nullopt, other), std::nullopt);
  // Four calls leave two connections: one added, one refused, one replaced at position 0, and one
  // more added.
  EXPECT_EQ(editor.sheet->draft().mcpServers.size(), 2u);

  editor.sheet->selectCategory(PresetComponent::mcp);
  editor.settle();
  editor.find<QPushButton>(u"presets.editor.addMCP"_s).click();
  auto* form = editor.sheet->findChild<PresetMCPForm*>();
  ASSERT_NE(form, nullptr);
  // The form is still blank, and the name is the first thing it complains about.
  form->attemptSave();
  EXPECT_EQ(form->error(), u"名称只能包含字母、数字、点、下划线或连字符。"_s);
  for (const PresetComponent category : kAllPresetComponents) {
    editor.sheet->selectCategory(category);
    // Lets the newly chosen category finish building, and the old one finish going, before it is
    // captured and measured.
    editor.settle();
    testing::saveScreenshots(*editor.sheet, u"preset-editor-"_s + QString::fromUtf8(rawValue(category)),
                             editor.sheet->size());
    testing::expectTextWholeEverywhere(*editor.sheet, u"preset-editor-"_s + QString::fromUtf8(rawValue(category)),
                                       {editor.sheet->size()});
  }
}

TEST(PresetEditorSheet, AStalePluginReferenceShowsItsRowAndCanBeRemoved) {
  PresetEditorDraft draft;
  draft.name = "With plugin";
  // The fixture's homes hold no such plugin, so the reference has nothing to resolve to and gets a
  // stale row.
  draft.plugins = {PresetPluginReference(MCPHost::codex, "demo@m", "Demo", std::string(64, 'a'), std::nullopt,
                                         PluginLifecycleScope::user)};
  Editor editor(draft);
  editor.sheet->selectCategory(PresetComponent::plugins);
  editor.settle();
  // The row's name is built from the reference's own id, so it can be looked up again after the
  // removal.
  const QString row = u"presets.editor.stalePlugin."_s + QString::fromStdString(draft.plugins[0].id());
  EXPECT_TRUE(editor.find(row).isVisible());
  editor.find<QPushButton>(u"presets.editor.stalePlugin.remove"_s).click();
  editor.settle();
  EXPECT_TRUE(editor.sheet->draft().plugins.empty());
  // Checked apart from the draft: the reference could be dropped while its row stayed on screen.
  EXPECT_EQ(editor.sheet->findChild<QWidget*>(row), nullptr);
}

TEST(PresetEditorSheet, MissingFragmentsAreListedSortedAndRemovedOneByOne) {
  PresetEditorDraft draft;
  // Only base-zh is a known fragment. The two others are the ones that should be listed.
  draft.instructions = {"zz-gone", "base-zh", "aa-gone"};
  Editor editor(draft);
  editor.sheet->selectCategory(PresetComponent::instructions);
  editor.settle();
  QStringList missing;
  for (const QWidget* row : editor.sheet->findChildren<QWidget*>()) {
    // Each row's remove button shares the row's prefix, so it is left out by its ending.
    if (row->objectName().startsWith(u"presets.editor.missingRule."_s) && !row->objectName().endsWith(u".remove"_s)) {
      // 27 is the length of "presets.editor.missingRule.", which leaves just the fragment id. It
      // must change along with the prefix.
      missing << row->objectName().mid(27);
    }
  }
  EXPECT_EQ(missing, (QStringList{u"aa-gone"_s, u"zz-gone"_s}));
  editor.find(u"presets.editor.missingRule.aa-gone"_s).findChild<QPushButton*>()->click();
  editor.settle();
  // Only the clicked fragment goes; the other missing one and the resolved one stay in the draft.
  EXPECT_EQ(editor.sheet->draft().instructions, (std::set<std::string>{"base-zh", "zz-gone"}));
}

// The line between the category rail and the content is drawn in the border colour of the appearance shown,
// whichever the sheet was built in.
TEST(PresetEditorSheet, TheRailsDividerFollowsTheAppearance) {
  // Optional, so that each pass can end one starting appearance before the next begins.
  std::optional<testing::ScopedAppearance> built;
  for (const ColorScheme start : {ColorScheme::light, ColorScheme::dark}) {
    built.emplace(start);
    Editor editor;
    // Dark comes twice, so the sheet is switched in both directions whichever appearance it was
    // built in.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light, ColorScheme::dark}) {
      const testing::ScopedAppearance shown(scheme);
      const QWidget& divider = editor.find(u"presets.editor.railDivider"_s);
      // The divider's centre in the sheet's coordinates, because the pixel is read from a
      // rendering of the whole sheet.
      const QPoint middle = divider.mapTo(editor.sheet, divider.rect().center());
      EXPECT_TRUE(testing::near(testing::pixel(testing::rendered(*editor.sheet), middle),
                                AppColor::border.resolved(scheme)))
          << "built " << testing::nameOf(start) << ", shown " << testing::nameOf(scheme);
    }
    built.reset();
  }
}

TEST(PresetEditorSheet, TheWindowPresentsItForTheModelsDraft) {
  testing::WindowRig rig;
  PresetEditorDraft draft;
  draft.name = "From the page";
  rig.model().setPresetEditor(draft);
  // A QPointer turns null when the sheet is deleted, which is what the check after the deferred
  // deletes relies on.
  QPointer<PresetEditorSheet> sheet = rig.window().findChild<PresetEditorSheet*>();
  ASSERT_FALSE(sheet.isNull());
  EXPECT_EQ(sheet->objectName(), u"sheet.presetEditor"_s);
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(sheet->draft().name, "From the page");
  sheet->reject();
  // The rejected sheet is deleted later, not at once, so the delete is delivered here before
  // looking.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(sheet.isNull());
  EXPECT_FALSE(rig.state().presetEditorPresented());
  EXPECT_FALSE(rig.model().presetEditor().has_value()) << "closing drops the draft";

  rig.model().setPresetEditor(PresetEditorDraft());
  sheet = rig.window().findChild<PresetEditorSheet*>();
  ASSERT_FALSE(sheet.isNull());
  rig.model().setPresetEditor(std::nullopt);
  // Either outcome will do, because no deferred deletes are delivered here and the sheet may be
  // hidden but not yet deleted.
  EXPECT_TRUE(sheet.isNull() || !sheet->isVisible()) << "the model dropping the draft closes an unchanged sheet";
}

}  // namespace
}  // namespace lumarc
