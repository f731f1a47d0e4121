// The user-level configuration page over a real application model in temporary homes: choosing the host,
// ticking skills into the draft, previewing, and what the page shows once the plan was applied.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/ObservedToggle.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/LanguageChange.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/UserLevel/GlobalConfigurationView.hpp"
#include "LumarcApp/Views/UserLevel/GlobalDraftCard.hpp"
#include "LumarcApp/Views/UserLevel/GlobalHistoryCards.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/SourceSkill.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

// A library with the skill "writer", the page over a model of it, shown at a page's size.
class GlobalPage : public testing::ModelWorld {
 protected:
  // Builds the page in the order the tests depend on: the skill goes into the library first, then
  // the model is made, then the page over that model, and the queued read has run before a test
  // body starts.
  GlobalPage() {
    writer = addPersonalSkill("writer");
    model = homes.model(std::nullopt);
    page = std::make_unique<GlobalConfigurationView>(*model);
    // At 904 wide the page starts above the 850 limit, so in two columns. EXPECT is used because
    // the ASSERT macros return from the function, which a constructor does not allow.
    EXPECT_TRUE(testing::showActive(*page, {904, 772}));
    settle();
  }

  // Lets the page's queued read run.
  static void settle() { QCoreApplication::processEvents(); }

  // Throws instead of returning null, so callers can use the reference at once; googletest reports
  // the exception as a failure of the running test. The search goes through all descendants,
  // hidden ones included.
  template <class Widget>
  Widget& find(const QString& name) {
    auto* found = page->findChild<Widget*>(name);
    if (found == nullptr) throw std::runtime_error("no " + name.toStdString());
    return *found;
  }
  QPushButton& button(const QString& name) { return find<QPushButton>(name); }
  // The box is found by its object name, "global.skill." followed by the library id. Rows exist
  // only near the view, so this throws for a skill whose row is scrolled far away.
  ObservedToggle& skillBox(const SkillEntry& skill) {
    return find<ObservedToggle>(u"global.skill."_s + QString::fromStdString(skill.id));
  }
  GlobalConfigurationModel& configuration() { return model->globalConfiguration(); }
  // Compares the text as it is shown now, so `text` must be in the page's present language; of
  // several buttons with the same title the first one found is returned.
  QPushButton* buttonTitled(const QString& text) {
    for (QPushButton* candidate : page->findChildren<QPushButton*>()) {
      if (candidate->text() == text) return candidate;
    }
    throw std::runtime_error("no button " + text.toStdString());
  }
  // Everything under the home but this system's own data root.
  std::map<std::string, testing::TreeSnapshot::Entry> hostTree() const {
    // Taken before and after a step, two of these maps compare equal when the step left the host's
    // files alone. The filter goes by the start of the path, so everything below the data root
    // drops out with it.
    auto entries = testing::TreeSnapshot::of(homes.home()).entries();
    std::erase_if(entries, [](const auto& entry) { return entry.first.starts_with(".ombrel"); });
    return entries;
  }

  SkillEntry writer;
  // Declared before the page because members are destroyed in reverse order: the page goes first,
  // while the model it was made over still exists.
  std::unique_ptr<AppModel> model;
  std::unique_ptr<GlobalConfigurationView> page;
};

