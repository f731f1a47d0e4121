// A project plan names each skill taken from a source whose own licence is not its source's, so that the
// licence line of the review says which licence holds for it, and apart from them the skills whose licence
// does not allow redistribution; the user's own installed skills it leaves out, and so it does every skill
// the plan does not copy or link in (one it only removes, or leaves as it stands).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "LumarcCore/Library/SkillLicense.hpp"
#include "LumarcCoreTests/Projects/DeploymentTestSupport.hpp"

namespace lumarc {
namespace {

TEST(DeploymentLicenceNote, APlanNamesTheSourceSkillsWhoseOwnLicenceDiffers) {
  testing::DeploymentWorld world;
  const std::string source = "source-" + std::string(64, 'a');
  const std::string mit = "MIT License\n\nCopyright (c) 2025 Someone\n";
  const SkillEntry docx = world.addSkill(
      source + "/0123456789ab/docx", "docx",
      {{"SKILL.md", "---\nname: docx\ndescription: d\nlicense: Proprietary. LICENSE.txt has complete terms\n---\n"},
       {"LICENSE.txt", "© 2025 Anthropic, PBC. All rights reserved.\n"},
       {"_source_licenses/LICENSE", mit}});
  world.catalog.entries.back().sourceId = source;
  const SkillEntry xlsx = world.addSkill(source + "/ba9876543210/xlsx", "xlsx",
                                         {{"SKILL.md", "---\nname: xlsx\ndescription: x\n---\n"},
                                          {"_source_licenses/LICENSE", mit}});
  world.catalog.entries.back().sourceId = source;

  const SkillEntry linear = world.addSkill(source + "/0a0a0a0a0a0a/linear", "linear",
                                           {{"SKILL.md", "---\nname: linear\ndescription: l\n---\n"},
                                            {"LICENSE.txt", "                 Apache License\n"},
                                            {"_source_licenses/LICENSE", mit}});
  world.catalog.entries.back().sourceId = source;

  const DeploymentPlan plan = world.plan(world.request({docx.id, xlsx.id, linear.id}));
  std::vector<std::string> licenceNotes;
  std::copy_if(plan.warnings.begin(), plan.warnings.end(), std::back_inserter(licenceNotes),
               [](const std::string& note) {
                 return note.find(ownLicenseNoteMiddle) != std::string::npos ||
                        note.find(restrictedLicenseNoteMiddle) != std::string::npos;
               });
  EXPECT_EQ(licenceNotes,
            (std::vector<std::string>{
                docx.id + " 的许可不允许再分发：Proprietary. LICENSE.txt has complete terms。",
                linear.id + " 自带许可，与来源的许可不同：Apache-2.0 · LICENSE.txt。",
            }));

  // Installed by links, nothing of the skill is copied into the project: the note says it is a link plan.
  const DeploymentPlan linked =
      world.plan(world.request({docx.id}, {}, {"claude-code", "codex"}, SkillInstallMethod::symlink));
  EXPECT_TRUE(std::any_of(linked.warnings.begin(), linked.warnings.end(), [&](const std::string& note) {
    return note == docx.id + std::string(restrictedLinkedLicenseNoteMiddle) +
                       "Proprietary. LICENSE.txt has complete terms。";
  }));
  EXPECT_FALSE(std::any_of(linked.warnings.begin(), linked.warnings.end(), [](const std::string& note) {
    return note.find(restrictedLicenseNoteMiddle) != std::string::npos;
  }));
}

TEST(DeploymentLicenceNote, TheUsersOwnInstalledSkillsGetNoLicenceNote) {
  testing::DeploymentWorld world;
  const std::string source = "source-" + std::string(64, 'b');
  const SkillEntry mine = world.addSkill(source + "/0123456789ab/mine", "mine",
                                         {{"SKILL.md", "---\nname: mine\ndescription: m\n---\n"}});
  world.catalog.entries.back().sourceId = source;
  const std::string named = mine.id;

  const DeploymentPlan weighed = world.plan(world.request({mine.id}));
  EXPECT_TRUE(std::any_of(weighed.warnings.begin(), weighed.warnings.end(), [&](const std::string& note) {
    return note == named + std::string(restrictedLicenseNoteMiddle) + std::string(noLicenseFoundLabel) + "。";
  })) << "a source skill with no licence anywhere may not be passed on";

  DeploymentPlanner planner = world.planner();
  planner.installedSkillIDs = {mine.id};
  const DeploymentPlan own = planner.makePlan(world.project, world.request({mine.id}), {}, world.fragments);
  EXPECT_FALSE(std::any_of(own.warnings.begin(), own.warnings.end(), [&](const std::string& note) {
    return note.starts_with(named);
  }));
}

// A licence is weighed where a plan passes a skill on: only the skills it copies into the project are named.
TEST(DeploymentLicenceNote, OnlyTheSkillsAPlanCopiesInAreNamed) {
  enum Skill { kept, dropped, added };
  struct Row {
    const char* name;
    std::vector<Skill> selected;
    std::vector<std::string> agents;
    std::vector<Skill> named;
  };
  const std::vector<Row> rows = {
      {"deselecting a skill", {kept}, {"claude-code", "codex"}, {}},
      {"dropping a host", {kept, dropped}, {"claude-code"}, {}},
      {"dropping a host and a skill", {kept}, {"codex"}, {}},
      {"adding a skill beside those in place", {kept, dropped, added}, {"claude-code", "codex"}, {added}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::DeploymentWorld world;
    const std::string source = "source-" + std::string(64, 'c');
    std::vector<std::string> ids;
    for (const char* slug : {"kept", "dropped", "added"}) {
      ids.push_back(
          world
              .addSkill(source + "/0123456789ab/" + slug, slug,
                        {{"SKILL.md", std::string("---\nname: ") + slug + "\ndescription: d\n---\n"}})
              .id);
      world.catalog.entries.back().sourceId = source;
    }
    world.deploy(world.request({ids[kept], ids[dropped]}));
    std::vector<std::string> selected;
    for (const Skill skill : row.selected) selected.push_back(ids[skill]);
    const DeploymentPlan plan = world.plan(world.request(selected, {}, row.agents));
    std::vector<std::string> named;
    for (const std::string& id : ids) {
      if (std::any_of(plan.warnings.begin(), plan.warnings.end(),
                      [&](const std::string& note) { return note.starts_with(id); })) {
        named.push_back(id);
      }
    }
    std::vector<std::string> expected;
    for (const Skill skill : row.named) expected.push_back(ids[skill]);
    EXPECT_EQ(named, expected);
  }
}

}  // namespace
}  // namespace lumarc
