// Presets through the application model over a temporary home: saving the editor's preset, loading a preset
// into a project's draft, taking components out again, and the two sheet requests.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcCore/Plugins/PluginInventoryManager.hpp"
#include "LumarcCore/Projects/ProjectDraftStore.hpp"
#include "LumarcCore/Service/PresetStore.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

// Shared by several refusals: an unknown skill, an unknown fragment and a blocked skill all give
// this sentence, so a test has to keep its other components valid to know what was refused.
const QString kBlocked = u"预设包含不可用或同名冲突的技能、规则，请核对后重试"_s;

class ModelPresets : public testing::ModelWorld {
 protected:
  ModelPresets() {
    writer = addPersonalSkill("writer");
    reader = addPersonalSkill("reader");
    // A plugin of Codex in the user's plugin cache, so that the inventory offers it.
    testing::writeFile(PluginInventoryManager::defaultHostRoots().codexRoot / "plugins/cache/market/demo/1.0.0/.codex-plugin/plugin.json",
                       R"({"name": "demo", "version": "1.0.0", "description": "Demo"})");
    // Built after the skills and the plugin manifest are written. A test that adds further skills
    // builds another model afterwards.
    model = homes.model(std::nullopt);
  }

  // The ID is derived from the name, so "First" becomes "preset-First". The record is handed
  // straight to the model and never saved in the presets file, and a status of "builtin" makes the
  // model translate the name in its message.
  PresetRecord preset(std::string name, std::vector<std::string> skills, std::vector<std::string> fragments = {},
                      std::vector<PresetPluginReference> plugins = {},
                      std::vector<MCPConfigurationDraft> servers = {}, std::string status = "local") const {
    return PresetRecord("preset-" + name, name, "", 1, std::move(skills), std::move(fragments), std::move(plugins),
                        std::move(servers), std::move(status));
  }
  // Equal names give equal drafts, so a test can call this again for an expected value or a preset
  // ID instead of keeping the first object.
  static MCPConfigurationDraft server(const std::string& name) {
    return {name, MCPHost::codex, MCPConfigurationScope::user, "stdio", "/usr/bin/" + name, {"--port", "1"}, {}};
  }
  // Uses EXPECT because ASSERT cannot return from a function with a result. If the inventory is
  // empty, the failure is recorded and a default reference is returned, so front() is never called
  // on an empty vector.
  PresetPluginReference demoPlugin() const {
    const std::vector<PluginInventoryRecord> found = model->presetPlugins(model->selectedProjectID());
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? PresetPluginReference() : PresetPluginReference(found.front(), PluginLifecycleScope::user);
  }

  // Leaves alpha selected with a draft that already holds a skill and a rule, so that a later load
  // has something to replace. A failed ASSERT leaves this helper only, not the test that called
  // it.
  void registerAlpha() {
    fs::create_directories(projectFolder("alpha"));
    ASSERT_TRUE(model->registerProject(projectFolder("alpha")));
    // Adds a host to the one the project starts with: the loading test later finds both Claude
    // Code and Codex.
    model->toggleAgent(AgentHost::claude);
    model->toggleSkill(writer);
    model->toggleInstructionID("base-zh");
  }
  // Reads through a store of its own, so the result shows what reached the disk and not what the
  // model remembers. Call it only while a registered project is selected, because the parsed ID is
  // dereferenced directly.
  std::optional<ProjectDraft> storedDraft() const {
    return ProjectDraftStore(homes.dataRoot()).load(*Uuid::parse(model->selectedProjectID().toStdString()));
  }
  fs::path presetsFile() const { return homes.dataRoot() / "presets.json"; }

  SkillEntry writer;
  SkillEntry reader;
  std::unique_ptr<AppModel> model;
};

