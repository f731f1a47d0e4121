// Project registration and the draft toggles of the application model: what is saved, what is refused with
// which message, and how often the project list is announced.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcCore/Projects/ProjectDraftStore.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

// The project folder exists on disk but is not registered, so each test starts with no project and
// registers it when it needs one.
class ModelDrafts : public testing::ModelWorld {
 protected:
  // The skill entries have default initialisers and are therefore ready before this body hands
  // them to the model.
  ModelDrafts() {
    fs::create_directories(projectFolder("alpha"));
    model = homes.model(snapshotWith({writer, otherWriter, blocked}, {{"one", "One", "One body", "", false},
                                                                        {"two", "Two", "Two body", "", false}}));
  }

  static SkillEntry entry(const std::string& id, const std::string& slug, const std::string& integrity = "") {
    SkillEntry skill = testing::skillEntry(id, slug);
    skill.integrity = integrity;
    return skill;
  }
  // The `testing::` qualifier is needed: without it the name would resolve to this member and the
  // call would recurse without end.
  static AppSnapshot snapshotWith(std::vector<SkillEntry> entries, std::vector<TemplateRecord> templates) {
    return testing::snapshotWith(std::move(entries), std::move(templates));
  }

  // Opens a new store on the data root, so it shows what was saved and not what the model holds in
  // memory. The parsed id is dereferenced unchecked: call it only while a registered project is
  // selected.
  std::optional<ProjectDraft> storedDraft() const {
    return ProjectDraftStore(homes.dataRoot()).load(*Uuid::parse(model->selectedProjectID().toStdString()));
  }
  // Takes the first project rather than looking up the selected id; the two agree because the
  // tests register just one. It needs a registered project.
  const ProjectRecord& selected() const { return model->projects().at(0); }

  // This entry and the next share the name `writer` under different ids, which sets up the name
  // clash.
  SkillEntry writer = entry("team/writer", "writer");
  SkillEntry otherWriter = entry("other/writer", "writer");
  SkillEntry blocked = entry("team/broken", "broken", "blocked");
  std::unique_ptr<AppModel> model;
};

TEST_F(ModelDrafts, RegisteringAFolderAgainKeepsItsIdentityAndItsDraft) {
  ASSERT_TRUE(model->registerProject(projectFolder("alpha"), std::string("Alpha")));
  const QString id = model->selectedProjectID();
  const std::optional<ProjectDraft> initial = storedDraft();
  ASSERT_TRUE(initial.has_value());
  EXPECT_EQ(initial->agents, std::vector<std::string>{"codex"});
  EXPECT_TRUE(initial->instructionIDs.empty());
  // Makes the draft differ from a fresh one, so a second registration that reset it would be
  // noticed.
  model->toggleInstructionID("one");

  // No name is passed this time, so the "Alpha" in the message can only come from the first
  // registration.
  ASSERT_TRUE(model->registerProject(projectFolder("alpha")));
  EXPECT_EQ(model->selectedProjectID(), id);
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"已添加 %@；未修改项目文件"_s, {u"Alpha"_s}))
      << "the stored name";
  EXPECT_EQ(storedDraft()->instructionIDs, std::vector<std::string>{"one"}) << "the stored draft is untouched";
  EXPECT_EQ(model->projects().size(), 1u);
}

