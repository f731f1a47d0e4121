// The projects page's main workflow in the real window over a real model: add folders, choose hosts, a skill
// and a rule fragment, preview the changes, review the plan and approve it; and what the page shows around
// it.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "LumarcApp/Model/Plans/PlanName.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/SkillSearchField.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/Plans/PlanConfirmation.hpp"
#include "LumarcApp/Views/Projects/AdaptiveBadgeRow.hpp"
#include "LumarcApp/Views/Projects/ProjectHeaderCard.hpp"
#include "LumarcApp/Views/Projects/ProjectRail.hpp"
#include "LumarcApp/Views/Projects/SkillChooser.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"
#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCore/Service/SourceLibrarySync.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

// Thirty-one bytes, compared later as the exact start of AGENTS.md, so the text must not itself
// hold "id=project-rules", which the same test searches for to find the written block.
const std::string kUserRules = "# House rules\n\nKeep this line.\n";

// The order of the two members matters: the language is set before the rig builds its window, and
// as members are destroyed in reverse, the window is gone before the earlier language comes back.
class ProjectsWorkflow : public ::testing::Test {
 protected:
  testing::ScopedLanguage chinese{AppLanguage::chinese};
  testing::ProjectsWindowRig rig;
};

// Follows one draft through its stations: the clicks fill it, the drafts file on disk keeps it,
// the preview turns it into a plan, and the project folder changes after the confirmation's own
// button is pressed.
TEST_F(ProjectsWorkflow, AFolderBecomesAProjectWithItsDraftWrittenThroughAnApprovedPlan) {
  // Each folder has to be queued before its click, because the rig's chooser takes one from the
  // front of the queue per call. "b" goes in first and "a" still ends up at index 0, so the list
  // does not keep the order of adding.
  rig.nextFolder(rig.folder("b"));
  rig.click(u"projects.addProject"_s);
  rig.nextFolder(rig.folder("a"));
  rig.click(u"projects.addProject"_s);
  ASSERT_EQ(rig.model().projects().size(), 2u);
  EXPECT_EQ(rig.model().projects()[0].name, "a");
  EXPECT_EQ(rig.model().projects()[1].name, "b");
  // A copy, since the clicks below change the model's own record; the id is what ties the copy to
  // the stored draft.
  const ProjectRecord project = rig.model().projects()[0];
  EXPECT_EQ(rig.model().selectedProjectID(), QString::fromStdString(project.id)) << "the new one is selected";
  EXPECT_EQ(L10n::tr(rig.model().actionMessage()), u"已添加 a；未修改项目文件"_s);
  EXPECT_NE(rig.page().findChild<QWidget*>(u"projects.project."_s + QString::fromStdString(project.id)),
            nullptr);

  // Asking for the same name again gives the path of the folder already added. AGENTS.md is
  // written now, before the preview, so that the plan has to work around text the user already has
  // there.
  const fs::path folder = rig.folder("a");
  testing::writeFile(folder / "AGENTS.md", kUserRules);
  // A new project starts with Codex chosen, so this one click makes it two hosts.
  rig.click(u"projects.host.Claude Code"_s);
  rig.click(u"projects.skill."_s + QString::fromStdString(rig.skill.id));
  rig.click(u"projects.fragment.base-zh"_s);
  // Read from the disk and not from the model, which shows that the clicks alone have saved the
  // draft, before any preview.
  const Json drafts = Json::parse(testing::readFile(rig.homes.dataRoot() / "project-drafts.json"));
  // Without this flag the loop would pass just as well when the file holds no draft for the
  // project.
  bool stored = false;
  for (const Json& draft : drafts.at("drafts")) {
    if (draft.at("projectID") != project.id) continue;
    stored = true;
    // JSON arrays compare in order, so "claude-code" has to stand first although Codex was chosen
    // before it.
    EXPECT_EQ(draft.at("agents"), Json::parse(R"(["claude-code","codex"])"));
    EXPECT_EQ(draft.at("skillIDs"), Json::array({rig.skill.id}));
    EXPECT_EQ(draft.at("instructionIDs"), Json::parse(R"(["base-zh"])"));
  }
  EXPECT_TRUE(stored) << drafts.dump();

  rig.click(u"projects.previewChanges"_s);
  PlanSheet* sheet = rig.sheet();
  ASSERT_NE(sheet, nullptr) << L10n::tr(rig.model().actionMessage()).toStdString();
  EXPECT_EQ(sheet->review().title, u"变更计划"_s);
  // Built from the same folder and data root as the application's own store, to learn where the
  // lock files of this project belong.
  const ProjectLockStore lockStore(folder, rig.homes.dataRoot());
  bool statePathShown = false;
  for (const PlanChangeRow& change : sheet->review().changes) {
    // The added slash makes the match end at a folder's name: a neighbour whose name merely begins
    // the same way does not count.
    if (change.path.startsWith(QString::fromStdString(lockStore.directoryURL().string()) + u"/"_s))
      statePathShown = true;
  }
  EXPECT_TRUE(statePathShown) << "state files are shown at their absolute place";

  // Return on the focused approve button does nothing.
  const auto before = testing::TreeSnapshot::of(folder);
  sheet->approveButton().setFocus();
  QTest::keyClick(&sheet->approveButton(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(sheet->confirmation(), nullptr);
  EXPECT_EQ(testing::TreeSnapshot::of(folder), before);

  // Approving opens the confirmation and writes nothing yet; the tree snapshot taken before is
  // compared again after Return to show it.
  rig.click(u"plan.approve"_s);
  ASSERT_NE(sheet->confirmation(), nullptr);
  QTest::keyClick(sheet->confirmation(), Qt::Key_Return);  // Return is "返回审阅"
  QApplication::processEvents();
  EXPECT_EQ(testing::TreeSnapshot::of(folder), before);
  rig.click(u"plan.approve"_s);
  // Asked for anew after the second approval, as the confirmation that Return dismissed may no
  // longer exist.
  ASSERT_NE(sheet->confirmation(), nullptr);
  QTest::mouseClick(&sheet->confirmation()->confirmButton(), Qt::LeftButton);
  QApplication::processEvents();

  // With two hosts chosen the one skill is installed twice, once in the folder of each host.
  EXPECT_TRUE(fs::exists(folder / ".agents" / "skills" / "writer" / "SKILL.md"));
  EXPECT_TRUE(fs::exists(folder / ".claude" / "skills" / "writer" / "SKILL.md"));
  const std::string agents = testing::readFile(folder / "AGENTS.md");
  // Compares the first 31 bytes only; the rules block has to come after them.
  EXPECT_EQ(agents.substr(0, kUserRules.size()), kUserRules) << "text outside the block stays byte for byte";
  EXPECT_NE(agents.find("id=project-rules"), std::string::npos);
  EXPECT_NE(testing::readFile(folder / "CLAUDE.md").find("id=project-rules"), std::string::npos);
  ASSERT_FALSE(rig.model().history().isEmpty());
  EXPECT_TRUE(rig.model().history()[0].endsWith(u" 项目标"_s));
  EXPECT_FALSE(rig.model().planPresented());
  QApplication::processEvents();
  // processEvents leaves deferred deletions waiting, so a closed sheet would still be found as a
  // child of the window. Sending them by hand, for all receivers, lets the next lookup see that it
  // is gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(rig.sheet(), nullptr) << "the sheet closed";
}

TEST_F(ProjectsWorkflow, PreviewNeedsNoRepositoryCheckoutButWaitsWhileTheModelIsBusy) {
  // The precondition of the test: if the model did have a checkout, an enabled preview button
  // would prove nothing.
  ASSERT_FALSE(rig.model().runtimePaths().repositoryRoot().has_value());
  rig.nextFolder(rig.folder("solo"));
  rig.click(u"projects.addProject"_s);
  // The reference is kept across the changes of the working state, so the page must update this
  // button in place; replacing it would leave the reference dangling.
  auto& preview = rig.named<QPushButton>(u"projects.previewChanges"_s);
  EXPECT_TRUE(preview.isEnabled());
  rig.model().setIsWorking(true);
  EXPECT_FALSE(preview.isEnabled());
  // Adding a project stays possible while the model works; only the preview waits.
  EXPECT_TRUE(rig.named<QPushButton>(u"projects.addProject"_s).isEnabled());
  rig.model().setIsWorking(false);
  EXPECT_TRUE(preview.isEnabled());
}

// With both hosts unticked there is nothing to preview: the button waits and the card says to choose a host
// before anything is pressed, in the window's language, the badge included.
TEST_F(ProjectsWorkflow, ADraftWithoutAHostSaysToChooseOneBeforePreviewIsPressed) {
  // The window was already built in Chinese by the fixture, so this is a switch in a living
  // window, and text kept from before would show up in the checks below.
  const testing::ScopedLanguage english{AppLanguage::english};
  rig.nextFolder(rig.folder("solo"));
  rig.click(u"projects.addProject"_s);
  EXPECT_EQ(rig.page().findChild<QWidget*>(u"projects.noHost"_s), nullptr);
  // Codex is the one host a new project starts with, so this click unticks it and leaves the set
  // empty.
  rig.click(u"projects.host.Codex"_s);
  // Replaced widgets stay children until their deferred deletion runs, and a lookup by name could
  // return the old one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the card drawn for the old draft
  ASSERT_TRUE(rig.model().projects()[0].agents.empty());

  EXPECT_FALSE(rig.named<QPushButton>(u"projects.previewChanges"_s).isEnabled());
  auto& noHost = rig.named<SymbolLabel>(u"projects.noHost"_s);
  EXPECT_TRUE(noHost.isVisible());
  EXPECT_EQ(noHost.textLabel().text(), u"Choose at least one AI tool (Codex or Claude Code), then preview the changes."_s);
  const QWidget* header = rig.page().headerCard();
  ASSERT_NE(header, nullptr);
  // Covers the common Chinese characters but not full-width punctuation, which lies outside this
  // range.
  const QRegularExpression chinese(u"[\\x{4e00}-\\x{9fff}]"_s);
  bool noneBadge = false;
  // Text is read from the two kinds of widget that draw it here. For others it stays empty, and an
  // empty text neither equals the badge's words nor contains Chinese.
  for (const QWidget* child : header->findChildren<QWidget*>()) {
    if (!child->isVisible()) continue;
    QString text;
    if (const auto* label = dynamic_cast<const QLabel*>(child)) text = label->text();
    if (const auto* badge = dynamic_cast<const StatusBadge*>(child)) text = badge->text();
    noneBadge = noneBadge || text == u"No AI tool selected"_s;
    EXPECT_FALSE(text.contains(chinese)) << "no Chinese in the English card: " << text.toStdString();
  }
  EXPECT_TRUE(noneBadge) << "the badge says no host is chosen, in English";
  // One host is enough, whichever it is: Claude Code alone brings the preview back and removes the
  // hint.
  rig.click(u"projects.host.Claude Code"_s);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(rig.named<QPushButton>(u"projects.previewChanges"_s).isEnabled());
  EXPECT_EQ(rig.page().findChild<QWidget*>(u"projects.noHost"_s), nullptr);
}

// The rig adds no project by itself, so the page starts out empty and shows this state in place of
// the detail.
TEST_F(ProjectsWorkflow, NoProjectShowsTheEmptyStateAndItsWaysOn) {
  EXPECT_NE(rig.page().findChild<QWidget*>(u"projects.empty"_s), nullptr);
  EXPECT_EQ(rig.page().findChild<QWidget*>(u"projects.detail"_s), nullptr);
  // No folder is queued, so the rig's chooser returns an empty list, as a dismissed dialog would.
  rig.click(u"projects.chooseFolder"_s);  // cancelled: nothing happens
  EXPECT_TRUE(rig.model().projects().empty());
  rig.click(u"projects.browseSkills"_s);
  EXPECT_EQ(rig.model().section(), NavigationItem::skills);
}

TEST_F(ProjectsWorkflow, TheHeaderCardReadsAsOneBlock) {
  rig.nextFolder(rig.folder("alpha"));
  rig.click(u"projects.addProject"_s);
  for (const QSize size : {QSize(1080, 700), QSize(1280, 820)}) {
    rig.window().resize(size);
    // Positions and heights are read right after this; before the layouts settle they would still
    // belong to the previous window size.
    testing::settleLayouts();
    auto& path = rig.named<QLabel>(u"projects.detail.path"_s);
    ASSERT_NE(rig.page().headerCard(), nullptr);
    const AdaptiveBadgeRow* badges = nullptr;
    for (const QWidget* child : rig.page().headerCard()->findChildren<QWidget*>()) {
      // The cast goes by the C++ type, so it works whether or not the row has a meta-object of its
      // own, which findChildren relies on to tell classes apart.
      if (const auto* row = dynamic_cast<const AdaptiveBadgeRow*>(child)) badges = row;
    }
    ASSERT_NE(badges, nullptr);
    // The card's rows stand its spacing apart: no row is taller than its lines.
    EXPECT_EQ(path.height(), path.heightForWidth(path.width())) << "at " << size.width();
    // The gap between the bottom of the path and the top of the badges: with the path at 40 and 16
    // high, the badges must start at 70. Both positions count from the parent, so this holds while
    // the two share one.
    EXPECT_EQ(badges->y() - (path.y() + path.height()), 14) << "at " << size.width();
  }
}

TEST_F(ProjectsWorkflow, TheSkillChooserShowsTwelveMatchesAndHowManyMore) {
  std::vector<SkillEntry> entries;
  // Makes 13 skills, one more than the list shows. Ids run from s100 to s112, all of one length,
  // so their text order is also their number order.
  for (int index = 0; index < 13; ++index) {
    entries.push_back(
        testing::skillEntry("s" + std::to_string(100 + index), "skill-" + std::to_string(index)));
  }
  // The blocked skill is the first one, "skill-0", so that it falls among the twelve shown: it
  // must stay visible and yet be disabled.
  entries[0].integrity = "blocked";
  AppSnapshot snapshot = rig.model().snapshot();
  // Replaces the whole catalog, the rig's own "writer" included; otherwise there would be 14
  // matches and the remainder would read 2.
  snapshot.catalog.entries = entries;
  rig.model().setSnapshot(snapshot);
  rig.nextFolder(rig.folder("many"));
  rig.click(u"projects.addProject"_s);
  // An empty query filters nothing out, so all 13 skills match: 12 rows and 1 left over.
  rig.model().updateQuery(u""_s);
  auto rows = rig.page().findChildren<QPushButton*>(QRegularExpression(u"^projects\\.skill\\."_s));
  // findChildren also returns hidden rows, which would spoil the count.
  rows.removeIf([](QPushButton* row) { return !row->isVisible(); });
  EXPECT_EQ(rows.size(), 12);
  EXPECT_FALSE(rig.named<QPushButton>(u"projects.skill.s100"_s).isEnabled())
      << "a blocked skill cannot be chosen";
  EXPECT_EQ(rig.named<QLabel>(u"projects.skillRemainder"_s).text(),
            u"还有 1 条匹配结果，请到「技能库」查看完整列表。"_s);
}

// Typing a skill's name puts that skill on the first row, and a click on a row ticks the skill it names and
// leaves every other choice of the draft as it was.
TEST_F(ProjectsWorkflow, TheFirstHitOfANameIsThatSkillAndAClickTicksIt) {
  AppSnapshot snapshot = rig.model().snapshot();
  // Both entries match "linear": the first through "Nonlinear" in its description, the second by
  // its name. The weaker match stands first in the catalog, so catalog order alone would give the
  // wrong first row.
  snapshot.catalog.entries = {testing::skillEntry("sci/umap-learn", "umap-learn", "Nonlinear dimension reduction"),
                              testing::skillEntry("tools/linear", "linear", "Issue tracker")};
  rig.model().setSnapshot(snapshot);
  rig.nextFolder(rig.folder("study"));
  rig.click(u"projects.addProject"_s);
  // Ticked beforehand so that the later click can be seen to add to the choice and not replace it.
  rig.click(u"projects.skill.sci/umap-learn"_s);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(rig.model().projects()[0].draftSkillIDs, std::set<std::string>{"sci/umap-learn"});

  auto& chooser = rig.named<SkillChooser>(u"projects.skillChooser"_s);
  // Sends real key events letter by letter, so the list is filtered for "l", "li" and so on up to
  // the whole word.
  QTest::keyClicks(chooser.searchField().textField(), u"linear"_s);
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the rows of the shorter texts
  auto rows = rig.page().findChildren<QPushButton*>(QRegularExpression(u"^projects\\.skill\\."_s));
  rows.removeIf([](QPushButton* row) { return !row->isVisible(); });
  ASSERT_EQ(rows.size(), 2);
  // Children come in the order they were attached, not as they stand on screen. Mapping each row's
  // corner to the window gives heights that can be compared whatever the row's parent is.
  std::sort(rows.begin(), rows.end(), [&](QPushButton* left, QPushButton* right) {
    return left->mapTo(&rig.window(), QPoint()).y() < right->mapTo(&rig.window(), QPoint()).y();
  });
  EXPECT_EQ(rows.front()->objectName(), u"projects.skill.tools/linear"_s) << "the skill named so comes first";

  QTest::mouseClick(rows.front(), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(rig.model().projects()[0].draftSkillIDs, (std::set<std::string>{"sci/umap-learn", "tools/linear"}));
}

// A catalog entry carries an identifier made from its source's address, not the address. The two
// skills get theirs back by different ways: one through a source preview, the other through a
// recorded origin.
TEST_F(ProjectsWorkflow, TheSkillChooserNamesEachSkillsSourceByTheAddressTheUserKnows) {
  const std::string previewed = "https://example.com/team/skills.git";
  const std::string taken = "https://example.com/other/tools.git";
  SkillEntry fromPreview = testing::skillEntry("from-preview", "pdf");
  // The identifier must come from the very address the preview holds below, since that is what
  // links the two.
  fromPreview.sourceId = SourceLibrarySync::sourceIdentifier(previewed);
  SkillEntry withOrigin = testing::skillEntry("with-origin", "lint");
  withOrigin.sourceId = SourceLibrarySync::sourceIdentifier(taken);
  AppSnapshot snapshot = rig.model().snapshot();
  snapshot.catalog.entries = {fromPreview, withOrigin};
  rig.model().setSnapshot(snapshot);
  SourcePreviewRecord preview;
  preview.canonicalURL = previewed;
  rig.model().setSourcePreviews({preview});
  SourceSkillOrigin origin;
  origin.url = taken;
  // Origins are keyed by the skill's id, not by its source's; no preview is given for this
  // address, so the origin is the only place it can come from.
  rig.model().setSourceOrigins({{withOrigin.id, origin}});
  rig.nextFolder(rig.folder("alpha"));
  rig.click(u"projects.addProject"_s);

  for (const auto& [id, address] : {std::pair{fromPreview.id, previewed}, std::pair{withOrigin.id, taken}}) {
    auto& row = rig.named<QPushButton>(u"projects.skill."_s + QString::fromStdString(id));
    const auto* source = row.findChild<IdentifierLabel*>(u"projects.skillSource"_s);
    ASSERT_NE(source, nullptr) << id;
    EXPECT_EQ(source->identifier(), QString::fromStdString(address)) << id;
  }
}

TEST_F(ProjectsWorkflow, PendingPlansOfExactlyThisFolderAreListedAndOpenTheOneChosen) {
  rig.nextFolder(rig.folder("alpha"));
  rig.click(u"projects.addProject"_s);
  const ProjectRecord project = rig.model().projects()[0];
  StoredDeploymentPlan first;
  first.plan.id = Uuid::random();
  first.plan.projectPath = project.path;
  // One repeated character makes a digest that is easy to look for in the labels further down.
  first.plan.digest = std::string(64, 'e');
  // Counted from the rig's settable clock and not from the real time, so the plan stays ten
  // minutes short of its expiry however long the test takes.
  first.expiresAt = *rig.homes.now + std::chrono::seconds(600);
  StoredDeploymentPlan second = first;
  // Copies share path and expiry but need their own ids, because the review buttons are named
  // after them.
  second.plan.id = Uuid::random();
  second.plan.digest = std::string(64, 'f');
  StoredDeploymentPlan other = first;
  other.plan.id = Uuid::random();
  // Paths are compared as text here: the same path with a slash at its end does not belong to this
  // project.
  other.plan.projectPath = project.path + "/";
  rig.model().setPendingPlans({first, second, other});

  auto& card = rig.named(u"projects.pendingPlans"_s);
  EXPECT_EQ(card.findChildren<QPushButton*>().size(), 2) << "a trailing slash is another folder";
  // Named by what they do, never by their digests (the sheet shows those).
  QStringList titles;
  for (const auto* title : card.findChildren<QLabel*>(u"projects.planTitle"_s)) titles << title->text();
  // Also fixes the order: the plans are listed as they were handed to the model.
  EXPECT_EQ(titles, (QStringList{PlanName::of(first).title, PlanName::of(second).title}));
  for (const auto* label : card.findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text().contains(QString(64, u'e')) || label->text().contains(QString(64, u'f')))
        << label->text().toStdString();
  }
  // The second plan is opened, since a page that simply took the first in the list would pass with
  // the first one.
  rig.click(u"projects.reviewPlan."_s + QString::fromStdString(second.plan.id.string()));
  ASSERT_TRUE(rig.model().preparedPlan().has_value());
  EXPECT_EQ(rig.model().preparedPlan()->plan.id, second.plan.id);
  EXPECT_TRUE(rig.model().planPresented());
}

TEST_F(ProjectsWorkflow, IssuesOpenTheInfluenceSectionUnderAnOrangeLabel) {
  rig.nextFolder(rig.folder("alpha"));
  rig.click(u"projects.addProject"_s);
  EXPECT_NE(rig.page().findChild<QWidget*>(u"projects.inheritanceDetails"_s), nullptr);
  EXPECT_EQ(rig.page().findChild<QWidget*>(u"projects.issues"_s), nullptr) << "no empty card";
  EXPECT_EQ(rig.page().findChild<QWidget*>(u"projects.observations"_s), nullptr);
  const std::string id = rig.model().projects()[0].id;
  // Issues are kept by project id. No events are run before the lookups, so the page has to
  // exchange its sections during this call.
  rig.model().setProjectIssues({{id, {"a 软链 here", "something else"}}});
  EXPECT_EQ(rig.page().findChild<QWidget*>(u"projects.inheritanceDetails"_s), nullptr);
  EXPECT_NE(rig.page().findChild<QWidget*>(u"projects.inheritanceWarning"_s), nullptr);
  EXPECT_NE(rig.page().findChild<QWidget*>(u"projects.issues"_s), nullptr);
}

TEST_F(ProjectsWorkflow, APluginPlanWaitsForItsOwnProjectsAcknowledgement) {
  rig.nextFolder(rig.folder("a"));
  rig.click(u"projects.addProject"_s);
  rig.nextFolder(rig.folder("b"));
  rig.click(u"projects.addProject"_s);
  // The same plugin goes into both projects, so its buttons have the same names in either. An
  // acknowledgement remembered by plugin alone would therefore leak from one project to the other.
  const PresetPluginReference plugin(MCPHost::claudeCode, "lint@market", "Lint", std::string(64, 'c'),
                                     std::nullopt, PluginLifecycleScope::user);
  MCPConfigurationDraft server;
  server.name = "docs";
  server.transport = "stdio";
  server.commandOrURL = "npx -y docs-server";
  server.envKeys = {"DOCS_TOKEN"};
  for (std::size_t index = 0; index < rig.model().projects().size(); ++index) {
    // A copy is changed and handed back through replaceProject, which is how the drafts reach the
    // model.
    ProjectRecord record = rig.model().projects()[index];
    record.draftPlugins = {plugin};
    record.draftMCPServers = {server};
    rig.model().replaceProject(index, record);
  }
  const QString a = QString::fromStdString(rig.model().projects()[0].id);
  const QString b = QString::fromStdString(rig.model().projects()[1].id);
  const QString id = QString::fromStdString(plugin.id());
  // Selected explicitly, because adding a project selects the newest one.
  rig.model().setSelectedProjectID(a);
  EXPECT_FALSE(rig.named<QPushButton>(u"projects.components.previewPlugin."_s + id).isEnabled());
  rig.click(u"projects.components.acknowledge."_s + id);
  EXPECT_TRUE(rig.named<QPushButton>(u"projects.components.previewPlugin."_s + id).isEnabled());

  rig.model().setSelectedProjectID(b);
  EXPECT_FALSE(rig.named<QPushButton>(u"projects.components.previewPlugin."_s + id).isEnabled())
      << "a tick for one project never opens another's";
  rig.model().setSelectedProjectID(a);
  // The tick survives the visit to the other project; it is not asked for again.
  EXPECT_TRUE(rig.named<QPushButton>(u"projects.components.previewPlugin."_s + id).isEnabled());
  rig.model().setIsWorking(true);
  // A running task outweighs the acknowledgement.
  EXPECT_FALSE(rig.named<QPushButton>(u"projects.components.previewPlugin."_s + id).isEnabled());
  rig.model().setIsWorking(false);

  rig.click(u"projects.components.removePlugin."_s + id);
  EXPECT_TRUE(rig.model().projects()[0].draftPlugins.empty());
  EXPECT_EQ(rig.model().selectedProjectID(), a);
}

TEST_F(ProjectsWorkflow, APresetsMCPDraftOpensItsPlanInTheSheet) {
  rig.nextFolder(rig.folder("a"));
  rig.click(u"projects.addProject"_s);
  MCPConfigurationDraft server;
  server.name = "docs";
  server.transport = "stdio";
  server.scope = MCPConfigurationScope::user;
  server.commandOrURL = "npx";
  server.args = {"-y", "docs-server"};
  ProjectRecord record = rig.model().projects()[0];
  record.draftMCPServers = {server};
  rig.model().replaceProject(0, record);
  // Has to exist before the preview is pressed. getenv returns null for an unset variable, from
  // which no path can be made, so CODEX_HOME must have been set by now.
  std::filesystem::create_directories(std::getenv("CODEX_HOME"));  // an installed Codex has its home

  // The button's name is derived from the finished draft, so the id is asked for after its fields
  // are set and must match that of the stored copy.
  rig.click(u"projects.components.previewMCP."_s + QString::fromStdString(server.presetID()));
  ASSERT_TRUE(rig.model().preparedPlan().has_value()) << rig.model().actionMessage().key().toStdString();
  EXPECT_EQ(planTypeOf(rig.model().preparedPlan()->plan), "mcp-configuration");
  ASSERT_NE(rig.sheet(), nullptr);
  bool titled = false;
  for (const QLabel* label : rig.sheet()->findChildren<QLabel*>()) titled |= label->text() == u"MCP 配置计划"_s;
  EXPECT_TRUE(titled);
}

TEST(ProjectLabels, LockStatusAndObservationWordsByExactComparison) {
  testing::ScopedLanguage chinese{AppLanguage::chinese};
  EXPECT_EQ(lockStatusLabel("valid"), u"配置记录有效"_s);
  EXPECT_EQ(lockStatusLabel("stale"), u"配置内容已改变"_s);
  EXPECT_EQ(lockStatusLabel("unlocked"), u"尚无配置记录"_s);
  EXPECT_EQ(lockStatusLabel("corrupt"), u"配置记录无法读取"_s);
  EXPECT_EQ(lockStatusLabel("absent"), u"配置状态待检查"_s);
  // The comparison heeds case: "Valid" is not "valid" and gets the same fallback text as the
  // unknown word above.
  EXPECT_EQ(lockStatusLabel("Valid"), u"配置状态待检查"_s);
}

// The page is built in the light appearance; after a live switch to dark its symbols and tinted buttons must
// be drawn in dark colours, never kept from the appearance they were made in.
TEST_F(ProjectsWorkflow, SymbolsAndHostButtonsAreTintedAgainOnALiveSwitchOfTheAppearance) {
  rig.nextFolder(rig.folder("site"));
  rig.click(u"projects.addProject"_s);
  QCoreApplication::processEvents();
  // Draws the icon at the button's own size and pixel ratio and returns the colour of its
  // strongest pixel. An icon with nothing drawn gives transparent black, the starting value.
  const auto symbolColor = [](const QPushButton& button) {
    const QImage image = button.icon().pixmap(button.iconSize(), button.devicePixelRatioF()).toImage();
    // The most opaque pixel: a thin outline (the unchosen circle) may have none fully opaque.
    QColor strongest(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        // Edge pixels are partly transparent, so the highest opacity comes closest to the tint
        // itself; among equals the first one found stays.
        if (image.pixelColor(x, y).alpha() > strongest.alpha()) strongest = image.pixelColor(x, y);
      }
    }
    return strongest;
  };
  // Switched after the page was built, so icons made in the light appearance have to be made
  // again.
  const testing::ScopedAppearance dark(ColorScheme::dark);
  const auto& add = rig.named<QPushButton>(u"projects.addProject"_s);
  EXPECT_TRUE(testing::near(symbolColor(add), AppColor::ink.resolved(ColorScheme::dark)));
  // Only Codex is chosen in a new project, so the loop meets both cases: one host drawn as chosen,
  // the other not.
  for (const AgentHost agent : kAllAgentHosts) {
    const QString name = QString::fromUtf8(toString(agent));
    const bool chosen = rig.model().projects()[0].agents.contains(std::string(toString(agent)));
    const auto& host = rig.named<QPushButton>(u"projects.host."_s + name);
    // As the install method's choice is drawn: the chosen one all in the accent colour, the other in ink with
    // a secondary circle.
    const AdaptiveColor text = chosen ? AppColor::accentText : AppColor::ink;
    const AdaptiveColor symbol = chosen ? AppColor::accentText : SystemColor::secondary;
    EXPECT_EQ(host.palette().color(QPalette::ButtonText), text.resolved(ColorScheme::dark)) << name.toStdString();
    // The symbol is compared with a tolerance since it is read from drawn pixels, while the
    // palette colour above must match exactly.
    EXPECT_TRUE(testing::near(symbolColor(host), symbol.resolved(ColorScheme::dark))) << name.toStdString();
    EXPECT_EQ(host.isChecked(), chosen) << name.toStdString();
  }
}

}  // namespace
}  // namespace lumarc