TEST_F(ModelPresets, LoadingReplacesTheDraftsComponentsKeepsItsHostsAndShowsTheProject) {
  registerAlpha();
  const PresetRecord first =
      preset("First", {reader.id}, {"engineering"}, {demoPlugin()}, {server("srv")});
  // Starts away from the projects section, so that ending there can be put down to the load.
  model->setSection(NavigationItem::presets);
  // Created after the registration and the toggles, whose own signals would otherwise be counted.
  QSignalSpy projects(model.get(), &AppModel::projectsChanged);

  ASSERT_TRUE(model->loadPreset(first)) << model->actionMessage().key().toStdString();
  const ProjectRecord& loaded = model->projects().at(0);
  EXPECT_EQ(loaded.draftSkillIDs, std::set<std::string>{reader.id}) << "replaced, not merged";
  EXPECT_EQ(loaded.fragments, std::vector<std::string>{"engineering"});
  EXPECT_EQ(loaded.draftPlugins, first.plugins);
  EXPECT_EQ(loaded.draftMCPServers, first.mcpServers);
  EXPECT_EQ(loaded.agents, (std::set<std::string>{"Claude Code", "Codex"})) << "the project's hosts stay";
  // The equality would also hold if both sides were zero, hence the separate check that the count
  // is positive.
  EXPECT_EQ(loaded.pendingChanges, model->pendingChangeCount(loaded));
  EXPECT_GT(loaded.pendingChanges, 0);
  // One announcement for the whole load, although skills, rules, plugins and servers all change.
  EXPECT_EQ(projects.count(), 1);
  EXPECT_EQ(model->section(), NavigationItem::projects);
  EXPECT_EQ(model->selectedPresetID(), u"preset-First"_s);
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"已载入「%@」草稿，尚未写入项目"_s, {u"First"_s}))
      << "a preset of the user's own is named as stored";
  const std::optional<ProjectDraft> stored = storedDraft();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->skillIDs, std::vector<std::string>{reader.id});
  // The stored draft uses host identifiers, where the project record above uses display names.
  EXPECT_EQ(stored->agents, (std::vector<std::string>{"claude-code", "codex"}));
  EXPECT_EQ(stored->mcpServers.size(), 1u);

  // Has no plugins or servers, so the second load must clear those the first one brought. It also
  // passes the project ID, which the first load left to the default.
  const PresetRecord builtIn = preset("个人基础", {writer.id}, {}, {}, {}, "builtin");
  ASSERT_TRUE(model->loadPreset(builtIn, model->selectedProjectID()));
  EXPECT_TRUE(model->projects().at(0).draftPlugins.empty());
  EXPECT_TRUE(model->projects().at(0).draftMCPServers.empty());
  EXPECT_TRUE(storedDraft()->mcpServers.empty());
  EXPECT_EQ(model->actionMessage(),
            LocalizedText(u"已载入「%@」草稿，尚未写入项目"_s, {LocalizedText(u"个人基础"_s)}))
      << "a built-in name goes through the translation table";
}

// The draft's count is the preset's: a preset of four skills and an MCP server loads as five items, not as
// the four skills alone.
TEST_F(ModelPresets, ALoadedDraftCountsEveryComponentThePresetCounts) {
  const SkillEntry third = addPersonalSkill("third");
  const SkillEntry fourth = addPersonalSkill("fourth");
  // The two new skills were added after the fixture built its model, so another one is made before
  // the project is registered.
  model = homes.model(std::nullopt);
  registerAlpha();
  struct Case {
    const char* name;
    PresetRecord preset;
  };
  const std::vector<Case> cases = {
      {"four skills and a server", preset("Five", {writer.id, reader.id, third.id, fourth.id}, {}, {}, {server("srv")})},
      {"a skill, a fragment, a plugin, two servers",
       preset("Mixed", {reader.id}, {"engineering"}, {demoPlugin()}, {server("one"), server("two")})},
      {"fragments only", preset("Rules", {}, {"engineering", "base-zh"})},
      {"skills only", preset("Skills", {writer.id, reader.id})},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ASSERT_TRUE(model->loadPreset(test.preset)) << model->actionMessage().key().toStdString();
    // The rows load into the same project one after another, so a leftover would show: a skill,
    // plugin or server kept from "Mixed" would push the count for "Rules" above the preset's own.
    EXPECT_EQ(AppModel::draftItemCount(model->projects().at(0)), test.preset.componentCount());
  }
}

