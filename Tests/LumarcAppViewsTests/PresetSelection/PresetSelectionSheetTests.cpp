// The preset selection sheet in the window over a real model: the comparison of a preset with a project's
// draft, the refusal while the preset cannot be used, loading with Return once it can, the keyboard on the
// preset list and Escape.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/DesignSystem/LanguageChange.hpp"
#include "LumarcApp/Views/DesignSystem/TextFitting.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/PresetSelection/PresetSelectionSheet.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/SourceSkill.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

const std::string kBlocked = "personal/blocked-tool";

// Both variants bring one skill, one instruction fragment and one server, so a usable preset has
// three entries. The unusable one has a plugin reference as a fourth.
PresetRecord teamPreset(bool usable) {
  PresetRecord preset;
  preset.id = "team";
  preset.name = "Team";
  preset.description = "Shared skills";
  preset.revision = 3;
  preset.status = "local";
  preset.skills = {kBlocked};
  preset.instructionFragments = {"base-zh"};
  if (!usable) {
    preset.plugins = {PresetPluginReference(MCPHost::claudeCode, "lint@market", "Lint", std::string(64, 'c'),
                                            std::nullopt, PluginLifecycleScope::project)};
  }
  MCPConfigurationDraft server;
  server.name = "docs";
  server.scope = MCPConfigurationScope::user;
  server.transport = "stdio";
  server.commandOrURL = "npx";
  preset.mcpServers = {server};
  return preset;
}

class PresetSelection : public ::testing::Test {
 protected:
  // The folder is queued before the click, because the click opens the chooser that takes it. The
  // skill toggled on is not in "team", so loading that preset has something to remove.
  PresetSelection() {
    rig.nextFolder(rig.folder("alpha"));
    rig.click(u"projects.addProject"_s);
    rig.model().toggleSkill(rig.skill);
    useSnapshot(false);
  }

  // The library gains a second skill (blocked unless `usable`) and the preset "Team" (with a plugin no host
  // has unless `usable`).
  void useSnapshot(bool usable) {
    // Works on a copy and hands it back whole, so the model gets the new skill and the new preset
    // in one change.
    AppSnapshot snapshot = rig.model().snapshot();
    // Earlier copies are erased first, because the constructor has already made this call: a test
    // calling it again replaces the skill and the preset instead of doubling them.
    std::erase_if(snapshot.catalog.entries, [](const SkillEntry& entry) { return entry.id == kBlocked; });
    std::erase_if(snapshot.presets, [](const PresetRecord& preset) { return preset.id == "team"; });
    SkillEntry blocked = testing::skillEntry(kBlocked, "blocked-tool");
    if (!usable) blocked.integrity = "blocked";
    snapshot.catalog.entries.push_back(blocked);
    // Appended at the end, which makes "team" the last preset in the list.
    snapshot.presets.push_back(teamPreset(usable));
    rig.model().setSnapshot(snapshot);
  }

  PresetSelectionSheet& open() {
    rig.click(u"projects.usePreset"_s);
    auto* sheet = rig.window().findChild<PresetSelectionSheet*>();
    // A function that returns a value cannot use ASSERT, so a missing sheet is reported with
    // EXPECT.
    EXPECT_NE(sheet, nullptr);
    return *sheet;
  }

  // Collects the totals in the order they stand in the sheet: added, updated, kept, removed.
  // Hidden labels are left out.
  QStringList totals(PresetSelectionSheet& sheet) {
    QStringList texts;
    for (auto* total : sheet.findChildren<SymbolLabel*>(u"presets.selection.total"_s)) {
      if (total->isVisibleTo(&sheet)) texts << total->textLabel().text();
    }
    return texts;
  }

  testing::ProjectsWindowRig rig;
};

