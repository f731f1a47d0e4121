// The derived state of the application model: the skill search and its selection, the pending changes of a
// project (with the check of its managed rule blocks), and the list of pending plans.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/State/SkillSearchRanking.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using testing::ModelHomes;
using testing::skillEntry;
using testing::snapshotWith;

// Checks what the model works out from its inputs: the shown skills and the selection from
// snapshot, query and source origins; the pending count from a project record and the rule files
// on disk; the pending plans from the plan store. Each test builds a model over its own homes,
// sets the inputs, triggers the derivation and compares the result. Lists are reduced to their ids
// and compared as vectors, so the order is checked along with the content. The count is taken from
// the record passed in, while the plan list is read after a call to refreshPendingPlans.
std::vector<std::string> idsOf(const std::vector<SkillEntry>& entries) {
  std::vector<std::string> ids;
  for (const SkillEntry& entry : entries) ids.push_back(entry.id);
  return ids;
}

// One search run: selectedBefore is set ahead of the query, and shown is the exact list in order.
// An empty optional means that no skill is selected.
struct QueryCase {
  const char* what;
  std::optional<QString> selectedBefore;
  QString query;
  std::vector<std::string> shown;
  std::optional<QString> selectedAfter;
};

TEST(SkillSearch, TheSelectionStaysWhileShownElseMovesToTheFirstMatch) {
  const std::vector<QueryCase> cases = {
      {"selection no longer shown",
       u"team/beta"_s,
       u"writes"_s,
       {"team/alpha", "team/gamma"},
       u"team/alpha"_s},
      {"selection still shown", u"team/gamma"_s, u"writes"_s, {"team/alpha", "team/gamma"}, u"team/gamma"_s},
      {"blank search", u"team/beta"_s, u"  \n"_s, {"team/alpha", "team/beta", "team/gamma"}, u"team/beta"_s},
      {"nothing matches", u"team/beta"_s, u"nothing like it"_s, {}, std::nullopt},
      {"no selection yet", std::nullopt, u""_s, {"team/alpha", "team/beta", "team/gamma"}, u"team/alpha"_s},
      {"selection not in the library",
       u"team/removed"_s,
       u""_s,
       {"team/alpha", "team/beta", "team/gamma"},
       u"team/alpha"_s},
      {"letter case and padding ignored", std::nullopt, u" BETA "_s, {"team/beta"}, u"team/beta"_s},
      {"a source origin matches", u"team/alpha"_s, u"acme/kit"_s, {"team/gamma"}, u"team/gamma"_s},
  };
  for (const QueryCase& test : cases) {
    // Each case gets homes and a model of its own, so no query or selection carries over from the
    // case before.
    const ModelHomes homes;
    const auto model = homes.model(snapshotWith({skillEntry("team/alpha", "alpha", "Writes docs"),
                                                 skillEntry("team/beta", "beta", "Reviews code"),
                                                 skillEntry("team/gamma", "gamma", "Writes tests")}));
    // Only team/gamma gets an origin, and "acme/kit" appears in none of the names or descriptions,
    // so the last case can match through the URL alone.
    SourceSkillOrigin origin;
    origin.url = "https://github.com/acme/kit";
    model->setSourceOrigins({{"team/gamma", origin}});
    // This must come before updateQuery, which is the step that keeps or moves the selection. With
    // team/beta selected, "writes" leaves alpha and gamma, so the selection moves to alpha, the
    // first of them.
    model->setSelectedSkillID(test.selectedBefore);

    model->updateQuery(test.query);

    EXPECT_EQ(model->query(), test.query) << test.what << ": the text is kept as typed";
    EXPECT_EQ(idsOf(model->filteredSkills()), test.shown) << test.what;
    EXPECT_EQ(model->selectedSkillID(), test.selectedAfter) << test.what;
  }
}