// Follows one draft from choosing the host to the applied operation in the history. The steps
// build on each other: the operation looked up in the second half exists only because the plan was
// previewed and approved in the first.
TEST_F(GlobalPage, ATickedSkillIsPreviewedApprovedAndThenInTheHostsUserFolder) {
  // The state to compare with, read before the first click; it must still match after ticking and
  // after previewing.
  const auto untouched = hostTree();
  QTest::mouseClick(&find<SelectionRow>(u"global.host.claude-code"_s), Qt::LeftButton);
  EXPECT_EQ(configuration().host(), MCPHost::claudeCode);
  EXPECT_TRUE(find<SelectionRow>(u"global.host.claude-code"_s).isSelected());
  ASSERT_TRUE(configuration().inspection().has_value());

  // An id the library does not hold, put in first: it shows that a later tick is appended behind
  // it, and it gives the page an unavailable entry with a remove button to click.
  configuration().setSkill("earlier", true);
  QTest::mouseClick(&skillBox(writer), Qt::LeftButton);
  EXPECT_EQ(configuration().draft().skillIDs, (std::vector<std::string>{"earlier", writer.id}))
      << "a ticked skill goes last";
  QTest::mouseClick(buttonTitled(L10n::text(u"移除"_s)), Qt::LeftButton);
  EXPECT_EQ(configuration().draft().skillIDs, (std::vector<std::string>{writer.id}))
      << "the unavailable id's remove button takes it out";

  auto& method = find<QComboBox>(u"global.installMethod"_s);
  EXPECT_EQ(method.currentText(), L10n::text(u"软链接（推荐）"_s));
  // Setting the index from code does not send `activated`, which Qt keeps for a choice made by the
  // user, so the signal is emitted by hand on the next line. Index 1 is the copy method; the link
  // method was the one shown before.
  method.setCurrentIndex(1);
  emit method.activated(1);
  EXPECT_EQ(configuration().draft().installMethod, SkillInstallMethod::copy);
  EXPECT_EQ(hostTree(), untouched) << "ticking only saves the draft";

  QTest::mouseClick(&button(u"global.preview"_s), Qt::LeftButton);
  // Both are asserted because the next lines read the plan through the optional.
  ASSERT_TRUE(model->planPresented());
  ASSERT_TRUE(model->preparedPlan().has_value());
  EXPECT_EQ(planTypeOf(model->preparedPlan()->plan), kPlanTypeGlobalConfiguration);
  EXPECT_EQ(hostTree(), untouched) << "nothing written before approval";

  ASSERT_TRUE(model->approveAndApplyPreparedPlan());
  // symlink_status does not follow links: a linked skill would report a symlink here, while status
  // would report a directory in both cases and could not tell a copy from a link.
  EXPECT_EQ(fs::symlink_status(homes.home() / ".claude" / "skills" / "writer").type(), fs::file_type::directory)
      << "copied, not linked";
  // front() on an empty list is undefined, so the test stops here when no operation was recorded.
  ASSERT_FALSE(configuration().operations().empty());
  const GlobalOperationRecord& applied = configuration().operations().front();
  EXPECT_EQ(globalActionTitle(applied.action), u"部署全局配置"_s);
  EXPECT_EQ(globalStateTitle(applied.journal.state), u"已完成"_s);
  EXPECT_TRUE(button(u"global.restoreBaseline"_s).isEnabled());
  // Lets queued work of the page run before the history rows are looked up by the new operation's
  // id.
  settle();
  const auto& state = find<StatusBadge>(u"global.state."_s + QString::fromStdString(applied.id().string()));
  EXPECT_EQ(state.text(), L10n::text(u"已完成"_s));
  // sizeHint is the width the badge asks for to show its whole word; a narrower badge would cut
  // it.
  EXPECT_GE(state.width(), state.sizeHint().width()) << "the state word is never cut";
  // The operation is known by its date and what it did; its identifier shows by its first digits only, and
  // stays whole in the tooltip and in what a copy takes.
  const auto& operation = find<IdentifierLabel>(u"global.operation."_s + QString::fromStdString(applied.id().string()));
  const QString whole = QString::fromStdString(applied.journal.operationID.string());
  EXPECT_EQ(operation.text(), whole.left(8));
  EXPECT_EQ(operation.toolTip(), whole);
  EXPECT_EQ(operation.copiedText(), whole);
  QPushButton& undo = button(u"global.undo."_s + QString::fromStdString(applied.id().string()));
  EXPECT_TRUE(undo.isEnabled());

  // While the model works, the buttons that prepare or change something are off and the rescan
  // stays usable. The flag is cleared again before the pictures, so they show the page at rest.
  model->setIsWorking(true);
  EXPECT_FALSE(button(u"global.preview"_s).isEnabled());
  EXPECT_FALSE(button(u"global.restoreBaseline"_s).isEnabled());
  EXPECT_FALSE(button(u"global.undo."_s + QString::fromStdString(applied.id().string())).isEnabled());
  EXPECT_TRUE(button(u"global.rescan"_s).isEnabled());
  model->setIsWorking(false);

  // The appearance changes outside and the language inside, so each appearance is pictured in both
  // languages. The page takes up a new language through the announcement, and settle() lets what
  // that queued run before the picture.
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      const testing::ScopedLanguage chosen(language);
      announceLanguageChange();
      settle();
      testing::saveScreenshots(*page, u"global-configuration-applied-"_s +
                                          (language == AppLanguage::english ? u"en"_s : u"zh"_s),
                               {1024, 772});
    }
    // The history lies further down than the first view, so the page is scrolled to its end for
    // this picture and back to the top for the next appearance.
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    testing::saveScreenshots(*page, u"global-configuration-history"_s, {1024, 772});
    page->verticalScrollBar()->setValue(0);
  }
  // The language guards have ended by now; without another announcement the page could keep the
  // texts of the last language pictured.
  announceLanguageChange();
  settle();
  // The path and id lines of the cards are as tall as their lines: no gap above and below them.
  for (const QString& card : {u"global.observationsCard"_s, u"global.historyCard"_s}) {
    for (const QLabel* line : find<QWidget>(card).findChildren<QLabel*>()) {
      // Picks out the path and id lines by the code font. Hidden labels are passed over, since
      // their height need not come from a finished layout.
      if (!line->isVisible() || line->font().family() != AppFont::code().family()) continue;
      // heightForWidth gives the height the text needs at the label's present width, wrapped lines
      // included, so any surplus is an empty strip around it.
      EXPECT_EQ(line->height(), line->heightForWidth(line->width())) << line->text().toStdString();
    }
  }
  testing::expectTextWholeEverywhere(*page, u"global-configuration-applied"_s, testing::kPageSizes);
}

