// The presets page over a model with the built-in presets: what it lists and shows, and what its actions put
// into the model (the window presents the sheets for them).

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Presets/PresetsView.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/SourceSkill.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"
#include "LumarcAppViewsTests/TestSupport/WindowRig.hpp"
#include "LumarcCore/Plugins/PluginInventoryManager.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// Shows the page alone, without the main window, so a test can read what an action puts into the
// model with no sheet opening over it. The members are built in the order declared: the language
// before any text, the homes before the model, and the model before the view that refers to it.
struct PresetsPage {
  PresetsPage() : model(homes.model(std::nullopt)), view(*model) {
    EXPECT_TRUE(testing::showActive(view, {904, 772}));
  }

  template <class Widget = QWidget>
  Widget& find(const QString& name) {
    auto* found = view.findChild<Widget*>(name);
    // Thrown, not returned as null, which also lets a test check that a widget exists with
    // EXPECT_NO_THROW.
    if (found == nullptr) throw std::runtime_error("no " + name.toStdString());
    return *found;
  }
  // Gathers the labels at every depth below the named widget and keeps repeats, so a test can
  // count how often a text appears.
  QStringList texts(const QString& parent) {
    QStringList shown;
    for (const TokenLabel* label : find(parent).findChildren<TokenLabel*>()) shown << label->text();
    return shown;
  }

  const testing::ScopedLanguage chinese{AppLanguage::chinese};
  testing::ModelHomes homes;
  std::unique_ptr<AppModel> model;
  PresetsView view;
};

// A preset with the id "mine" that is not built in. The spaces around its description are there to
// show that the page does not trim it.
PresetRecord localPreset(std::vector<std::string> skills, std::vector<std::string> fragments) {
  return PresetRecord("mine", "Mine", "  kept as typed ", 2, std::move(skills), std::move(fragments), {}, {}, "local");
}

TEST(PresetsView, ListsTheBuiltInPresetsAndShowsTheSelectedOne) {
  PresetsPage page;
  for (const char* id : {"personal-base", "frontend-workbench", "research-first"}) {
    EXPECT_NO_THROW(page.find(u"presets.saved."_s + QString::fromUtf8(id))) << id;
  }
  // The one item is the base-zh fragment, which the duplicate test below finds in this preset's
  // draft.
  EXPECT_TRUE(page.texts(u"presets.saved.personal-base"_s).contains(u"1 项内容 · 版本 1"_s))
      << page.texts(u"presets.saved.personal-base"_s).join(u"|"_s).toStdString();
  // Nothing has been clicked yet: personal-base is the preset selected at the start.
  EXPECT_EQ(page.find<TokenLabel>(u"presets.detail.name"_s).text(), u"个人基础"_s);

  QTest::mouseClick(&page.find(u"presets.saved.research-first"_s), Qt::LeftButton);
  EXPECT_EQ(page.model->selectedPresetID(), u"research-first"_s);
  EXPECT_EQ(page.find<TokenLabel>(u"presets.detail.name"_s).text(), u"研究优先"_s);

  // An id that matches no preset shows the empty state rather than the preset shown before.
  page.model->setSelectedPresetID(u"gone"_s);
  EXPECT_TRUE(page.find(u"presets.empty"_s).isVisible());
}

TEST(PresetsView, UnresolvedComponentsStayVisible) {
  PresetsPage page;
  // A copy: the page sees the added preset only once the changed snapshot is set back on the
  // model.
  AppSnapshot snapshot = page.model->snapshot();
  snapshot.presets.push_back(localPreset({"team/unknown"}, {"no-such-fragment"}));
  page.model->setSnapshot(snapshot);
  page.model->setSelectedPresetID(u"mine"_s);
  // With no library entry to give a name or a source, the id stands in for both, hence two labels.
  EXPECT_EQ(page.texts(u"presets.section.skills"_s).count(u"team/unknown"_s), 2) << "the id on both lines";
  const auto& missing = page.find<TokenLabel>(u"presets.rule.missing.no-such-fragment"_s);
  // The missing fragment keeps a line of its own, marked in red, instead of being left out.
  EXPECT_EQ(missing.color(), SystemColor::red);
  EXPECT_EQ(page.find<TokenLabel>(u"presets.detail.description"_s).text(), u"  kept as typed "_s);
  EXPECT_EQ(page.find<TokenLabel>(u"presets.detail.name"_s).text(), u"Mine"_s) << "a local name as stored";
}