// A person who types a name looks for the skill of that name: the skill so named comes first, then names that
// contain the text, then the skills only a description, source or path matches, each group in library order,
// whatever was typed before.
TEST(SkillSearch, ANameMatchComesBeforeADescriptionMatch) {
  const ModelHomes homes;
  // The library order works against the ranking on purpose: umap-learn comes first but matches
  // "linear" only inside "Nonlinear", and linear-sync stands before the exact name linear. Plain
  // library order would therefore fail.
  const auto model = homes.model(
      snapshotWith({skillEntry("a/umap-learn", "umap-learn", "Nonlinear dimension reduction"),
                    skillEntry("b/linear-sync", "linear-sync", "Keeps issues in step"),
                    skillEntry("c/linear", "linear", "Issue tracker"),
                    skillEntry("d/fit", "fit", "Fits a LINEAR model"),
                    skillEntry("e/review", "review", "Reads a change")}));
  const std::vector<std::string> ranked = {"c/linear", "b/linear-sync", "a/umap-learn", "d/fit"};
  model->updateQuery(u"linear"_s);
  EXPECT_EQ(idsOf(model->filteredSkills()), ranked);
  // For "l" three names match and none is exact, so umap-learn leads the list. Narrowing that list
  // while keeping its order would leave umap-learn in front, so the ranking has to be worked out
  // again as the text grows. The last entry also brings in padding and a capital letter.
  for (const QString& typed : {u"l"_s, u"lin"_s, u"line"_s, u"linea"_s, u" Linear "_s}) model->updateQuery(typed);
  EXPECT_EQ(idsOf(model->filteredSkills()), ranked) << "typing letter by letter gives the same order";
  // No skill is named exactly "in", so the first group is empty. The names linear-sync and linear
  // contain it, while umap-learn and fit match through their descriptions.
  model->updateQuery(u"in"_s);
  EXPECT_EQ(idsOf(model->filteredSkills()),
            (std::vector<std::string>{"b/linear-sync", "c/linear", "a/umap-learn", "d/fit"}))
      << "names that only contain the text keep library order";
}

TEST(SkillSearch, AnnouncesOnlyWhatChanged) {
  const ModelHomes homes;
  const auto model =
      homes.model(snapshotWith({skillEntry("team/alpha", "alpha"), skillEntry("team/beta", "beta")}));
  // The spies are attached after the model is built, so signals from its construction are not
  // counted.
  QSignalSpy query(model.get(), &AppModel::queryChanged);
  QSignalSpy selection(model.get(), &AppModel::selectedSkillIDChanged);

  model->updateQuery(u"alp"_s);  // the first skill stays selected
  model->updateQuery(u"alp"_s);
  model->updateQuery(u"beta"_s);

  // Of the three calls the second repeats the text and stays silent, which leaves two query
  // signals. Only "beta" hides the selected alpha, which gives one selection signal.
  EXPECT_EQ(query.count(), 2);
  EXPECT_EQ(selection.count(), 1);
}

TEST(SkillSearch, TheListFollowsEveryFieldItIsWorkedOutFrom) {
  const ModelHomes homes;
  const auto model = homes.model(snapshotWith({skillEntry("team/alpha", "alpha"), skillEntry("team/beta", "beta")}));
  // Neither skill contains "acme", so the list stays empty until an origin supplies the text.
  model->updateQuery(u"acme"_s);
  EXPECT_TRUE(model->filteredSkills().empty());

  SourceSkillOrigin origin;
  origin.url = "https://github.com/acme/kit";
  model->setSourceOrigins({{"team/beta", origin}});
  EXPECT_EQ(idsOf(model->filteredSkills()), std::vector<std::string>{"team/beta"});

  // The query is still "acme", and the skill whose origin matched it is gone from the new
  // snapshot, so the list must empty without another search.
  model->setSnapshot(snapshotWith({skillEntry("team/alpha", "alpha")}));
  EXPECT_TRUE(model->filteredSkills().empty());

  // The plain setter is used here instead of updateQuery, and the list has to follow it too.
  model->setQuery(u"alp"_s);
  EXPECT_EQ(idsOf(model->filteredSkills()), std::vector<std::string>{"team/alpha"});
}