TEST_F(GlobalPage, ALongSkillIDIsCutInTheMiddleWithTheWholeInItsTooltip) {
  QTest::mouseClick(&find<SelectionRow>(u"global.host.claude-code"_s), Qt::LeftButton);
  // 115 characters: "source-" and 64 letters make 71, then a slash, 12 digits, another slash and a
  // 30-letter name. The library has no such skill, so the page lists it as an unavailable id.
  const std::string gone = "source-" + std::string(64, 'b') + "/ffdd2aa08b2c/verification-before-completion";
  configuration().setSkill(gone, true);
  settle();
  testing::expectTextWholeEverywhere(*page, u"global-configuration-long-id"_s, testing::kPageSizes);
  const auto labels = page->findChildren<IdentifierLabel*>();
  // Other identifier labels may stand on the page, so one label has to meet all three conditions
  // together: it holds this id, it is cut, and its tooltip is the whole id.
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const IdentifierLabel* label) {
    return label->identifier() == QString::fromStdString(gone) && label->isCut() &&
           label->toolTip() == label->identifier();
  }));
}

// Checks both sides of the limit with neighbouring widths: 849 stacks the cards, 850 puts them
// side by side.
TEST_F(GlobalPage, TheCardsStandSideBySideFrom850) {
  // Inside a window, as the detail column holds it: a child's resize reaches it at once.
  QWidget window;
  window.resize(1000, 800);
  // setParent hides a widget, which is why the page is shown again after its window.
  page->setParent(&window);
  window.show();
  page->show();
  page->resize(849, 772);
  settle();
  EXPECT_FALSE(page->isTwoColumn());
  const auto& host = find<QWidget>(u"global.hostCard"_s);
  const auto& draft = find<GlobalDraftCard>(u"global.draftCard"_s);
  // The draft card's position is mapped into the page's content so that it can be compared with
  // the host card's geometry. bottom() is the last row of pixels inside the rectangle, so a
  // smaller value means the cards do not overlap.
  EXPECT_LT(host.geometry().bottom(), draft.mapTo(page->widget(), QPoint()).y()) << "host card above";

  page->resize(850, 772);
  settle();
  // The two-column checks mean something only if the page really got this width, so the test stops
  // when it did not.
  ASSERT_EQ(page->width(), 850);
  EXPECT_TRUE(page->isTwoColumn());
  EXPECT_EQ(host.width(), GlobalConfigurationView::kHostCardWidth);
  EXPECT_GT(draft.mapTo(page->widget(), QPoint()).x(), host.geometry().right()) << "configuration cards beside";
  EXPECT_EQ(host.geometry().top(), draft.mapTo(page->widget(), QPoint()).y()) << "tops aligned";
  // The local window deletes its children when it goes out of scope, and the fixture's unique_ptr
  // would then delete the page a second time; taking the parent away leaves one owner.
  page->setParent(nullptr);  // the fixture owns it
}

