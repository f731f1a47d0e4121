// Pictures of the projects page (empty, and filled: two projects, a drafted skill and fragment, an issue, an
// observation and a waiting plan) and of its plan sheet, light and dark, in Chinese and in English
// (build/screenshots).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QScrollBar>

#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Projects/ProjectRail.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/SourceSkill.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// Guards the indexing: the assertion ends only this helper, not the calling test, when the list
// doesn't hold exactly two paths. The two files are then loaded again from disk and compared as
// images. If neither could be read, both would be null images, which count as equal, so that fails
// here too.
void expectPictures(const QStringList& paths) {
  ASSERT_EQ(paths.size(), 2);
  EXPECT_NE(QImage(paths[0]), QImage(paths[1])) << "light and dark differ";
}

// The page alone at a page's sizes, beside the window that holds it at the window's sizes.
void expectTextWhole(testing::ProjectsWindowRig& rig, const QString& name) {
  testing::expectTextWholeEverywhere(rig.window(), name);
  // A second page built on the rig's own model, so it shows the same projects and drafts as the
  // window's page. It is a local and is gone when the check returns.
  ProjectsView page(rig.model());
  testing::expectTextWholeEverywhere(page, name + u"-page"_s, testing::kPageSizes);
}

// Builds the filled state through the rig and the model, and ends by preparing a plan, which
// leaves the plan sheet open. A caller that wants the page itself must dismiss the sheet with
// Escape first.
void fill(testing::ProjectsWindowRig& rig) {
  rig.nextFolder(rig.folder("website"));
  rig.click(u"projects.addProject"_s);
  rig.nextFolder(rig.folder("api-server"));
  rig.click(u"projects.addProject"_s);
  rig.model().toggleSkill(rig.skill);
  rig.model().toggleInstructionID("base-zh");
  rig.model().toggleAgent(AgentHost::claude);
  // A copy, not a reference, so the id used as the key below stays valid while the model's records
  // are changed.
  const ProjectRecord project = rig.model().projects()[0];
  rig.model().setProjectIssues({{project.id, {"项目中的 .claude/skills/tool 是软链"}}});
  ProjectSkillObservation observation;
  observation.agent = "codex";
  observation.relativePath = ".agents/skills/verification-before-completion";
  // The id has three parts: a source with 64 repeated characters, a short hexadecimal part and the
  // skill's name. The test of the observed skill's name searches the labels for that middle part,
  // so a change here must be made there too, or its loop passes without testing anything.
  observation.skillID = "source-" + std::string(64, 'b') + "/ffdd2aa08b2c/verification-before-completion";
  observation.ownership = "existing";
  observation.status = "unknown";
  rig.model().setProjectSkillObservations({{project.id, {observation}}});
  // Read afresh after the setters above, because replaceProject is handed a whole record: the edit
  // starts from what the model holds now and adds only the plugin and the server. The index 0 here
  // and in replaceProject must stay the same.
  ProjectRecord record = rig.model().projects()[0];
  record.draftPlugins = {PresetPluginReference(MCPHost::claudeCode, "lint@market", "Lint",
                                               std::string(64, 'c'), std::nullopt,
                                               PluginLifecycleScope::user)};
  MCPConfigurationDraft server;
  server.name = "docs";
  server.scope = MCPConfigurationScope::user;
  server.transport = "stdio";
  server.commandOrURL = "npx -y @example/docs-server --port 7000";
  server.envKeys = {"DOCS_TOKEN", "DOCS_HOST"};
  record.draftMCPServers = {server};
  rig.model().replaceProject(0, record);
  // Last, so that the plan is prepared once the skill, fragment, host, plugin and server are all
  // in the draft.
  rig.model().prepareDeploymentPlan();
}

// The order matters: the empty page is pictured before anything is registered, then the sheet
// while it is still open, then the page once the sheet is dismissed.
TEST(ProjectsScreenshots, EmptyAndFilledPageWithItsPlanSheet) {
  testing::ProjectsWindowRig rig;
  rig.preferences().setLanguage(AppLanguage::chinese);
  expectPictures(testing::saveScreenshots(rig.window(), u"projects-empty"_s));
  expectTextWhole(rig, u"projects-empty"_s);
  fill(rig);
  PlanSheet* sheet = rig.sheet();
  ASSERT_NE(sheet, nullptr);
  expectPictures(testing::saveScreenshots(*sheet, u"plan-sheet-project-window"_s, PlanSheet::kSize));
  QTest::keyClick(sheet, Qt::Key_Escape);
  QApplication::processEvents();
  // Has the model take up the plan just prepared as a waiting one before the filled page is
  // pictured.
  rig.model().refreshPendingPlans();
  expectPictures(testing::saveScreenshots(rig.window(), u"projects-filled"_s));
  expectTextWhole(rig, u"projects-filled"_s);
}