TEST(SkillSearch, TypingAndDeletingShowWhatAWholeSearchWouldShow) {
  const ModelHomes homes;
  const std::vector<SkillEntry> library = {
      skillEntry("team/review", "review", "Reads a change"), skillEntry("team/rewrite", "rewrite", "Edits prose"),
      skillEntry("team/deploy", "deploy", "Ships a release"), skillEntry("team/preview", "preview", "审阅 REVIEW")};
  const auto model = homes.model(snapshotWith(library));
  // The steps grow the text, shorten it, clear it and jump to unrelated text. Going from "rev"
  // back to "re" must bring rewrite back, so a list narrowed earlier cannot simply be filtered
  // again. "阅 re" crosses from Chinese into Latin text and matches "审阅 REVIEW" regardless of case.
  for (const QString& typed : {u"r"_s, u"re"_s, u"rev"_s, u"revi"_s, u"rev"_s, u"re"_s, u""_s, u"e"_s, u"re"_s,
                               u" RE\n"_s, u"rel"_s, u"审"_s, u"审阅"_s, u"阅 re"_s, u"x"_s, u"xr"_s}) {
    model->updateQuery(typed);
    // The start-up's library reload gives the catalog the library's order.
    EXPECT_EQ(idsOf(model->filteredSkills()),
              idsOf(nameMatchesFirst(matchingSkills(model->snapshot().catalog.entries, typed.toStdString()),
                                     typed.toStdString(), model->snapshot().catalog.entries)))
        << typed.toStdString();
  }
}

// A project folder with rule files, and records of it.
class PendingChanges : public ::testing::Test {
 protected:
  PendingChanges() {
    fs::create_directories(folder);
    // The bodies differ in their surrounding white space: "lead" starts with blank lines and an
    // indent, "two" ends with blank lines, and "empty" holds nothing but white space.
    model = homes.model(snapshotWith({}, {{"one", "One", "One body", "", false},
                                          {"two", "Two", "Two body\n \n", "", false},
                                          {"lead", "Lead", "\n\n  Lead body", "", false},
                                          {"empty", "Empty", "  \n", "", false}}));
  }

  // Replaces the whole file, so a second call does not add a second block. The line of the user's
  // own stays outside the managed block, and the tests that expect no pending rules show that it
  // is not compared.
  void writeBlock(const std::string& file, const std::string& body) const {
    testing::writeFile(folder / file,
                       ManagedBlocks::upsert("# Rules of my own\n", "project-rules", body, 1).content);
  }

  // The record has no draft or applied skills and a valid lock, so unless a test changes those
  // fields the pending count comes from the rules alone.
  ProjectRecord record(std::set<std::string> agents, std::vector<std::string> fragments) const {
    ProjectRecord project;
    project.id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    project.path = folder.string();
    project.agents = std::move(agents);
    project.fragments = std::move(fragments);
    project.lockStatus = "valid";
    return project;
  }

  ModelHomes homes;
  // Members are initialised in the order they are declared, so homes must stay above this line.
  // The model comes last and is therefore destroyed before the homes it works on.
  fs::path folder = homes.temp / "project";
  std::unique_ptr<AppModel> model;
};

TEST_F(PendingChanges, CountsSkillsAndRulesPerHostAndTheLockOnce) {
  ProjectRecord project = record({"Codex", "Claude Code"}, {"one"});
  // Against the applied a and d, the draft adds b and c and drops d, which makes 3 changes. For
  // two hosts that is 6, plus 2 for the rules and 1 for the stale lock: 9.
  project.draftSkillIDs = {"team/a", "team/b", "team/c"};
  project.appliedSkillIDs = {"team/a", "team/d"};
  project.lockStatus = "stale";
  EXPECT_EQ(model->pendingChangeCount(project), 3 * 2 + 2 + 1) << "no rule file holds the fragment";

  // Codex reads AGENTS.md and Claude Code reads CLAUDE.md, so both files need the block before the
  // rules stop counting. With the lock valid again, only the 6 skill changes remain.
  writeBlock("AGENTS.md", "One body");
  writeBlock("CLAUDE.md", "One body");
  project.lockStatus = "valid";
  EXPECT_EQ(model->pendingChangeCount(project), 3 * 2);

  ProjectRecord hostless = record({}, {});
  hostless.draftSkillIDs = {"team/a", "team/b"};
  hostless.appliedSkillIDs = {"team/b", "team/c"};
  EXPECT_EQ(model->pendingChangeCount(hostless), 2 + 1) << "factor 1; without a host the rules cannot match";
}