// The list grows in the page with its matches: one scroll bar, the page's, and no list scrolling inside it.
TEST_F(GlobalPage, ASkillListGrowsInThePageWithItsMatches) {
  // The height is 90 for each match without an upper limit: none gives 0, one gives 90, a hundred
  // give 9000.
  EXPECT_EQ(GlobalDraftCard::skillListHeight(0), 0);
  EXPECT_EQ(GlobalDraftCard::skillListHeight(1), 90);
  EXPECT_EQ(GlobalDraftCard::skillListHeight(100), 9000);
  // The page is itself a scroll area, so the search starts at its content widget.
  EXPECT_TRUE(page->widget()->findChildren<QScrollArea*>().isEmpty()) << "no scroll area inside the page";

  // A query without matches takes the list down to no height and removes the writer's row.
  // findChildren is used for the row because find() would throw on the expected absence.
  configuration().setQuery(u"no such skill"_s);
  EXPECT_EQ(find<GlobalDraftCard>(u"global.draftCard"_s).skillList().height(), 0);
  EXPECT_TRUE(page->findChildren<ObservedToggle*>(u"global.skill."_s + QString::fromStdString(writer.id)).isEmpty());
}

// A row names the skill as the skill chooser does (its folder's name, never the header's name or the id),
// then its source by the address the user gave; the library id is a copyable detail under them. A 40-letter
// name beside a 60-letter path stays whole in both languages and appearances.
TEST_F(GlobalPage, ASkillRowIsNamedAsTheSkillChooserNamesItWithItsSourceAndLibraryID) {
  const std::string address = "/home/someone/collections/team-skills/the-shared-skill-folder";
  const testing::SourceSkill taken = testing::sourceSkill(address);
  const SkillEntry& known = taken.entry;
  SkillEntry longName = testing::skillEntry("personal/verification-before-completion-long",
                                            "verification-before-completion-long-x", "Checks before done.");
  // The snapshot is a copy: only its catalog entries are replaced, and nothing reaches the page
  // until setSnapshot. The fixture's "writer" is no longer among the entries.
  AppSnapshot snapshot = model->snapshot();
  snapshot.catalog.entries = {known, longName};
  model->setSnapshot(snapshot);
  // The address expected in the row is the one given to sourceSkill; the previews are handed to
  // the model apart from the snapshot.
  model->setSourcePreviews({taken.preview});
  settle();

  // The box's parent is the row, so the name and source labels found below belong to this skill
  // and not to the other one, whose labels carry the same object names.
  QWidget* row = skillBox(known).parentWidget();
  ASSERT_NE(row, nullptr);
  const auto* name = row->findChild<QLabel*>(u"global.skillName"_s);
  const auto* source = row->findChild<IdentifierLabel*>(u"global.skillSource"_s);
  ASSERT_TRUE(name && source);
  EXPECT_EQ(name->text(), u"react-best-practices"_s);
  EXPECT_EQ(source->identifier(), QString::fromStdString(address));
  // The label keeps two values apart: the address it shows and the library id it puts on the
  // clipboard.
  EXPECT_EQ(source->copiedIdentifier(), QString::fromStdString(known.id)) << "the library id only where it is copied";
  for (const QLabel* label : row->findChildren<QLabel*>()) {
    EXPECT_NE(label->text(), QString::fromStdString(known.id)) << "the library id is not shown";
  }
  for (const QLabel* label : row->findChildren<QLabel*>()) {
    // The header spells the name with a "vercel-" prefix, the folder without it; only the folder's
    // spelling may appear in the row.
    EXPECT_NE(label->text(), u"vercel-react-best-practices"_s) << "one spelling per skill";
  }
  // Each picture is taken light and dark.
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const testing::ScopedLanguage chosen(language);
    announceLanguageChange();
    settle();
    const QString suffix = language == AppLanguage::english ? u"en"_s : u"zh"_s;
    testing::saveScreenshots(*page, u"global-configuration-source-skill-"_s + suffix, {1024, 772});
  }
  announceLanguageChange();
  settle();
  testing::expectTextWholeEverywhere(*page, u"global-configuration-source-skill"_s, testing::kPageSizes);
}