TEST(ProjectsScreenshots, TheRailStandsBesideTheDetailInBothWindowSizesWithEveryButtonInReach) {
  testing::ProjectsWindowRig rig;
  fill(rig);
  QTest::keyClick(rig.sheet(), Qt::Key_Escape);
  QApplication::processEvents();
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    rig.preferences().setLanguage(language);
    for (const QSize size : testing::kWindowSizes) {
      rig.window().resize(size);
      testing::settleLayouts();
      const std::string state = (language == AppLanguage::english ? "English " : "Chinese ") +
                                std::to_string(size.width()) + "x" + std::to_string(size.height());
      ProjectsView& page = rig.page();
      const auto* detail = page.findChild<QWidget*>(u"projects.detail"_s);
      ASSERT_NE(detail, nullptr);
      // Equal tops mean side by side; a rail stacked above the detail would give a different y.
      // Each y() is relative to the widget's own parent, so the comparison means something only
      // while both areas are placed in the same one.
      EXPECT_EQ(page.detailArea().y(), page.findChild<QWidget*>(u"projects.railArea"_s)->y())
          << "side by side in " << state;
      const QWidget& viewport = *page.detailArea().viewport();
      for (const QAbstractButton* button : detail->findChildren<QAbstractButton*>()) {
        // Asks whether the button would show if the detail did, so buttons hidden inside the
        // detail are skipped while those merely scrolled out of view are still checked.
        if (!button->isVisibleTo(detail)) continue;
        const QRect shown(button->mapTo(&viewport, QPoint(0, 0)), button->size());
        // Only the right edge is checked, since the detail can be scrolled down to a button.
        // QRect's right() is left plus width minus one: a button 100 wide at x 500 gives 599,
        // within a viewport 600 wide.
        EXPECT_LE(shown.right(), viewport.width()) << button->objectName().toStdString() << " in " << state;
      }
    }
  }
}

TEST(ProjectsScreenshots, AnObservedSkillIsNamedWithoutItsLibraryIdentifier) {
  testing::ProjectsWindowRig rig;
  fill(rig);
  QTest::keyClick(rig.sheet(), Qt::Key_Escape);
  QApplication::processEvents();
  const auto& name = rig.named<QLabel>(u"projects.observation.name"_s);
  EXPECT_EQ(name.text(), u"verification-before-completion"_s);
  // Goes through the labels of the whole window, not just the observation's row, and looks for the
  // id's middle part anywhere in a text, so an id embedded in a longer line fails too.
  for (const QLabel* label : rig.window().findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text().contains(u"ffdd2aa08b2c"_s)) << "no library id line: " << label->text().toStdString();
  }
}

// A skill the user collected from a host's skill folder is named by that folder, as the user knows it, never
// by the internal name of the copy the program keeps.
TEST(ProjectsScreenshots, ACollectedSkillIsNamedByTheHostFolderItCameFrom) {
  testing::ProjectsWindowRig rig;
  fill(rig);
  QTest::keyClick(rig.sheet(), Qt::Key_Escape);
  QApplication::processEvents();
  const std::string hash(64, 'c');
  const std::string importFolder =
      (rig.model().runtimePaths().localImportsRoot() / "F3A1C9E2-7B7D-492E-9859-38E8454F201C").string();
  const std::string collectedFrom = "/home/someone/.claude/skills/meeting-notes";
  InstalledSkillObservation observed;
  observed.path = collectedFrom;
  observed.resolvedPath = collectedFrom;
  observed.contentHash = hash;
  // This record is the only place where the host folder's path is stored, so the source expected
  // below has to come from it. Its contentHash is the same hash that begins the origin's path
  // further down; keep the two equal.
  testing::writeFile(Path(importFolder) / "installed-origins.json",
                     Json(std::vector<InstalledSkillObservation>{observed}).dump());
  testing::SourceSkill collected = testing::sourceSkill(importFolder, "meeting-notes");
  // The snapshot is copied, extended and set back whole. The entry's id then ties the parts
  // together: it keys the source origin and is the skillID of the observation.
  AppSnapshot snapshot = rig.model().snapshot();
  snapshot.catalog.entries.push_back(collected.entry);
  rig.model().setSnapshot(snapshot);
  SourceSkillOrigin origin;
  origin.url = importFolder;
  origin.path = hash + "/meeting-notes";
  rig.model().setSourceOrigins({{collected.entry.id, origin}});
  const ProjectRecord project = rig.model().projects()[0];
  ProjectSkillObservation identified;
  identified.agent = "codex";
  identified.relativePath = ".agents/skills/meeting-notes";
  identified.skillID = collected.entry.id;
  identified.ownership = "managed";
  identified.status = "matching";
  rig.model().setProjectSkillObservations({{project.id, {identified}}});
  testing::settleLayouts();

  // The double dot is no slip: the row's name is a prefix ending in a dot followed by the relative
  // path, which itself starts with one, as in ".agents/skills/meeting-notes".
  auto& row = rig.named<QWidget>(u"projects.observation..agents/skills/meeting-notes"_s);
  const auto* source = row.findChild<IdentifierLabel*>(u"projects.observation.source"_s);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->identifier(), QString::fromStdString(collectedFrom));
  for (const QLabel* label : row.findChildren<QLabel*>()) {
    // The last group of the import folder's name above; the two must be changed together, or the
    // check finds nothing to reject.
    EXPECT_FALSE(label->text().contains(u"38E8454F201C"_s)) << label->text().toStdString();
  }
}

