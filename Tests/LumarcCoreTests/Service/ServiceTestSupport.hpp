#pragma once

// A machine for facade tests: a home folder (HOME, LUMARC_HOME, CODEX_HOME and CLAUDE_CONFIG_DIR all point
// into it for the life of the test), a data root inside it, projects beside it, and helpers that put skills
// into the library and projects into the registry the way the application would. The facade under test is
// built over all of it with a plan store whose clock the test controls.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Projects/ProjectStore.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/SettableClock.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc::testing {

namespace fs = std::filesystem;

// A SKILL.md with a header the library accepts.
inline std::string skillDocument(const std::string& name, const std::string& body = "Body.\n") {
  return "---\nname: " + name + "\ndescription: " + name + " for tests\n---\n" + body;
}

// A stdio server "docs" for Claude Code's user file.
inline MCPConfigurationDraft claudeCodeDocsDraft() {
  MCPConfigurationDraft draft;
  draft.name = "docs";
  draft.host = MCPHost::claudeCode;
  draft.scope = MCPConfigurationScope::user;
  draft.transport = "stdio";
  draft.commandOrURL = "/usr/bin/docs-server";
  draft.args = {"--serve"};
  return draft;
}

// A stdio server `name` for a project's `.mcp.json` (Claude Code).
inline MCPConfigurationDraft claudeCodeProjectDraft(const std::string& name) {
  MCPConfigurationDraft draft;
  draft.name = name;
  draft.host = MCPHost::claudeCode;
  draft.scope = MCPConfigurationScope::project;
  draft.transport = "stdio";
  draft.commandOrURL = "/usr/bin/" + name + "-server";
  return draft;
}

// The start-up's recovery of the data root; the operations it leaves to the user.
inline std::vector<Uuid> conflictedAtStartUp(const LumarcService& facade, const fs::path& dataRoot) {
  const DataRootLock held(dataRoot);
  std::vector<Uuid> conflicted;
  for (const RecoveryReport::Failure& failure : facade.recover(held).transactions.failures) {
    conflicted.push_back(failure.operationID);
  }
  return conflicted;
}

class ServiceWorld : public ::testing::Test {
 protected:
  ServiceWorld() {
    fs::create_directories(home / ".claude");
    environment.homesUnder(home.string())
        .unset("LUMARC_REPOSITORY_LIBRARY")
        .unset("LUMARC_REPOSITORY_ROOT");
  }

  LumarcRuntimePaths paths() const { return LumarcRuntimePaths(dataRoot, repositoryRoot); }

  Clock clock() {
    return [this] { return at(now); };
  }
  DeploymentPlanStore planStore() { return DeploymentPlanStore(dataRoot / "plans", FileManager(), clock()); }

  // The facade over the machine, with the test's clock in its plan store unless the caller brings one.
  LumarcService service(LumarcService::Components components = {}) {
    if (!components.planStore) components.planStore = planStore();
    return LumarcService(paths(), std::move(components));
  }

  // The facade with the test's clock; with `files`, its transactions go through that file manager (a counting
  // or a crashing one).
  LumarcService facade(std::optional<FileManager> files = std::nullopt) {
    LumarcService::Components components;
    if (files)
      components.executor = FileTransactionExecutor(dataRoot / "operations", dataRoot / "versions", *files);
    return service(std::move(components));
  }

  // A personal skill saved into the library as the skill editor saves it.
  SkillEntry addPersonalSkill(const std::string& slug, const std::string& body = "Body.\n") {
    return SkillLibraryStore(dataRoot / "skills").save(SkillEditorDraft(slug, skillDocument(slug, body), {}), {});
  }

  // An approved plan copying `skills` into the project, with the rule fragment "base-zh".
  StoredDeploymentPlan approvedPlan(const LumarcService& facade, const Uuid& projectID,
                                    const std::vector<std::string>& skills) {
    const StoredDeploymentPlan stored =
        facade.makePlan(projectID, skills, {"base-zh"}, std::nullopt, "project-rules", SkillInstallMethod::copy);
    return facade.approve(stored.id(), stored.plan.digest);
  }

  // A project folder beside the home, registered for `agents`.
  ProjectRegistration registerProject(const std::string& name, const std::vector<std::string>& agents = {}) {
    fs::create_directories(temp / "projects" / name);
    return ProjectStore(dataRoot).registerProject(temp / "projects" / name, name, agents);
  }

  TemporaryDirectory temp;
  fs::path home = temp / "home";
  fs::path dataRoot = home / ".ombrel";
  std::optional<fs::path> repositoryRoot;
  std::int64_t now = 1'772'357'400;  // 2026-03-01T09:30:00Z
  ScopedEnvironment environment;
};

}  // namespace lumarc::testing