// Two skills of one name from two collections whose addresses differ only in their last folder: each row
// keeps that folder, and its tooltip holds the whole address.
TEST_F(GlobalPage, TwoSkillsOfOneNameAreToldApartByTheLastFolderOfTheirSource) {
  const std::string folders =
      "/home/someone/work/collections-of-agent-skills-gathered-over-the-years/public-mirrors/kept-unchanged";
  std::vector<testing::SourceSkill> skills;
  for (const char* collection : {"anthropics-skills", "openai-skills"}) {
    testing::SourceSkill skill = testing::sourceSkill(folders + "/" + collection, "skill-creator");
    // Both skills end in the same folder name, so the id is built on each one's own source id; the
    // boxes are looked up by id, and equal ids could not tell the rows apart.
    skill.entry.id = skill.entry.sourceId + "/0123456789ab/skill-creator";
    skills.push_back(skill);
  }
  AppSnapshot snapshot = model->snapshot();
  snapshot.catalog.entries = {skills[0].entry, skills[1].entry};
  model->setSnapshot(snapshot);
  model->setSourcePreviews({skills[0].preview, skills[1].preview});
  settle();
  // Whether and where an address is cut depends on the label's width, so the layouts must be final
  // before the texts are read.
  testing::settleLayouts();

  std::vector<QString> shown;
  for (const testing::SourceSkill& skill : skills) {
    QWidget* row = skillBox(skill.entry).parentWidget();
    ASSERT_NE(row, nullptr);
    const auto* source = row->findChild<IdentifierLabel*>(u"global.skillSource"_s);
    ASSERT_NE(source, nullptr);
    const QString address = QString::fromStdString(skill.preview.canonicalURL);
    EXPECT_TRUE(source->isCut()) << "the address is longer than the row";
    // 0x2026 is the ellipsis. The cut takes the front of the address and falls on a folder
    // boundary, so the shown text begins with the ellipsis and a slash.
    EXPECT_TRUE(source->text().startsWith(QChar(0x2026) + u"/"_s)) << source->text().toStdString();
    // mid() from the last slash keeps the slash, for example "/openai-skills", so the whole last
    // folder has to be there and not just its end.
    EXPECT_TRUE(source->text().endsWith(address.mid(address.lastIndexOf(u'/')))) << source->text().toStdString();
    EXPECT_EQ(source->toolTip(), address);
    shown.push_back(source->text());
  }
  EXPECT_NE(shown[0], shown[1]);
}

// A library of hundreds of skills makes rows only for those in view: scrolling brings the others, and a tick
// keeps the rows (the box clicked included) instead of making them again.
TEST_F(GlobalPage, OnlyTheSkillRowsInViewAreMade) {
  std::vector<SkillEntry> many;
  for (int index = 0; index < 300; ++index) {
    // Counting from 1000 gives every slug four digits, skill-1000 to skill-1299, so sorting by
    // text keeps the numeric order and front() and back() stay the first and last rows.
    const std::string slug = "skill-" + std::to_string(1000 + index);
    many.push_back(testing::skillEntry("personal/" + slug, slug, "A skill among many."));
  }
  AppSnapshot snapshot = model->snapshot();
  snapshot.catalog.entries = many;
  model->setSnapshot(snapshot);
  settle();
  // Collects the boxes anew at each call, since scrolling makes and removes rows.
  const auto madeBoxes = [this] {
    std::vector<ObservedToggle*> boxes;
    for (ObservedToggle* box : page->findChildren<ObservedToggle*>()) {
      if (box->objectName().startsWith(u"global.skill."_s)) boxes.push_back(box);
    }
    return boxes;
  };
  auto& list = find<GlobalSkillList>(u"global.skills"_s);
  // The list's height covers rows that were not made: 300 slots of 90 give 27000.
  EXPECT_EQ(list.height(), 300 * GlobalSkillList::kRowHeight) << "every match has its slot in the page";
  // The rows in the page's view, one slot either side and one more for a row cut at either edge.
  const std::size_t atMost = static_cast<std::size_t>(page->viewport()->height() / GlobalSkillList::kRowHeight + 4);
  // For a view 772 high, 772 / 90 gives 8 whole slots, and with 4 more the limit is 12 rows out of
  // 300.
  EXPECT_LE(madeBoxes().size(), atMost) << "a page " << page->viewport()->height() << " high shows rows of 90";
  // Keeps the limit itself small; in a very tall view the check above would pass without proving
  // anything.
  EXPECT_LT(atMost, 20u);
  EXPECT_NO_THROW(skillBox(many.front()));

  // The page scrolled so that the last slot ends at the view's foot (cards follow the list in the page).
  const int lastSlot = list.mapTo(page->widget(), QPoint(0, list.height())).y();
  // Both values are in the content's coordinates: with the list's lower edge at 27500 and a view
  // 772 high, scrolling to 26728 puts that edge at the view's foot.
  page->verticalScrollBar()->setValue(lastSlot - page->viewport()->height());
  settle();
  EXPECT_LE(madeBoxes().size(), atMost);
  ObservedToggle& last = skillBox(many.back());
  EXPECT_TRUE(last.isVisible());
  const QPoint shown = last.mapTo(page->viewport(), QPoint(0, 0));
  EXPECT_GE(shown.y(), 0);
  EXPECT_LE(shown.y() + last.height(), page->viewport()->height()) << "the last row is in view";
  EXPECT_TRUE(
      page->findChildren<ObservedToggle*>(u"global.skill."_s + QString::fromStdString(many.front().id))
          .isEmpty())
      << "the first row went once scrolled out of view";

  // A QPointer turns null when its object is deleted, so a row made again under the same name
  // would still be noticed.
  const QPointer<ObservedToggle> clicked(&last);
  QTest::mouseClick(&last, Qt::LeftButton);
  settle();
  EXPECT_EQ(configuration().draft().skillIDs, std::vector<std::string>{many.back().id});
  ASSERT_FALSE(clicked.isNull()) << "a tick keeps the rows";
  EXPECT_TRUE(clicked->isChecked());
}