// A folder the library knows is named as the skill chooser names the skill, whatever the folder is called,
// its source as the user knows it after the name; a folder the library does not know keeps its own name.
TEST(ProjectsScreenshots, AnObservedLibrarySkillIsNamedAsTheSkillChooserNamesItWithItsSource) {
  testing::ProjectsWindowRig rig;
  fill(rig);
  QTest::keyClick(rig.sheet(), Qt::Key_Escape);
  QApplication::processEvents();
  const std::string address = "/home/someone/collections/team-skills/a-rather-long-folder-name";
  // Three names are kept different on purpose of the check: the address ends in
  // "a-rather-long-folder-name", the project's folder is "react", and the name expected below is
  // "react-best-practices", so a row that took its name from either folder would fail.
  const testing::SourceSkill taken = testing::sourceSkill(address);
  const SkillEntry& known = taken.entry;
  AppSnapshot snapshot = rig.model().snapshot();
  snapshot.catalog.entries.push_back(known);
  rig.model().setSnapshot(snapshot);
  rig.model().setSourcePreviews({taken.preview});
  const ProjectRecord project = rig.model().projects()[0];
  ProjectSkillObservation identified;
  identified.agent = "codex";
  identified.relativePath = ".agents/skills/react";
  identified.skillID = known.id;
  identified.ownership = "managed";
  identified.status = "matching";
  // Differs from the first observation only in its path and its missing skillID, so what the two
  // rows show differently comes from those two values.
  ProjectSkillObservation unknown = identified;
  unknown.relativePath = ".agents/skills/handmade";
  unknown.skillID = std::nullopt;
  rig.model().setProjectSkillObservations({{project.id, {identified, unknown}}});
  testing::settleLayouts();

  auto& row = rig.named<QWidget>(u"projects.observation..agents/skills/react"_s);
  const auto* name = row.findChild<QLabel*>(u"projects.observation.name"_s);
  const auto* source = row.findChild<IdentifierLabel*>(u"projects.observation.source"_s);
  ASSERT_TRUE(name && source);
  EXPECT_EQ(name->text(), u"react-best-practices"_s)
      << "the chooser's name, not the folder's or the header's";
  EXPECT_EQ(source->identifier(), QString::fromStdString(address));
  // The label carries two values: the address it identifies the source by, and the library id it
  // hands over when copied.
  EXPECT_EQ(source->copiedIdentifier(), QString::fromStdString(known.id)) << "the library id only where it is copied";
  EXPECT_LT(name->y(), source->y()) << "the name first, its source after it";
  for (const QLabel* label : row.findChildren<QLabel*>()) {
    EXPECT_NE(label->text(), QString::fromStdString(known.id)) << "the library id is not shown";
  }

  auto& other = rig.named<QWidget>(u"projects.observation..agents/skills/handmade"_s);
  ASSERT_NE(other.findChild<QLabel*>(u"projects.observation.name"_s), nullptr);
  // With no library entry to name it, the row falls back to the last part of
  // ".agents/skills/handmade", and the next check expects no source label at all.
  EXPECT_EQ(other.findChild<QLabel*>(u"projects.observation.name"_s)->text(), u"handmade"_s);
  EXPECT_EQ(other.findChild<IdentifierLabel*>(u"projects.observation.source"_s), nullptr);
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    rig.preferences().setLanguage(language);
    testing::settleLayouts();
    // Done anew for each language after the layouts settle, because the scroll range follows the
    // height of the texts; a maximum read earlier could stop short of the end.
    rig.page().detailArea().verticalScrollBar()->setValue(rig.page().detailArea().verticalScrollBar()->maximum());
    expectPictures(testing::saveScreenshots(
        rig.window(),
        u"projects-observed-library-skill-"_s + (language == AppLanguage::english ? u"en"_s : u"zh"_s)));
  }
  expectTextWhole(rig, u"projects-observed-library-skill"_s);
}

TEST(ProjectsScreenshots, EmptyAndFilledPageInEnglish) {
  testing::ProjectsWindowRig rig;
  rig.preferences().setLanguage(AppLanguage::english);
  // Lets the change of language reach the layouts before the first picture is taken.
  testing::settleLayouts();
  expectPictures(testing::saveScreenshots(rig.window(), u"projects-empty-english"_s));
  fill(rig);
  // Dismisses the sheet that fill leaves open, so that the picture below is of the page.
  QTest::keyClick(rig.sheet(), Qt::Key_Escape);
  QApplication::processEvents();
  rig.model().refreshPendingPlans();
  expectPictures(testing::saveScreenshots(rig.window(), u"projects-filled-english"_s));
}

}  // namespace
}  // namespace lumarc
