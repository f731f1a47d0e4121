// The application model's state: initial values, the two announcement rules of its fields, the in-place
// edits of its lists, and the host name mapping its drafts use.

#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QSignalSpy>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "LumarcApp/Model/State/AgentNames.hpp"
#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::ModelHomes;
using testing::skillEntry;
using testing::snapshotWith;

// The parse result is dereferenced unchecked while the statics are initialised, so both texts must
// stay well-formed UUIDs. They must also differ, because the cases below use them to tell a new
// selection from a repeated one.
const Uuid kPreviewA = *Uuid::parse("11111111-2222-4333-8444-555555555555");
const Uuid kPreviewB = *Uuid::parse("66666666-7777-4888-9999-AAAAAAAAAAAA");

// The path is derived from the name, so project("A", "alpha") lies at /work/alpha. Fields not set
// here keep the record's defaults, which lets a case change a single one and know that nothing
// else differs.
ProjectRecord project(const std::string& id, const std::string& name) {
  ProjectRecord record;
  record.id = id;
  record.name = name;
  record.path = "/work/" + name;
  record.agents = {"Codex"};
  record.draftSkillIDs = {"team/a"};
  record.lockStatus = "valid";
  return record;
}

// Only the id is filled in, which is enough for the list edits below to tell one preview from
// another.
SourcePreviewRecord preview(const Uuid& id) {
  SourcePreviewRecord record;
  record.id = id;
  return record;
}

// Two different kinds of "nothing selected" are checked. Template and project selections are plain
// strings that are empty, while the skill and preview selections are optionals that hold no value.
TEST(AppModelState, StartsWithTheInitialValuesAndSelectsTheFirstCatalogSkill) {
  const ModelHomes homes;
  const auto model =
      homes.model(snapshotWith({skillEntry("team/first", "first"), skillEntry("team/second", "second")}));

  EXPECT_EQ(model->section(), NavigationItem::projects);
  EXPECT_EQ(model->selectedSkillID(), u"team/first"_s);
  EXPECT_EQ(model->selectedPresetID(), u"personal-base"_s);
  EXPECT_TRUE(model->selectedTemplateID().isEmpty()) << "the start content has no fragment to select";
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"尚未添加项目"_s)) << "the start-up's closing message";
  EXPECT_EQ(model->skillInstallMethod(), SkillInstallMethod::symlink);
  EXPECT_TRUE(model->query().isEmpty());
  EXPECT_TRUE(model->selectedProjectID().isEmpty());
  EXPECT_FALSE(model->selectedPreviewID().has_value());
  EXPECT_FALSE(model->isWorking());
  EXPECT_FALSE(model->planPresented());
  EXPECT_TRUE(model->projects().empty());
  EXPECT_TRUE(model->history().isEmpty());
  EXPECT_FALSE(model->presetError().has_value());
  EXPECT_FALSE(model->aiAccessError().has_value());
  EXPECT_EQ(model->hiddenSkillCount(), 0);
  EXPECT_EQ(model->runtimePaths(), homes.paths());

  // With no skill in the catalog there is no first one to take, so the selection stays absent
  // instead of becoming an empty string.
  const auto empty = homes.model(snapshotWith({}));
  EXPECT_FALSE(empty->selectedSkillID().has_value());
}

// Runs in two halves: a model made without a snapshot must hold what loadDefault gives for the
// same paths, then a default-constructed model must find the data root by itself and leave the
// rest of the home untouched.
TEST(AppModelState, WithoutArgumentsLoadsTheBuiltInContentOverTheStandardDataRootAndWritesOnlyThere) {
  const ModelHomes homes;
  const auto model = homes.model(std::nullopt);
  EXPECT_EQ(model->snapshot(), AppSnapshot::loadDefault(homes.paths()));
  EXPECT_FALSE(model->snapshot().templates.empty());
  // The first model's data root has to go before the folder listing is taken. Otherwise its files
  // would count as already present, and writes of the second model to the same paths would be
  // skipped by the check.
  std::filesystem::remove_all(homes.dataRoot());

  // The homes' own folders (Claude Code's root) were there before; everything new lies in the data root.
  std::set<std::filesystem::path> before;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(homes.home())) before.insert(entry.path());
  const AppModel detected;  // what the application entry makes
  EXPECT_EQ(detected.runtimePaths().applicationSupportRoot(), homes.dataRoot());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(homes.home())) {
    if (before.contains(entry.path())) continue;
    // The first component of the path relative to the home tells where a new entry lies:
    // home/.ombrel/a/b becomes .ombrel/a/b, whose first part is .ombrel. Comparing only that part
    // accepts any depth below the data root.
    const std::filesystem::path relative = entry.path().lexically_relative(homes.home());
    EXPECT_EQ(*relative.begin(), ".ombrel") << entry.path();
  }
}

