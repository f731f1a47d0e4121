#pragma once

// A plan over both hosts' skills folders below one root (a project, or a home at user level), and the check that
// nothing but the plan's skills stands in those folders: what the crash table and the real hosts judge.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LumarcCoreTests/Transactions/FileTransactionTestSupport.hpp"

namespace lumarc::testing {

inline constexpr const char* kSkillsFolders[] = {".agents/skills", ".claude/skills"};

// A SKILL.md both hosts list: its name, a description, then `body`.
inline std::string skillDocument(const std::string& name, const std::string& body) {
  return "---\nname: " + name + "\ndescription: The " + name + " skill.\n---\n" + body + "\n";
}

// An update of a copied skill in each host's folder, a new one, a removed one and a managed link re-pointed.
inline DeploymentPlan skillScenario(TransactionWorld& world, const fs::path& root) {
  const auto versionA = world.pinnedVersion({{"SKILL.md", {skillDocument("linked", "version a"), 0644}}});
  const auto versionB = world.pinnedVersion({{"SKILL.md", {skillDocument("linked", "version b"), 0644}}});
  std::vector<PlannedChange> changes;
  const auto change = [&](const std::string& relativePath, bool remove = false) {
    const auto before = world.hashOf(root / relativePath);
    const auto after = remove ? std::nullopt : world.hashOf(world.staging / relativePath);
    changes.emplace_back(remove ? "remove" : (before ? "update" : "add"), relativePath, before, after, "summary");
  };
  for (const std::string folder : kSkillsFolders) {
    TransactionWorld::writeSkill(root / folder / "kept", {{"SKILL.md", {skillDocument("kept", "v1"), 0644}},
                                                          {"ref/notes.md", {"notes", 0644}}});
    TransactionWorld::writeSkill(world.staging / folder / "kept",
                                 {{"SKILL.md", {skillDocument("kept", "v2"), 0644}}, {"ref/new.md", {"new", 0644}}});
    change(folder + "/kept");
  }
  TransactionWorld::writeSkill(world.staging / ".agents/skills/fresh", {{"SKILL.md", {skillDocument("fresh", "Fresh."), 0644}}});
  change(".agents/skills/fresh");
  TransactionWorld::writeSkill(root / ".claude/skills/old", {{"SKILL.md", {skillDocument("old", "Old."), 0644}}});
  change(".claude/skills/old", true);
  TransactionWorld::link(root / ".claude/skills/linked", versionA);
  TransactionWorld::link(world.staging / ".claude/skills/linked", versionB);
  change(".claude/skills/linked");
  DeploymentPlan plan = world.plan(std::move(changes));
  plan.projectPath = root.string();
  return plan;
}

// Every folder holding a SKILL.md in a host's skills folder (at any depth, hidden ones included, a managed link
// counted as the folder it points to) is one the plan names; nothing else of the program's stands there.
inline ::testing::AssertionResult onlyPlannedSkills(const fs::path& root, const DeploymentPlan& plan) {
  std::set<fs::path> planned;
  for (const PlannedChange& change : plan.changes) planned.insert(root / change.relativePath);
  for (const std::string folder : kSkillsFolders) {
    const fs::path skills = root / folder;
    if (!fs::exists(skills)) continue;
    for (auto entry = fs::recursive_directory_iterator(skills); entry != fs::recursive_directory_iterator(); ++entry) {
      const fs::path path = entry->path();
      if (path.filename() != "SKILL.md") continue;
      const fs::path holder = path.parent_path();
      if (!planned.contains(holder)) {
        return ::testing::AssertionFailure() << holder << " holds a SKILL.md in a host's skills folder";
      }
    }
    for (const auto& entry : fs::directory_iterator(skills)) {
      // A managed link is not followed by the walk above: the folder it names is the plan's, by its name.
      if (!planned.contains(entry.path())) {
        return ::testing::AssertionFailure() << entry.path() << " stands in a host's skills folder";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// No temporary sibling or scratch copy of the program's is left anywhere below the root.
inline ::testing::AssertionResult noSiblingLeft(const fs::path& root) {
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename().string().starts_with(".lumarc-")) {
      return ::testing::AssertionFailure() << entry.path() << " is left";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace lumarc::testing