TEST_F(ModelDrafts, SkillsAreRefusedWhenBlockedOrWhenTheirNameIsTaken) {
  model->toggleSkill(blocked);
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"%@ 含阻塞问题，未加入草稿"_s, {u"broken"_s}))
      << "reported even without a selected project";

  ASSERT_TRUE(model->registerProject(projectFolder("alpha")));
  model->toggleSkill(writer);
  EXPECT_EQ(selected().draftSkillIDs, std::set<std::string>{"team/writer"});
  // The ids differ, so the refusal rests on the name alone, and the draft keeps the first skill.
  model->toggleSkill(otherWriter);
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"%@ 已有另一个来源，先移除同名条目"_s, {u"writer"_s}));
  EXPECT_EQ(selected().draftSkillIDs, std::set<std::string>{"team/writer"});

  // Toggling the chosen skill again removes it and frees the name, so the other source is now
  // accepted.
  model->toggleSkill(writer);
  model->toggleSkill(otherWriter);
  EXPECT_EQ(selected().draftSkillIDs, std::set<std::string>{"other/writer"});
  EXPECT_EQ(storedDraft()->skillIDs, std::vector<std::string>{"other/writer"});

  // A blocked skill that reached the draft another way can still be taken out.
  ProjectRecord withBlocked = selected();
  // Works on a copy and puts it back with `replaceProject`, which gets round the refusal in
  // `toggleSkill`. The block applies to adding: an entry already in the draft is removed as usual.
  withBlocked.draftSkillIDs.insert(blocked.id);
  model->replaceProject(0, withBlocked);
  model->toggleSkill(blocked);
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"草稿已保存；尚未写入项目"_s));
  EXPECT_EQ(selected().draftSkillIDs, std::set<std::string>{"other/writer"});
}

TEST_F(ModelDrafts, FragmentsAndHostsToggleAndSaveTheirCanonicalForms) {
  ASSERT_TRUE(model->registerProject(projectFolder("alpha")));
  // Attached after registration, so the signals it sends are not counted.
  QSignalSpy projects(model.get(), &AppModel::projectsChanged);
  QSignalSpy messages(model.get(), &AppModel::actionMessageChanged);
  model->toggleInstructionID("unknown");
  EXPECT_EQ(projects.count(), 0);
  EXPECT_EQ(messages.count(), 0) << "an unknown fragment changes nothing and says nothing";

  // Toggled in the order two, one but expected as one, two: the list does not keep the order of
  // the clicks.
  model->toggleInstructionID("two");
  model->toggleInstructionID("one");
  EXPECT_EQ(selected().fragments, (std::vector<std::string>{"one", "two"}));
  model->toggleInstructionID("one");
  EXPECT_EQ(selected().fragments, std::vector<std::string>{"two"});
  // The unknown id adds nothing, so the count is two additions plus one removal.
  EXPECT_EQ(projects.count(), 3) << "one announcement per toggle";

  model->toggleAgent(AgentHost::claude);
  // The model holds display names, while the stored draft holds identifiers: "Claude Code" here is
  // "claude-code" on disk.
  EXPECT_EQ(selected().agents, (std::set<std::string>{"Claude Code", "Codex"}));
  EXPECT_EQ(selected().adapter, "Claude Code · Codex") << "the row and badge follow the draft at once";
  EXPECT_EQ(storedDraft()->agents, (std::vector<std::string>{"claude-code", "codex"}));
  model->toggleAgent(AgentHost::claude);
  EXPECT_EQ(selected().adapter, "Codex");
  model->toggleAgent(AgentHost::codex);
  EXPECT_TRUE(selected().agents.empty());
  EXPECT_EQ(selected().adapter, "未选 AI 工具");
  EXPECT_TRUE(storedDraft()->agents.empty()) << "the last host can be removed";
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"草稿已保存；尚未写入项目"_s));
}

TEST_F(ModelDrafts, WithoutASelectedProjectTheTogglesDoNothing) {
  ASSERT_TRUE(model->registerProject(projectFolder("alpha")));
  // The id matches no project although one is registered, so this covers a stale selection and not
  // just an empty list. The spies come afterwards, to leave out signals from the selection change.
  model->setSelectedProjectID(u"not a project"_s);
  QSignalSpy projects(model.get(), &AppModel::projectsChanged);
  QSignalSpy messages(model.get(), &AppModel::actionMessageChanged);
  model->toggleInstructionID("one");
  model->toggleAgent(AgentHost::claude);
  // This skill is not blocked, so nothing is reported; a blocked one gets its message even without
  // a selected project.
  model->toggleSkill(writer);
  EXPECT_EQ(projects.count(), 0);
  EXPECT_EQ(messages.count(), 0);
}

}  // namespace
}  // namespace lumarc