TEST_F(PresetSelection, APresetThatCannotBeUsedIsComparedAndRefusedThenLoadedWithReturnOnceItCan) {
  PresetSelectionSheet& sheet = open();
  EXPECT_EQ(sheet.projectID(), QString::fromStdString(rig.model().projects()[0].id));
  sheet.choosePreset(u"team"_s);
  // Added 4 is the preset's skill, fragment, plugin and server; removed 1 is the skill toggled on
  // in the fixture. The two share nothing, so updated and kept are 0.
  EXPECT_EQ(totals(sheet), (QStringList{u"新增 4"_s, u"更新 0"_s, u"保留 0"_s, u"移除 1"_s}));
  const auto* validation = sheet.findChild<QWidget*>(u"presets.selection.validation"_s);
  ASSERT_NE(validation, nullptr);
  QStringList lines;
  for (auto* label : validation->findChildren<QLabel*>()) lines << label->text();
  EXPECT_TRUE(lines.contains(u"插件版本不可用，请重新扫描并更新预设。"_s)) << lines.join(u'|').toStdString();
  EXPECT_TRUE(lines.contains(QString::fromStdString(kBlocked)));
  EXPECT_FALSE(sheet.loadButton().isEnabled());
  // Return is tried as well as the button's state, since the key must not get past a disabled
  // button. The draft's fragments serve as the witness: "base-zh" would be there after a load.
  QTest::keyClick(&sheet, Qt::Key_Return);
  EXPECT_EQ(rig.model().projects()[0].fragments, std::vector<std::string>{}) << "nothing loaded";
  testing::saveScreenshots(sheet, u"preset-selection"_s, PresetSelectionSheet::kSize);

  // The sheet stays open with its choice while the snapshot changes beneath it, so the preview
  // below has to reflect the new catalog and preset.
  useSnapshot(true);
  const std::optional<PresetDraftPreview> fixed = sheet.preview();
  ASSERT_TRUE(fixed.has_value());
  // The text after << is evaluated on failure, when the list has an element, so front() is not
  // called on an empty list.
  EXPECT_TRUE(fixed->componentIssues.empty()) << fixed->componentIssues.front();
  EXPECT_TRUE(fixed->unavailableSkillIDs.empty()) << fixed->unavailableSkillIDs.front();
  EXPECT_EQ(sheet.findChild<QWidget*>(u"presets.selection.validation"_s), nullptr);
  ASSERT_TRUE(sheet.loadButton().isEnabled());
  // Moved to another section on purpose, so that the later check for projects shows that loading
  // switched back to it.
  rig.model().setSection(NavigationItem::skills);
  {
    // Loading drops the skill the draft had: the user is asked first.
    const ConfirmationDialog::StandIn confirm([](const ConfirmationRequest&) { return true; });
    QTest::keyClick(&sheet, Qt::Key_Return);
  }
  QApplication::processEvents();

  const ProjectRecord project = rig.model().projects()[0];
  // An exact set: the preset's skill is in and the one the draft had is gone, so loading replaces
  // the list and does not merge into it.
  EXPECT_EQ(project.draftSkillIDs, std::set<std::string>{kBlocked});
  EXPECT_EQ(project.fragments, std::vector<std::string>{"base-zh"});
  EXPECT_EQ(project.draftMCPServers.size(), 1u);
  // Read from disk, which shows that the draft was saved as well as changed in memory.
  EXPECT_NE(testing::readFile(rig.homes.dataRoot() / "project-drafts.json").find("base-zh"),
            std::string::npos);
  EXPECT_EQ(rig.model().section(), NavigationItem::projects);
  EXPECT_EQ(L10n::tr(rig.model().actionMessage()), u"已载入「Team」草稿，尚未写入项目"_s);
  EXPECT_FALSE(rig.model().presetSelection().has_value()) << "the sheet closed";
}

// The comparison names a skill as the skill chooser does (its folder's name, not its header's) and its source
// by the address the user gave, not by the source's digest.
TEST_F(PresetSelection, TheComparisonNamesASkillAsTheSkillChooserDoes) {
  const std::string address = "/home/someone/collections/team-skills";
  const testing::SourceSkill taken = testing::sourceSkill(address);
  AppSnapshot snapshot = rig.model().snapshot();
  snapshot.catalog.entries.push_back(taken.entry);
  // The preset refers to skills by id, so the new one is added here as well as to the catalog: the
  // catalog entry describes it, and this reference brings it into the comparison.
  for (PresetRecord& preset : snapshot.presets) {
    if (preset.id == "team") preset.skills.push_back(taken.entry.id);
  }
  rig.model().setSnapshot(snapshot);
  rig.model().setSourcePreviews({taken.preview});
  PresetSelectionSheet& sheet = open();
  sheet.choosePreset(u"team"_s);
  const auto* row = sheet.findChild<QWidget*>(u"presets.change."_s + QString::fromStdString(taken.entry.id));
  ASSERT_NE(row, nullptr);
  QStringList lines;
  for (const QLabel* label : row->findChildren<QLabel*>()) lines << label->text();
  EXPECT_TRUE(lines.contains(u"react-best-practices"_s)) << lines.join(u'|').toStdString();
  EXPECT_TRUE(lines.contains(QString::fromStdString(address))) << lines.join(u'|').toStdString();
  EXPECT_FALSE(lines.contains(u"vercel-react-best-practices"_s)) << "one spelling per skill";
  EXPECT_EQ(row->toolTip(), QString::fromStdString(taken.entry.id)) << "the library id stays at hand";
}

