// The preset draft preview: what loading a preset into a draft changes and what blocks it, computed from
// values alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumarcApp/Model/Editors/PresetDraftPreview.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"

namespace lumarc {
namespace {

using Keys = std::vector<std::string>;

// The digest character is repeated to 64, the length of a SHA-256 in hexadecimal, so '1' and '2'
// give two different manifests for one plugin. The identifier doubles as the display name.
PresetPluginReference plugin(const std::string& id, char digest, PluginLifecycleScope scope = PluginLifecycleScope::user,
                             MCPHost host = MCPHost::claudeCode) {
  return PresetPluginReference(host, id, id, std::string(64, digest), std::nullopt, scope);
}

// Sets the three values the availability check is tried with, host, identifier and digest, and
// leaves the rest at their defaults.
PluginInventoryRecord available(const std::string& id, char digest, MCPHost host = MCPHost::claudeCode) {
  PluginInventoryRecord record;
  record.host = host;
  record.pluginID = id;
  record.manifestDigest = std::string(64, digest);
  return record;
}

// The command follows from the name, so two servers of one name can differ only in their
// arguments.
MCPConfigurationDraft server(const std::string& name, std::vector<std::string> args = {}) {
  return {name, MCPHost::codex, MCPConfigurationScope::user, "stdio", "/usr/bin/" + name, std::move(args), {}};
}

// Fixes identifier, revision and status. The name stays a parameter because a blank one is an
// issue of its own.
PresetRecord preset(Keys skills, Keys fragments = {}, std::vector<PresetPluginReference> plugins = {},
                    std::vector<MCPConfigurationDraft> servers = {}, std::string name = "Preset") {
  return PresetRecord("preset", std::move(name), "", 1, std::move(skills), std::move(fragments), std::move(plugins),
                      std::move(servers), "local");
}

// Fills the draft fields, which the preview compares with the preset. The skills are a set here
// and a list in the preset.
ProjectRecord project(std::set<std::string> skills, Keys fragments = {},
                      std::vector<PresetPluginReference> plugins = {},
                      std::vector<MCPConfigurationDraft> servers = {}) {
  ProjectRecord record;
  record.id = "project";
  record.draftSkillIDs = std::move(skills);
  record.fragments = std::move(fragments);
  record.draftPlugins = std::move(plugins);
  record.draftMCPServers = std::move(servers);
  return record;
}

// An empty integrity leaves the skill usable, while "blocked" makes it unavailable although the
// snapshot knows it.
SkillEntry entry(const std::string& id, const std::string& slug, const std::string& integrity = "") {
  SkillEntry skill = testing::skillEntry(id, slug);
  skill.integrity = integrity;
  return skill;
}

// Shared by all the tests and never changed. team/w and other/w have the slug writer in common,
// which makes them conflict when chosen together, and B is a different skill from b.
const AppSnapshot kSnapshot = testing::snapshotWith(
    {entry("a", "a"), entry("b", "b"), entry("c", "c"), entry("team/w", "writer"), entry("other/w", "writer"),
     entry("broken", "broken", "blocked"), entry("B", "upper")},
    {{"base", "Base", "Body", "", false}});

TEST(PresetDraftPreview, ComparesEachComponentKindByKey) {
  // The second argument is the current project draft and the first is the preset to load, so an
  // item found just in the project is removed. The plugin inventory is nullopt, which leaves
  // availability unchecked.
  const PresetDraftPreview preview(
      preset({"a", "b", "B"}, {"base"}, {plugin("p", '1'), plugin("q", '1')},
             {server("one", {"--x", "--y"}), server("two")}),
      project({"a", "c"}, {"gone"}, {plugin("p", '2'), plugin("q", '1'), plugin("p", '1', PluginLifecycleScope::project)},
              {server("one", {"--y", "--x"}), server("three")}),
      kSnapshot, std::nullopt);

  EXPECT_EQ(preview.skills.added, (Keys{"B", "b"})) << "plain text order: upper case first";
  EXPECT_EQ(preview.skills.retained, Keys{"a"});
  // A skill is compared by its identifier alone, so it has no content that could differ and be
  // reported as updated.
  EXPECT_EQ(preview.skills.updated, Keys{});
  EXPECT_EQ(preview.skills.removed, Keys{"c"});
  EXPECT_EQ(preview.instructions.added, Keys{"base"});
  // The project's fragment gone is unknown to the snapshot but causes no block, since availability
  // is asked of the preset's choices and not of what is being dropped.
  EXPECT_EQ(preview.instructions.removed, Keys{"gone"});
  // Keys have the form host:scope:identifier. The user-scope p is on both sides with digests 1 and
  // 2, so it is updated. The project-scope p has the preset's digest but another key, so it is not
  // matched and is removed.
  EXPECT_EQ(preview.plugins.updated, Keys{"claude-code:user:p"}) << "another manifest digest";
  EXPECT_EQ(preview.plugins.retained, Keys{"claude-code:user:q"});
  EXPECT_EQ(preview.plugins.removed, Keys{"claude-code:project:p"}) << "each scope is a key of its own";
  // Order counts for arguments, since a program may read them by position: --x --y and --y --x are
  // two different commands.
  EXPECT_EQ(preview.mcpServers.updated, Keys{"codex:user:one"}) << "arguments in another order";
  EXPECT_EQ(preview.mcpServers.added, Keys{"codex:user:two"});
  EXPECT_EQ(preview.mcpServers.removed, Keys{"codex:user:three"});
  EXPECT_TRUE(preview.componentIssues.empty());
  // Removals and updates are reported but do not block: loading a preset is expected to replace
  // things.
  EXPECT_FALSE(preview.blocksSaving());
}

TEST(PresetDraftPreview, ChangesIgnoreUpdatedKeysOutsideBothSides) {
  // The arguments are the current keys, the new keys and the keys whose content differs. z is new
  // and x is dropped. y is on both sides and differs, so it is updated and not also retained. x in
  // the third list changes nothing, as it is missing from the new side, and w is ignored because
  // neither side has it.
  const PresetDraftPreview::Changes changes({"x", "y"}, {"y", "z"}, {"x", "y", "w"});
  EXPECT_EQ(changes.added, Keys{"z"});
  EXPECT_EQ(changes.retained, Keys{});
  EXPECT_EQ(changes.updated, Keys{"y"});
  EXPECT_EQ(changes.removed, Keys{"x"});
}

TEST(PresetDraftPreview, ListsUnavailableAndConflictingSkillsAndMissingFragments) {
  // The first two fields go into the preset, and the others are the lists expected back.
  struct Case {
    Keys skills;
    Keys fragments;
    Keys unavailableSkills;
    Keys unavailableFragments;
    Keys conflicting;
  };
  // broken is blocked and nowhere is unknown, and both land in the same list. The conflicting pair
  // is given as team/w, other/w and comes back sorted. A slug conflicts only if two skills of the
  // preset share it.
  const std::vector<Case> cases = {
      {{"broken", "nowhere", "a"}, {}, {"broken", "nowhere"}, {}, {}},
      {{"team/w", "other/w", "broken"}, {}, {"broken"}, {}, {"other/w", "team/w"}},
      {{"team/w"}, {}, {}, {}, {}},  // the other skill of that slug is not in the preset
      {{"a"}, {"base", "missing"}, {}, {"missing"}, {}},
  };
  for (const Case& item : cases) {
    // The project is empty, so each finding comes from the preset and the snapshot.
    const PresetDraftPreview preview(preset(item.skills, item.fragments), project({}), kSnapshot, std::nullopt);
    EXPECT_EQ(preview.unavailableSkillIDs, item.unavailableSkills);
    EXPECT_EQ(preview.unavailableInstructionIDs, item.unavailableFragments);
    EXPECT_EQ(preview.conflictingSkillIDs, item.conflicting);
    // Any one of the three lists is enough to block. The presets here have a name and no plugins,
    // so component issues play no part.
    EXPECT_EQ(preview.blocksSaving(),
              !item.unavailableSkills.empty() || !item.unavailableFragments.empty() || !item.conflicting.empty());
  }
}

TEST(PresetDraftPreview, ComponentIssuesNameTheStoresCheckThenPluginAvailabilityOnce) {
  const std::string unavailable(kPluginUnavailableMessage);
  // Uses an empty project too, so the issues depend on the preset and the inventory alone.
  const auto issues = [](const PresetRecord& record,
                         const std::optional<std::vector<PluginInventoryRecord>>& plugins) {
    return PresetDraftPreview(record, project({}), kSnapshot, plugins).componentIssues;
  };
  EXPECT_EQ(issues(preset({}), std::nullopt), Keys{}) << "an empty preset has no validation entry";
  // A name of blanks counts as missing, just like the empty one in the next line.
  EXPECT_EQ(issues(preset({"a"}, {}, {}, {}, "  "), std::nullopt), Keys{"请填写预设名称。"});
  // The unknown skill adds no entry here, because it is reported through the list of unavailable
  // skills.
  EXPECT_EQ(issues(preset({"nowhere"}, {}, {}, {}, ""), std::nullopt), Keys{"请填写预设名称。"});

  const PresetRecord twoPlugins = preset({}, {}, {plugin("p", '1'), plugin("q", '1')});
  // nullopt means the inventory is not known, so nothing can be called unavailable. The empty list
  // in the next line is a known inventory without plugins, which makes both references fail.
  EXPECT_EQ(issues(twoPlugins, std::nullopt), Keys{}) << "availability not checked";
  EXPECT_EQ(issues(twoPlugins, std::vector<PluginInventoryRecord>{}), Keys{unavailable});
  // One missing plugin gives the same single message as two, since the text names no plugin and
  // repeating it would add nothing.
  EXPECT_EQ(issues(twoPlugins, std::vector{available("q", '1')}), Keys{unavailable}) << "once";
  // p is installed but with digest 2 where the preset asks for 1, so the identifier alone does not
  // make a match.
  EXPECT_EQ(issues(twoPlugins, std::vector{available("p", '2'), available("q", '1')}), Keys{unavailable})
      << "another manifest";
  EXPECT_EQ(issues(twoPlugins, std::vector{available("p", '1'), available("q", '1')}), Keys{});
  // Both references are for Claude Code. The inventory has p with the right digest but under
  // Codex, so the host must agree as well.
  EXPECT_EQ(issues(twoPlugins, std::vector{available("p", '1', MCPHost::codex), available("q", '1')}),
            Keys{unavailable})
      << "another host";
  // An empty inventory matters only to a preset that refers to plugins.
  EXPECT_EQ(issues(preset({"a"}), std::vector<PluginInventoryRecord>{}), Keys{}) << "no plugin references";
}

}  // namespace
}  // namespace lumarc