TEST_F(ModelPresets, LoadingIsRefusedWithTheFirstProblemAndChangesNothing) {
  registerAlpha();
  // Still names the installed plugin, but with a digest that does not match its manifest.
  PresetPluginReference stale = demoPlugin();
  stale.manifestDigest = std::string(64, 'f');
  struct Case {
    PresetRecord preset;
    QString message;
  };
  // The last row has two problems, a blank name and an unknown skill; the message about the name
  // shows that the name is checked first. In the stale row the skill is valid, so the plugin alone
  // is at fault.
  const std::vector<Case> cases = {
      {preset("Missing", {"nowhere"}), kBlocked},
      {preset("Fragments", {writer.id}, {"no-such-fragment"}), kBlocked},
      {preset("Stale", {writer.id}, {}, {stale}), u"插件版本不可用，请重新扫描并更新预设。"_s},
      {preset("  ", {"nowhere"}), u"请填写预设名称。"_s},
  };
  const ProjectRecord before = model->projects().at(0);
  // Compared as raw text, so a refused load that rewrote the draft with other content would be
  // noticed.
  const std::string draftBefore = testing::readFile(homes.dataRoot() / "project-drafts.json");
  for (const Case& item : cases) {
    EXPECT_FALSE(model->loadPreset(item.preset));
    EXPECT_EQ(model->actionMessage(), LocalizedText(item.message)) << item.preset.name;
  }
  EXPECT_EQ(model->projects().at(0), before);
  EXPECT_EQ(testing::readFile(homes.dataRoot() / "project-drafts.json"), draftBefore);

  // The preset itself is valid here, which leaves the unknown project ID as the reason for
  // refusal.
  EXPECT_FALSE(model->loadPreset(preset("Fine", {writer.id}), u"not-a-project"_s));
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"请先添加并选择一个项目"_s));
}

TEST_F(ModelPresets, RemovingAComponentSavesTheDraftWithoutIt) {
  registerAlpha();
  const PresetPluginReference plugin = demoPlugin();
  ASSERT_TRUE(model->loadPreset(preset("First", {reader.id}, {}, {plugin}, {server("one"), server("two")})));

  // One call can take out a plugin and a server together; either ID may be left empty, as in the
  // last call of this test.
  model->removePresetComponent(plugin.id(), server("one").presetID());
  EXPECT_TRUE(model->projects().at(0).draftPlugins.empty());
  EXPECT_EQ(model->projects().at(0).draftMCPServers, std::vector{server("two")});
  EXPECT_EQ(storedDraft()->mcpServers, std::vector{server("two")});
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"草稿已保存；尚未写入项目"_s));

  // Cleared before the spies are made, so its own signals are not counted. Server "two" is still
  // in alpha's draft, so the call below has something it could wrongly remove.
  model->setSelectedProjectID(u""_s);
  QSignalSpy projects(model.get(), &AppModel::projectsChanged);
  QSignalSpy messages(model.get(), &AppModel::actionMessageChanged);
  model->removePresetComponent(std::nullopt, server("two").presetID());
  EXPECT_EQ(projects.count() + messages.count(), 0) << "no selected project: nothing at all";
}

