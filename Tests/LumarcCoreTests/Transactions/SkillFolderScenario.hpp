#pragma once

// A plan over both hosts' skills folders below one root (a project, or a home at user level), and the check that
// nothing but the plan's skills stands in those folders: what the crash table and the real hosts judge.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LumarcCoreTests/Transactions/FileTransactionTestSupport.hpp"

namespace lumarc::testing {

// The folders the hosts scan for skills below a root (a project, or a home at user level).
inline constexpr const char* kSkillsFolders[] = {".agents/skills", ".claude/skills"};

// Where a root's skill folders really lie: in the folders the hosts scan, or in folders of other names those
// are links to (a dotfiles checkout), or in folders mounted there; and whether the root's rules file is
// written too.
struct SkillLayout {
  enum class Mount { none, bind, ownFileSystem };
  const char* name;
  const char* root;                                  // below the world's temporary folder
  const char* codexFolder = ".agents/skills";        // where the plan writes, relative to the root
  const char* claudeFolder = ".claude/skills";
  bool linked = false;   // kSkillsFolders are links to the two folders above
  Mount mount = Mount::none;
  bool rulesFile = false;  // the plan also updates the root's AGENTS.md

  std::string folder(std::size_t host) const { return host == 0 ? codexFolder : claudeFolder; }
};

inline constexpr SkillLayout kProjectLayout{"Project", "project"};

// A SKILL.md both hosts list: its name, a description, then `body`.
inline std::string skillDocument(const std::string& name, const std::string& body) {
  return "---\nname: " + name + "\ndescription: The " + name + " skill.\n---\n" + body + "\n";
}

// An update of a copied skill in each host's folder, a new one, a removed one and a managed link re-pointed
// (and the rules file updated, where the layout says so). The folders the hosts scan are made as the layout
// says; a layout with mounts needs them made first (SkillsFolderMounts).
inline DeploymentPlan skillScenario(TransactionWorld& world, const fs::path& root, const SkillLayout& layout) {
  const auto versionA = world.pinnedVersion({{"SKILL.md", {skillDocument("linked", "version a"), 0644}}});
  const auto versionB = world.pinnedVersion({{"SKILL.md", {skillDocument("linked", "version b"), 0644}}});
  const std::string codex = layout.folder(0);
  const std::string claude = layout.folder(1);
  if (layout.linked) {
    for (std::size_t host = 0; host < 2; ++host) {
      fs::create_directories(root / layout.folder(host));
      TransactionWorld::link(root / kSkillsFolders[host], root / layout.folder(host));
    }
  }
  std::vector<PlannedChange> changes;
  const auto change = [&](const std::string& relativePath, bool remove = false) {
    const auto before = world.hashOf(root / relativePath);
    const auto after = remove ? std::nullopt : world.hashOf(world.staging / relativePath);
    changes.emplace_back(remove ? "remove" : (before ? "update" : "add"), relativePath, before, after, "summary");
  };
  for (const std::string& folder : {codex, claude}) {
    TransactionWorld::writeSkill(root / folder / "kept", {{"SKILL.md", {skillDocument("kept", "v1"), 0644}},
                                                          {"ref/notes.md", {"notes", 0644}}});
    TransactionWorld::writeSkill(world.staging / folder / "kept",
                                 {{"SKILL.md", {skillDocument("kept", "v2"), 0644}}, {"ref/new.md", {"new", 0644}}});
    change(folder + "/kept");
  }
  TransactionWorld::writeSkill(world.staging / codex / "fresh", {{"SKILL.md", {skillDocument("fresh", "Fresh."), 0644}}});
  change(codex + "/fresh");
  TransactionWorld::writeSkill(root / claude / "old", {{"SKILL.md", {skillDocument("old", "Old."), 0644}}});
  change(claude + "/old", true);
  TransactionWorld::link(root / claude / "linked", versionA);
  TransactionWorld::link(world.staging / claude / "linked", versionB);
  change(claude + "/linked");
  if (layout.rulesFile) {
    writeFile(root / "AGENTS.md", "# rules\n");
    writeFile(world.staging / "AGENTS.md", "# rules\n\nmore\n");
    change("AGENTS.md");
  }
  DeploymentPlan plan = world.plan(std::move(changes));
  plan.projectPath = root.string();
  return plan;
}

inline DeploymentPlan skillScenario(TransactionWorld& world, const fs::path& root) {
  return skillScenario(world, root, kProjectLayout);
}

// What the hosts load from the folders they scan below the root (links followed) is only what the plan names:
// Claude Code loads every folder directly inside that holds a SKILL.md, hidden ones included; Codex every
// visible folder at any depth that holds one (a managed link counts as the folder it points to). Nothing else
// stands directly in those folders but a hidden folder that holds no SKILL.md itself.
inline ::testing::AssertionResult onlyPlannedSkills(const fs::path& root, const DeploymentPlan& plan) {
  // By where they really lie, so that a folder reached through a link compares with the plan's target.
  const auto real = [](const fs::path& path) { return fs::canonical(path.parent_path()) / path.filename(); };
  std::set<fs::path> planned;
  for (const PlannedChange& change : plan.changes) {
    if (fs::exists((root / change.relativePath).parent_path())) {
      planned.insert(real(root / change.relativePath));
    }
  }
  for (const std::string folder : kSkillsFolders) {
    if (!fs::exists(root / folder)) continue;
    const fs::path skills = fs::canonical(root / folder);
    for (const auto& entry : fs::directory_iterator(skills)) {
      const fs::path path = entry.path();
      if (planned.contains(real(path))) continue;
      if (fs::exists(path / "SKILL.md")) {
        return ::testing::AssertionFailure() << path << " holds a SKILL.md in a host's skills folder";
      }
      if (!path.filename().string().starts_with(".") || !fs::is_directory(fs::symlink_status(path))) {
        return ::testing::AssertionFailure() << path << " stands in a host's skills folder";
      }
    }
    for (auto entry = fs::recursive_directory_iterator(skills); entry != fs::recursive_directory_iterator(); ++entry) {
      if (entry->path().filename().string().starts_with(".") && entry->is_directory()) {
        entry.disable_recursion_pending();  // Codex walks visible folders only
        continue;
      }
      if (entry->path().filename() != "SKILL.md") continue;
      if (!planned.contains(real(entry->path().parent_path()))) {
        return ::testing::AssertionFailure() << entry->path().parent_path()
                                             << " holds a SKILL.md that Codex loads";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// No temporary sibling, scratch copy or holding folder of the program's is left anywhere below the root.
inline ::testing::AssertionResult noSiblingLeft(const fs::path& root) {
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".lumarc-") || name == ".lumarc") {
      return ::testing::AssertionFailure() << entry.path() << " is left";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace lumarc::testing