// Loading replaces the draft's lists: when that drops anything, the sheet asks first, naming how many
// entries go, and a refusal leaves the draft and the sheet as they were. Loading that drops nothing asks
// nothing.
TEST_F(PresetSelection, LoadingThatRemovesFromTheDraftAsksFirst) {
  // Made usable first, so that the confirmation is all that stands between the click and the load.
  useSnapshot(true);
  PresetSelectionSheet& sheet = open();
  sheet.choosePreset(u"team"_s);
  ASSERT_TRUE(sheet.loadButton().isEnabled());
  std::vector<ConfirmationRequest> asked;
  const auto answering = [&](bool answer) {
    return ConfirmationDialog::StandIn([&asked, answer](const ConfirmationRequest& request) {
      asked.push_back(request);
      return answer;
    });
  };
  {
    const ConfirmationDialog::StandIn decline = answering(false);
    QTest::mouseClick(&sheet.loadButton(), Qt::LeftButton);
  }
  QApplication::processEvents();
  ASSERT_EQ(asked.size(), 1u);
  // The count is 1 because the fixture's skill is all the draft would lose; the fragment and the
  // server are additions.
  EXPECT_EQ(asked[0].title, u"将从草稿移除 1 项"_s);
  EXPECT_TRUE(asked[0].message.contains(QString::fromStdString(rig.skill.declaredName)))
      << asked[0].message.toStdString();
  EXPECT_EQ(rig.model().projects()[0].draftSkillIDs, std::set<std::string>{rig.skill.id}) << "nothing loaded";
  ASSERT_TRUE(rig.model().presetSelection().has_value()) << "the sheet stays open";
  {
    // The open sheet is not told of the new language; the check is on the title of the request
    // made by the next click.
    const testing::ScopedLanguage english(AppLanguage::english);
    const ConfirmationDialog::StandIn decline = answering(false);
    QTest::mouseClick(&sheet.loadButton(), Qt::LeftButton);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].title, L10n::tr(LocalizedText(u"将从草稿移除 %@ 项"_s, {1}), AppLanguage::english));
    // A key without a translation would come back in Chinese on both sides of the comparison above
    // and pass it; this line catches that.
    EXPECT_FALSE(asked[1].title.contains(u"项"_s));
  }

  {
    const ConfirmationDialog::StandIn confirm = answering(true);
    QTest::mouseClick(&sheet.loadButton(), Qt::LeftButton);
  }
  QApplication::processEvents();
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(rig.model().projects()[0].draftSkillIDs, std::set<std::string>{kBlocked});
  EXPECT_FALSE(rig.model().presetSelection().has_value()) << "the sheet closed";

  // The same preset again: nothing would go, so nothing is asked.
  const PresetSelectionSheet* first = &sheet;
  rig.model().setPresetSelection(PresetSelectionRequest{Uuid::random(), std::nullopt, std::string("team")});
  QApplication::processEvents();
  PresetSelectionSheet* again = nullptr;
  for (auto* candidate : rig.window().findChildren<PresetSelectionSheet*>()) {
    if (candidate != first && candidate->isVisible()) again = candidate;
  }
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(again->loadButton().isEnabled());
  {
    const ConfirmationDialog::StandIn refuse = answering(false);
    QTest::mouseClick(&again->loadButton(), Qt::LeftButton);
  }
  QApplication::processEvents();
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_FALSE(rig.model().presetSelection().has_value()) << "loaded without a question";
}