struct RuleCase {
  const char* what;
  std::set<std::string> agents;
  std::vector<std::string> fragments;
  std::map<std::string, std::string> blocks;  // rule file -> body of its managed block
  // The expected count for the whole record. Rules count once per known host as soon as one of
  // them differs, so two hosts with one block missing give 2, not 1.
  std::int64_t pending;
};

TEST_F(PendingChanges, RulesArePendingUnlessEveryHostsBlockHoldsTheDraftsFragments) {
  // Bodies are joined with a blank line and then trimmed as a whole. With "lead" first, its
  // leading blank lines and indent fall away; with "one" first, they stay in the middle, so the
  // tidy block differs and the rules are pending.
  const std::vector<RuleCase> cases = {
      {"no fragments, no block", {"Codex"}, {}, {}, 0},
      {"no fragments, a block left", {"Codex"}, {}, {{"AGENTS.md", "Old"}}, 1},
      {"another host's block is not looked at", {"Codex"}, {}, {{"CLAUDE.md", "Old"}}, 0},
      {"fragments of blank text ask for no block", {"Codex"}, {"empty"}, {}, 0},
      {"one fragment", {"Codex"}, {"one"}, {{"AGENTS.md", "One body"}}, 0},
      {"joined by a blank line, trimmed",
       {"Codex"},
       {"lead", "one", "two"},
       {{"AGENTS.md", "Lead body\n\nOne body\n\nTwo body"}},
       0},
      {"only the ends are trimmed", {"Codex"}, {"one", "lead"}, {{"AGENTS.md", "One body\n\nLead body"}}, 1},
      {"draft order counts", {"Codex"}, {"two", "one"}, {{"AGENTS.md", "One body\n\nTwo body"}}, 1},
      {"unknown fragment skipped, repeated one repeated",
       {"Codex"},
       {"one", "gone", "one"},
       {{"AGENTS.md", "One body\n\nOne body"}},
       0},
      {"block holds other text", {"Codex"}, {"one"}, {{"AGENTS.md", "One body, edited"}}, 1},
      {"one of two hosts lacks the block", {"Codex", "Claude Code"}, {"one"}, {{"AGENTS.md", "One body"}}, 2},
      {"both hosts hold it",
       {"Codex", "Claude Code"},
       {"one"},
       {{"AGENTS.md", "One body"}, {"CLAUDE.md", "One body"}},
       0},
      {"only unknown hosts", {"Gemini"}, {}, {}, 1},
      {"an unknown host beside a known one", {"Codex", "Gemini"}, {"one"}, {{"AGENTS.md", "One body"}}, 0},
  };
  for (const RuleCase& test : cases) {
    // The project folder is shared by all the cases, so blocks from the case before must go.
    // Removing a file that does not exist is not an error for fs::remove.
    fs::remove(folder / "AGENTS.md");
    fs::remove(folder / "CLAUDE.md");
    for (const auto& [file, body] : test.blocks) writeBlock(file, body);
    EXPECT_EQ(model->pendingChangeCount(record(test.agents, test.fragments)), test.pending) << test.what;
  }
}