// One row of the table: bring a fresh model into a starting state, do one write, and count how
// often the named signal fires. The signal is a string made by SIGNAL() so that rows for different
// signals fit one type; the price is that a misspelled name shows only at run time.
struct AnnouncementCase {
  const char* what;
  std::function<void(AppModel&)> prepare;  // runs before the spy starts
  std::function<void(AppModel&)> act;
  const char* signal;
  int announcements;
};

// Some fields compare first and stay silent when the value is equal, such as selectedProjectID,
// projects, section and history. Others, such as snapshot and aiAccessError, announce each write,
// even of an equal value. In-place edits follow neither comparison: replaceProject announces
// although the record is replaced by itself. A field moved from one rule to the other changes a
// count here from 0 to 1 or back.
TEST(AppModelState, WritersAnnounceByTheirFieldsRule) {
  // The lambdas in the table capture this list by reference, so it has to outlive the loop that
  // runs them.
  const std::vector<ProjectRecord> two = {project("A", "alpha"), project("B", "beta")};
  const auto none = [](AppModel&) {};
  const std::vector<AnnouncementCase> cases = {
      {"equal selectedProjectID", [](AppModel& m) { m.setSelectedProjectID(u"A"_s); },
       [](AppModel& m) { m.setSelectedProjectID(u"A"_s); }, SIGNAL(selectedProjectIDChanged()), 0},
      {"other selectedProjectID", none, [](AppModel& m) { m.setSelectedProjectID(u"A"_s); },
       SIGNAL(selectedProjectIDChanged()), 1},
      {"same actionMessage", none,
       [](AppModel& m) { m.setActionMessage(LocalizedText(u"本机快照已载入"_s)); },
       SIGNAL(actionMessageChanged()), 1},
      {"equal snapshot", none, [](AppModel& m) { m.setSnapshot(m.snapshot()); }, SIGNAL(snapshotChanged()),
       1},
      {"absent aiAccessError again", none, [](AppModel& m) { m.setAiAccessError(std::nullopt); },
       SIGNAL(aiAccessErrorChanged()), 1},
      {"equal projects", [&](AppModel& m) { m.setProjects(two); }, [&](AppModel& m) { m.setProjects(two); },
       SIGNAL(projectsChanged()), 0},
      {"reordered projects", [&](AppModel& m) { m.setProjects(two); },
       [&](AppModel& m) {
         // The same two records in another order count as a different list, so the comparison
         // depends on position and not just on content.
         m.setProjects({two[1], two[0]});
       },
       SIGNAL(projectsChanged()), 1},
      {"one record field changed", [&](AppModel& m) { m.setProjects(two); },
       [&](AppModel& m) {
         // Id, name and path stay equal and only pendingChanges differs. A comparison by id alone
         // would miss this and leave observers with an old count.
         auto changed = two;
         changed[1].pendingChanges = 4;
         m.setProjects(changed);
       },
       SIGNAL(projectsChanged()), 1},
      {"record replaced by itself in place", [&](AppModel& m) { m.setProjects(two); },
       [&](AppModel& m) { m.replaceProject(1, m.projects()[1]); }, SIGNAL(projectsChanged()), 1},
      {"selectedPreviewID absent to absent", none, [](AppModel& m) { m.setSelectedPreviewID(std::nullopt); },
       SIGNAL(selectedPreviewIDChanged()), 0},
      {"selectedPreviewID absent to a UUID", none, [](AppModel& m) { m.setSelectedPreviewID(kPreviewA); },
       SIGNAL(selectedPreviewIDChanged()), 1},
      {"selectedPreviewID to the same UUID", [](AppModel& m) { m.setSelectedPreviewID(kPreviewA); },
       [](AppModel& m) { m.setSelectedPreviewID(kPreviewA); }, SIGNAL(selectedPreviewIDChanged()), 0},
      {"selectedPreviewID to another UUID", [](AppModel& m) { m.setSelectedPreviewID(kPreviewA); },
       [](AppModel& m) { m.setSelectedPreviewID(kPreviewB); }, SIGNAL(selectedPreviewIDChanged()), 1},
      {"absent presetError again", none, [](AppModel& m) { m.setPresetError(std::nullopt); },
       SIGNAL(presetErrorChanged()), 0},
      {"empty presetError is not absent", none, [](AppModel& m) { m.setPresetError(QString()); },
       SIGNAL(presetErrorChanged()), 1},
      {"same section", none, [](AppModel& m) { m.setSection(NavigationItem::projects); },
       SIGNAL(sectionChanged()), 0},
      {"same isWorking", none, [](AppModel& m) { m.setIsWorking(false); }, SIGNAL(isWorkingChanged()), 0},
      {"history line inserted", none, [](AppModel& m) { m.insertHistoryLine(0, u"line"_s); },
       SIGNAL(historyChanged()), 1},
      {"equal history", [](AppModel& m) { m.setHistory({u"line"_s}); },
       [](AppModel& m) { m.setHistory({u"line"_s}); }, SIGNAL(historyChanged()), 0},
      {"preview inserted", none, [](AppModel& m) { m.insertSourcePreview(0, preview(kPreviewA)); },
       SIGNAL(sourcePreviewsChanged()), 1},
      {"preview removed", [](AppModel& m) { m.setSourcePreviews({preview(kPreviewA)}); },
       [](AppModel& m) { m.removeSourcePreview(0); }, SIGNAL(sourcePreviewsChanged()), 1},
  };
  for (const AnnouncementCase& test : cases) {
    // Each case gets its own homes and model, so a selection or list left by one case can't turn
    // the next case's write into an equal one.
    const ModelHomes homes;
    const auto model = homes.model();
    // Preparation has to come before the spy. In "selectedPreviewID to another UUID" it announces
    // once itself, and a spy already listening would count 2 instead of 1.
    test.prepare(*model);
    QSignalSpy spy(model.get(), test.signal);
    // An invalid spy records nothing, so without this stop the cases that expect 0 announcements
    // would pass for a misspelled signal.
    ASSERT_TRUE(spy.isValid()) << test.what;
    test.act(*model);
    EXPECT_EQ(spy.count(), test.announcements) << test.what;
  }
}