TEST_F(PresetSelection, TheComparisonIsWholeInBothLanguagesAndAppearances) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const testing::ScopedLanguage chosen(language);
    announceLanguageChange();
    PresetSelectionSheet& sheet = open();
    sheet.choosePreset(u"team"_s);
    // Saved for English alone, as the first test already takes this picture with its Chinese
    // texts.
    if (language == AppLanguage::english)
      testing::saveScreenshots(sheet, u"preset-selection-english"_s, PresetSelectionSheet::kSize);
    testing::expectTextWholeInBothAppearances(sheet, u"preset-selection"_s, {PresetSelectionSheet::kSize});
    // The preset rows stand at the top of their list, each as tall as its lines.
    for (const QWidget* row : sheet.findChildren<QWidget*>(QRegularExpression(u"^presets\\.option\\."_s))) {
      // A row stretched to fill spare room in the list would be taller than its content needs at
      // this width.
      EXPECT_EQ(row->height(), row->heightForWidth(row->width())) << row->objectName().toStdString();
      const auto* name = row->findChild<QLabel*>();
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(name->height(), wrappedHeight(name->text(), name->font(), name->width()))
          << name->text().toStdString();
    }
    // Closes the sheet so that the next pass opens a new one in its own language.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_FALSE(rig.model().presetSelection().has_value());
  }
  announceLanguageChange();
}

TEST_F(PresetSelection, ArrowsMoveTheChoiceWithoutWrappingAndEscapeCancels) {
  PresetSelectionSheet& sheet = open();
  const std::vector<PresetRecord>& presets = rig.model().snapshot().presets;
  ASSERT_GE(presets.size(), 2u);
  const QString last = QString::fromStdString(presets.back().id);
  sheet.choosePreset(last);
  auto* row = sheet.findChild<QWidget*>(u"presets.option."_s + last);
  ASSERT_NE(row, nullptr);
  row->setFocus();
  QTest::keyClick(row, Qt::Key_Down);
  EXPECT_EQ(sheet.presetID(), last) << "down on the last row keeps the choice";
  // Looked up again by name, so the test does not rely on the row having outlived the key press.
  row = sheet.findChild<QWidget*>(u"presets.option."_s + last);
  QTest::keyClick(row, Qt::Key_Up);
  // From the last row, one step up is index size - 2; with two presets that is index 0.
  EXPECT_EQ(sheet.presetID(), QString::fromStdString(presets[presets.size() - 2].id));

  QTest::keyClick(&sheet, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(rig.model().presetSelection().has_value());
  EXPECT_EQ(rig.model().projects()[0].draftSkillIDs, std::set<std::string>{rig.skill.id}) << "nothing loaded";
}

TEST_F(PresetSelection, WithoutATargetAFolderChosenInTheSheetIsRegisteredAndBecomesTheTarget) {
  // The request is put straight into the model, without the project page's button. The fixture has
  // already registered "alpha", so the project counts below start at 1.
  rig.model().setPresetSelection(PresetSelectionRequest{Uuid::random(), std::nullopt, std::string("team")});
  QApplication::processEvents();
  auto* sheet = rig.window().findChild<PresetSelectionSheet*>();
  ASSERT_NE(sheet, nullptr);
  // Finds the button anew for each click. A failed assertion in the lambda ends the lambda, not
  // the test.
  const auto add = [&] {
    auto* button = sheet->findChild<QPushButton*>(u"presets.selection.addProject"_s);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
  };

  // The fixture's click has used up the folder it queued, so the chooser has none to give. A
  // cancel adds no project and is not shown as an error.
  add();  // the chooser cancelled
  EXPECT_EQ(rig.model().projects().size(), 1u);
  EXPECT_TRUE(sheet->errorText().isEmpty());

  const std::filesystem::path beta = rig.folder("beta");
  rig.nextFolder(beta);
  add();
  ASSERT_EQ(rig.model().projects().size(), 2u);
  // Found by its path, so the check does not depend on where the model puts a new project in its
  // list.
  const auto added = std::find_if(rig.model().projects().begin(), rig.model().projects().end(),
                                  [&](const ProjectRecord& project) { return project.path == beta.string(); });
  ASSERT_NE(added, rig.model().projects().end());
  EXPECT_EQ(sheet->projectID(), QString::fromStdString(added->id));
  // Changing the target must not lose the preset that the request named.
  EXPECT_EQ(sheet->presetID(), u"team"_s);
}

}  // namespace
}  // namespace lumarc