TEST_F(PendingChanges, AProjectThatCannotBeInspectedHasItsRulesPending) {
  // Without fragments, a folder that exists and has no block would count 0, so the 1 comes from
  // the missing folder.
  ProjectRecord project = record({"Codex"}, {});
  project.path = (homes.temp / "vanished").string();
  EXPECT_EQ(model->pendingChangeCount(project), 1);

  testing::writeFile(folder / "AGENTS.md", "<!-- lumarc:begin id=project-rules schema=1 -->\nno end\n");
  EXPECT_EQ(model->pendingChangeCount(record({"Codex"}, {"one"})), 1) << "damaged markers hold no block";
}

class PendingPlans : public ::testing::Test {
 protected:
  // Each call opens a new store over the same plans folder. The lambda copies the pointer to the
  // clock, not the time, so the store and the test read the same now.
  DeploymentPlanStore store() const {
    return DeploymentPlanStore(homes.paths().plansRoot(), FileManager(), [now = homes.now] { return *now; });
  }

  // The creation time decides a plan's place in the list and the expiry decides whether it is
  // listed. The digest is filler, but approve and markApplied are given the same one back.
  StoredDeploymentPlan save(Date createdAt, Date expiresAt) const {
    DeploymentPlan plan;
    plan.id = Uuid::random();
    plan.projectPath = (homes.temp / "project").string();
    plan.createdAt = createdAt;
    plan.digest = std::string(64, 'a');
    return store().save(plan, (homes.dataRoot() / "staging").string(), expiresAt);
  }

  ModelHomes homes;
  std::unique_ptr<AppModel> model = homes.model();
};

TEST_F(PendingPlans, ListsPlansNeitherAppliedNorExpiredNewestFirst) {
  const Date now = *homes.now;
  // The limit is inclusive: a plan whose expiry equals the current time is still listed, while the
  // next one, a second past it, is not.
  const auto expiringNow = save(now - 30s, now);
  const auto expired = save(now - 20s, now - 1s);
  const auto approved = save(now - 10s, now + 600s);
  // Approval alone does not take a plan off the list. The plan after it is approved and then
  // marked as applied, and that one disappears.
  store().approve(approved.id(), approved.plan.digest);
  const auto applied = save(now - 5s, now + 600s);
  store().approve(applied.id(), applied.plan.digest);
  store().markApplied(applied.id(), applied.plan.digest, Uuid::random());
  const auto newest = save(now, now + 600s);

  model->refreshPendingPlans();

  std::vector<Uuid> listed;
  for (const StoredDeploymentPlan& stored : model->pendingPlans()) listed.push_back(stored.id());
  EXPECT_EQ(listed, (std::vector<Uuid>{newest.id(), approved.id(), expiringNow.id()}));
  EXPECT_EQ(model->pendingPlans()[1].approvalState, DeploymentApprovalState::approved);
}

TEST_F(PendingPlans, ARecordThatCannotBeReadIsNamedAndTheOthersAreStillListed) {
  const Date now = *homes.now;
  const auto pending = save(now, now + 600s);
  model->refreshPendingPlans();
  ASSERT_EQ(model->pendingPlans().size(), 1u);

  // Created one second after the first plan, so it must come ahead of it in the refreshed list.
  const auto newer = save(now + 1s, now + 600s);
  const auto damaged = save(now, now + 600s);
  // The plan is saved properly first, so that its record sits where the store looks for it, and
  // only then is the content replaced with text that does not parse as JSON.
  testing::writeFile(store().recordPath(damaged.id()), "{ not json");
  QSignalSpy message(model.get(), &AppModel::actionMessageChanged);

  model->refreshPendingPlans();

  // The message names the folder that holds the record, not the record file itself.
  const QString folder = QString::fromStdString(store().recordPath(damaged.id()).parent_path().string());
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"计划记录无法读取，已跳过：%@"_s, {folder}));
  EXPECT_EQ(message.count(), 1);
  std::vector<Uuid> listed;
  for (const StoredDeploymentPlan& stored : model->pendingPlans()) listed.push_back(stored.id());
  EXPECT_EQ(listed, (std::vector<Uuid>{newer.id(), pending.id()}));
}

}  // namespace
}  // namespace lumarc