// The observers read the model instead of a signal argument. Both live on the same thread, so they
// run inside the writing call, and a signal emitted before the value is stored would record the
// old one, here "beta" instead of "gamma".
TEST(AppModelState, ObserversReadTheNewValueWhenTold) {
  const ModelHomes homes;
  const auto model = homes.model();
  model->setProjects({project("A", "alpha"), project("B", "beta")});
  std::vector<std::string> seen;
  // Connected after setProjects, so that first announcement leaves no entry in the list of seen
  // values.
  QObject::connect(model.get(), &AppModel::projectsChanged,
                   [&] { seen.push_back(model->projects()[1].name); });
  QObject::connect(model.get(), &AppModel::sourcePreviewsChanged,
                   [&] { seen.push_back(std::to_string(model->sourcePreviews().size())); });

  ProjectRecord renamed = model->projects()[1];
  renamed.name = "gamma";
  model->replaceProject(1, renamed);
  model->insertSourcePreview(0, preview(kPreviewA));
  // Index 1 equals the list's size at this point, so inserting at the end is allowed and appends.
  model->insertSourcePreview(1, preview(kPreviewB));
  model->removeSourcePreview(0);

  // One entry per edit: the renamed project, then the preview count after two inserts and one
  // removal. Removing index 0 takes the first preview, which leaves the second one alone in the
  // list.
  EXPECT_EQ(seen, (std::vector<std::string>{"gamma", "1", "2", "1"}));
  ASSERT_EQ(model->sourcePreviews().size(), 1u);
  EXPECT_EQ(model->sourcePreviews()[0].id, kPreviewB);
}