// A skill of the preset is named as the skill chooser names it (its folder's name, not its header's), its
// source by the address the user gave; its library id is not shown, only copied from the source line's menu.
TEST(PresetsView, ASkillIsNamedAsTheSkillChooserNamesItWithItsSourceNotItsLibraryID) {
  PresetsPage page;
  const std::string address = "/home/someone/collections/team-skills";
  const testing::SourceSkill taken = testing::sourceSkill(address);
  const SkillEntry& known = taken.entry;
  AppSnapshot snapshot = page.model->snapshot();
  // The entry goes into the catalog as well as into the preset; without it the id would be
  // unresolved, as in the test above.
  snapshot.catalog.entries.push_back(known);
  snapshot.presets.push_back(localPreset({known.id}, {}));
  page.model->setSnapshot(snapshot);
  page.model->setSourcePreviews({taken.preview});
  // Selected last, when the skill and its source preview are already in the model.
  page.model->setSelectedPresetID(u"mine"_s);

  const QStringList shown = page.texts(u"presets.section.skills"_s);
  EXPECT_TRUE(shown.contains(u"react-best-practices"_s)) << shown.join(u"|"_s).toStdString();
  EXPECT_TRUE(shown.contains(QString::fromStdString(address))) << shown.join(u"|"_s).toStdString();
  EXPECT_FALSE(shown.contains(u"vercel-react-best-practices"_s)) << "one spelling per skill";
  EXPECT_FALSE(shown.contains(QString::fromStdString(known.id))) << "the library id is not shown";
  // The id that no label shows must still be what the source line copies.
  EXPECT_EQ(page.find<IdentifierLabel>(u"presets.skillSource"_s).copiedIdentifier(), QString::fromStdString(known.id))
      << "the library id only where it is copied";
  testing::saveScreenshots(page.view, u"presets-source-skill"_s, {904, 772});
}

TEST(PresetsView, ActionsPutEditorDraftsAndSelectionRequestsIntoTheModel) {
  PresetsPage page;
  // A plugin that appears after start-up: only a fresh inventory lists it.
  testing::writeFile(PluginInventoryManager::defaultHostRoots().codexRoot / "plugins/cache/m/demo/1/.codex-plugin/plugin.json",
                     R"({"name": "demo"})");
  // Created before the first action, so that the count further down covers all three drafts.
  QSignalSpy editors(page.model.get(), &AppModel::presetEditorChanged);
  // A leftover message, there only to show that opening the editor clears it.
  page.model->setPresetError(u"old"_s);

  // Ctrl+N starts an empty draft; the checks below cover the two things done before it is shown.
  QTest::keyClick(&page.view, Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(page.model->presetEditor().has_value());
  EXPECT_TRUE(page.model->presetEditor()->name.empty());
  EXPECT_FALSE(page.model->presetError().has_value()) << "cleared before the editor opens";
  // The plugin was written after the model was created, so a count of one can only come from a new
  // reading.
  EXPECT_EQ(page.model->plugins().size(), 1u) << "the plugins are read afresh first";

  // Acts on the selected preset and replaces the empty draft with one that keeps the preset's id,
  // so saving would update it.
  page.find<QPushButton>(u"presets.edit"_s).click();
  EXPECT_EQ(page.model->presetEditor()->id, "personal-base");
  page.find<QPushButton>(u"presets.duplicate"_s).click();
  EXPECT_NE(page.model->presetEditor()->id, "personal-base") << "a duplicate gets a new id";
  // The duplicate differs in its id but carries over the contents.
  EXPECT_EQ(page.model->presetEditor()->instructions, std::set<std::string>{"base-zh"});
  // One signal each for new, edit and duplicate, even though the editor's draft was already set
  // for the last two.
  EXPECT_EQ(editors.count(), 3);

  page.find<QPushButton>(u"presets.chooseProject"_s).click();
  ASSERT_TRUE(page.model->presetSelection().has_value());
  const Uuid first = page.model->presetSelection()->id;
  EXPECT_EQ(page.model->presetSelection()->presetID, std::optional<std::string>("personal-base"));
  // The request names only the preset; the project is still to be chosen.
  EXPECT_FALSE(page.model->presetSelection()->projectID.has_value());
  page.find<QPushButton>(u"presets.chooseProject"_s).click();
  // The same preset is asked for twice, so only a new id tells the second request from the first.
  EXPECT_NE(page.model->presetSelection()->id, first) << "a fresh request each time";
}

TEST(PresetsView, ScreenshotsEmptyAndFilledInBothLanguages) {
  testing::WindowRig rig;
  // The whole window is captured here, so the section has to be switched to the presets page
  // first.
  rig.state().setSection(NavigationItem::presets);
  EXPECT_EQ(testing::saveScreenshots(rig.window(), u"presets-empty"_s).size(), 2);
  testing::expectTextWholeEverywhere(rig.window(), u"presets-empty"_s);

  PresetsPage page;
  EXPECT_EQ(testing::saveScreenshots(page.view, u"presets-filled"_s, {904, 772}).size(), 2);
  testing::expectTextWholeEverywhere(page.view, u"presets-filled"_s, testing::kPageSizes);
  // Declared after the page, so it ends first and the page's own language setting is the last to
  // be undone.
  const testing::ScopedLanguage english(AppLanguage::english);
  // Sent to the view by hand, so that it renews its texts in place; the name check below shows
  // that a built-in preset's name follows the language, unlike a local one.
  QEvent change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(&page.view, &change);
  EXPECT_EQ(page.find<TokenLabel>(u"presets.detail.name"_s).text(), u"Personal base"_s);
  EXPECT_EQ(testing::saveScreenshots(page.view, u"presets-filled-english"_s, {904, 772}).size(), 2);
}

}  // namespace
}  // namespace lumarc