// A blocked skill's box is enabled only while it is ticked. The box is looked up before each
// check, so the test does not depend on the row surviving the change.
TEST_F(GlobalPage, ABlockedSkillCanBeUntickedButNeverTicked) {
  AppSnapshot snapshot = model->snapshot();
  SkillEntry blocked = testing::skillEntry("blocked-one", "blocked-one");
  blocked.integrity = std::string(AppModel::kBlockedIntegrity);
  snapshot.catalog.entries.push_back(blocked);
  model->setSnapshot(snapshot);
  EXPECT_FALSE(skillBox(blocked).isEnabled());
  // Ticked through the model, since a disabled box takes no click; this stands for a draft that
  // already held the skill when it became blocked.
  configuration().setSkill(blocked.id, true);
  EXPECT_TRUE(skillBox(blocked).isChecked());
  EXPECT_TRUE(skillBox(blocked).isEnabled());
  QTest::mouseClick(&skillBox(blocked), Qt::LeftButton);
  EXPECT_TRUE(configuration().draft().skillIDs.empty());
  EXPECT_FALSE(skillBox(blocked).isEnabled());
}

TEST_F(GlobalPage, ARefusedPreviewShowsTheCoreReasonAndOpensNoSheet) {
  // The draft accepts an id the library does not hold; the refusal comes with the preview, which
  // then leaves no plan behind.
  configuration().setSkill("not-in-the-library", true);
  QTest::mouseClick(&button(u"global.preview"_s), Qt::LeftButton);
  EXPECT_FALSE(model->planPresented());
  EXPECT_FALSE(model->preparedPlan().has_value());
  const auto& error = find<TokenLabel>(u"global.error"_s);
  EXPECT_TRUE(error.isVisible());
  EXPECT_EQ(error.text(), L10n::text(*configuration().error()));

  // Taking the id out saves the draft again, and the same label, still held by reference, must
  // then be hidden.
  configuration().setSkill("not-in-the-library", false);
  EXPECT_FALSE(error.isVisible()) << "a successful save clears the line";
}

TEST_F(GlobalPage, EmptyPageScreenshots) {
  // Each pass ends with its guard putting the light appearance back, so the text check after the
  // loop runs in light.
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    testing::saveScreenshots(*page, u"global-configuration-empty"_s, {1024, 772});
  }
  testing::expectTextWholeEverywhere(*page, u"global-configuration-empty"_s, testing::kPageSizes);
}

}  // namespace
}  // namespace lumarc