// Inserting at index 0 pushes the existing lines down, so a caller that always inserts there keeps
// the newest line first.
TEST(AppModelState, HistoryLinesGoWhereTheyAreInserted) {
  const ModelHomes homes;
  const auto model = homes.model();
  model->insertHistoryLine(0, u"older"_s);
  model->insertHistoryLine(0, u"newer"_s);
  EXPECT_EQ(model->history(), (QStringList{u"newer"_s, u"older"_s}));
}

// Walks the meta-object, so a property added to AppModel later is checked without touching this
// test. The rule it holds is the name: selectedProjectID has to announce through
// selectedProjectIDChanged.
TEST(AppModelState, EveryPropertyIsWritableAndAnnouncedByItsOwnSignal) {
  const ModelHomes homes;
  const auto model = homes.model();
  const QMetaObject& meta = AppModel::staticMetaObject;
  // Without a property of its own the loop below would run zero times and pass. Starting at
  // propertyOffset leaves out those inherited from QObject, such as objectName.
  ASSERT_GT(meta.propertyCount(), meta.propertyOffset());
  for (int index = meta.propertyOffset(); index < meta.propertyCount(); ++index) {
    const QMetaProperty property = meta.property(index);
    const QByteArray name = property.name();
    EXPECT_TRUE(property.isWritable()) << name.constData();
    ASSERT_TRUE(property.hasNotifySignal()) << name.constData();
    EXPECT_EQ(property.notifySignal().name(), name + "Changed") << name.constData();
  }

  QSignalSpy spy(model.get(), &AppModel::selectedProjectIDChanged);
  // setProperty returns true only for a declared property that took the value; an undeclared name
  // would become a dynamic property and return false. This shows that a write by name goes through
  // the announcing setter.
  EXPECT_TRUE(model->setProperty("selectedProjectID", u"A"_s));
  EXPECT_EQ(model->property("selectedProjectID").toString(), u"A"_s);
  EXPECT_EQ(spy.count(), 1);
}

// Names are lower-cased and their spaces become hyphens, so "Some Other Tool" gives
// "some-other-tool" without being a known host. Lower-casing reaches beyond ASCII, as Ä shows. The
// input is a set but the result a vector, so "Codex" and "codex", two different names, both yield
// "codex" and neither is dropped.
TEST(AgentNames, CanonicalIdentifiersAreSortedAndKeepDuplicates) {
  const std::vector<std::pair<std::set<std::string>, std::vector<std::string>>> cases = {
      {{"Claude Code", "Codex"}, {"claude-code", "codex"}},
      {{"Codex", "codex"}, {"codex", "codex"}},
      {{"Gemini Cli"}, {"gemini-cli"}},
      {{"Some Other Tool", "Codex"}, {"codex", "some-other-tool"}},
      {{"ÄRGER Tool"}, {"ärger-tool"}},
      {{}, {}},
  };
  for (const auto& [names, identifiers] : cases) {
    // The empty case has no first name to print, and dereferencing begin() of an empty set is
    // undefined.
    EXPECT_EQ(canonicalAgentIDs(names), identifiers) << (names.empty() ? "" : *names.begin());
  }
}

// Known identifiers become display names and unknown ones pass through unchanged, so "gemini"
// stays as it is. Sorting applies to the resulting names and puts capitals before small letters:
// "Codex" comes before "gemini".
TEST(AgentNames, DisplayNamesAreTheInverseForKnownHostsAndSorted) {
  EXPECT_EQ(displayAgentNames({"codex", "claude-code"}), (std::vector<std::string>{"Claude Code", "Codex"}));
  EXPECT_EQ(displayAgentNames({"gemini", "codex"}), (std::vector<std::string>{"Codex", "gemini"}));
  EXPECT_EQ(displayAgentNames({"Codex"}), std::vector<std::string>{"Codex"})
      << "a display name is no identifier";
  EXPECT_TRUE(displayAgentNames({}).empty());
  // For the two known hosts the way to identifiers and back loses nothing. The result is put into
  // a set because only the names matter here, not their order.
  const std::set<std::string> both = {"Claude Code", "Codex"};
  const std::vector<std::string> ids = canonicalAgentIDs(both);
  const std::vector<std::string> back = displayAgentNames(ids);
  EXPECT_EQ(std::set<std::string>(back.begin(), back.end()), both);
}

}  // namespace
}  // namespace lumarc