TEST_F(ModelPresets, SavingChecksTheComponentsAndLeavesTheFileAsItWasOnRefusal) {
  PresetEditorDraft draft;
  draft.name = "Alpha";
  draft.skills = {writer.id};
  ASSERT_TRUE(model->savePreset(draft)) << model->presetError().value_or(u""_s).toStdString();
  EXPECT_EQ(model->selectedPresetID(), QString::fromStdString(draft.id));
  EXPECT_EQ(model->snapshot().presets.back().id, draft.id) << "appended after the built-in presets";
  // Three built-in presets and the one just saved.
  EXPECT_EQ(model->snapshot().presets.size(), 4u);
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"预设已保存；可随时用于项目草稿。"_s));
  const std::string saved = testing::readFile(presetsFile());

  // A skill the catalog marks blocked.
  AppSnapshot withBlocked = model->snapshot();
  SkillEntry blocked = testing::skillEntry("team/broken", "broken");
  blocked.integrity = "blocked";
  withBlocked.catalog.entries.push_back(blocked);
  // The blocked entry is placed in a copy of the snapshot and handed back, so no broken skill has
  // to exist on disk.
  model->setSnapshot(withBlocked);

  PresetEditorDraft refused;
  refused.name = "Beta";
  // One blocked skill is enough to refuse the preset, even beside a usable one.
  refused.skills = {writer.id, blocked.id};
  PresetEditorDraft clash;
  // Differs from the saved "Alpha" in case and surrounding spaces, so names have to be compared
  // without regard to either.
  clash.name = " alpha ";
  clash.skills = {reader.id};
  struct Case {
    const char* what;
    PresetEditorDraft draft;
    QString error;
  };
  for (const Case& item : {Case{"a blocked skill", refused, kBlocked},
                           Case{"a name in use", clash, u"已有同名预设，请换一个名称。"_s}}) {
    QSignalSpy messages(model.get(), &AppModel::actionMessageChanged);
    EXPECT_FALSE(model->savePreset(item.draft)) << item.what;
    EXPECT_EQ(model->presetError(), item.error) << item.what;
    // A refused save speaks through presetError and leaves the status line alone.
    EXPECT_EQ(messages.count(), 0) << item.what;
    EXPECT_EQ(testing::readFile(presetsFile()), saved) << item.what << ": byte for byte";
    EXPECT_EQ(model->selectedPresetID(), QString::fromStdString(draft.id)) << item.what;
  }

  // With an unreadable file, even an edit of the preset saved above must be refused, because
  // writing would replace content the user might still recover.
  testing::writeFile(presetsFile(), "{ not json");
  draft.description = "changed";
  EXPECT_FALSE(model->savePreset(draft));
  EXPECT_EQ(model->presetError(), u"本机预设文件无法读取，请检查文件后重试。"_s);
  EXPECT_EQ(testing::readFile(presetsFile()), "{ not json");
}

TEST_F(ModelPresets, PluginPlansNeedTheReferencedManifest) {
  registerAlpha();
  PresetPluginReference stale = demoPlugin();
  stale.manifestDigest = std::string(64, 'f');
  model->preparePresetPlugin(stale, false);
  EXPECT_FALSE(model->preparedPlan().has_value());
  EXPECT_FALSE(model->planPresented());
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"插件版本不可用，请重新扫描并更新预设。"_s));
  // A project ID that does not parse still yields the one plugin from the user's cache instead of
  // an empty list.
  EXPECT_EQ(model->presetPlugins(u"not a uuid"_s).size(), 1u) << "the user's plugins are still listed";
}

TEST_F(ModelPresets, TheSheetRequestsFollowTheirAnnouncementRules) {
  QSignalSpy selections(model.get(), &AppModel::presetSelectionChanged);
  QSignalSpy editors(model.get(), &AppModel::presetEditorChanged);
  // The same request is set twice below, so a setter that skipped equal values would announce it
  // once.
  const PresetSelectionRequest request{Uuid::random(), std::nullopt, std::string("personal-base")};
  model->setPresetSelection(request);
  model->setPresetSelection(request);
  EXPECT_EQ(selections.count(), 2) << "every request is news";
  EXPECT_NE(PresetSelectionRequest{}.id, PresetSelectionRequest{}.id);

  const PresetEditorDraft draft;
  model->setPresetEditor(draft);
  model->setPresetEditor(draft);
  model->setPresetEditor(std::nullopt);
  model->setPresetEditor(std::nullopt);
  // Setting the draft and clearing it make two signals; each repeat adds none.
  EXPECT_EQ(editors.count(), 2) << "only a changed draft is announced";
}

}  // namespace
}  // namespace lumarc
