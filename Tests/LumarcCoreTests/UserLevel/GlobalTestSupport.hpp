#pragma once

// A small world for user-level tests: a home folder in a temporary directory that HOME, LUMARC_HOME,
// CODEX_HOME and CLAUDE_CONFIG_DIR point at for the test's life, the data root inside it, library skills in a
// folder beside it, and the real manager and executor. Plans are applied the way the service facade applies a
// user-level plan: validated again, digest recomputed, then the file transaction.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"
#include "LumarcCoreTests/Projects/DeploymentTestSupport.hpp"  // changeAt
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc::testing {

namespace fs = std::filesystem;

inline const std::string kGlobalBegin = "<!-- lumarc:begin id=global-rules schema=1 -->";
inline const std::string kGlobalEnd = "<!-- lumarc:end id=global-rules -->";

// "action relativePath" of every change, in plan order.
inline std::vector<std::string> changeList(const DeploymentPlan& plan) {
  std::vector<std::string> list;
  for (const PlannedChange& change : plan.changes) list.push_back(change.action + " " + change.relativePath);
  return list;
}

class GlobalWorld {
 public:
  GlobalWorld() {
    fs::create_directories(home);
    environment.set("HOME", home.string())
        .set("LUMARC_HOME", home.string())
        .set("CODEX_HOME", (home / ".codex").string())
        .set("CLAUDE_CONFIG_DIR", (home / ".claude").string());
  }

  // Built like the application builds it: locations detected from the environment.
  GlobalConfigurationManager manager(FileManager fileManager = FileManager()) const {
    return GlobalConfigurationManager(LumarcRuntimePaths(dataRoot, repositoryRoot), std::nullopt,
                                      std::move(fileManager), [this] { return now; });
  }

  FileTransactionExecutor executor(FileManager fileManager = FileManager()) const {
    return FileTransactionExecutor(dataRoot / "operations", dataRoot / "versions", std::move(fileManager),
                                   [this] { return now; });
  }

  // A library skill at <temp>/library/<slug>, with its catalog entry and source folder.
  SkillEntry addSkill(const std::string& id, const std::string& slug,
                      std::map<std::string, std::string> files = {}) {
    if (files.empty()) files = {{"SKILL.md", "---\nname: " + slug + "\ndescription: test\n---\nbody of " + id + "\n"}};
    const fs::path folder = temp / "library" / slug;
    fs::remove_all(folder);
    for (const auto& [path, bytes] : files) writeFile(folder / path, bytes);
    SkillEntry entry;
    entry.id = id;
    entry.slug = slug;
    entry.path = "skills/" + slug;
    entry.contentHash = SkillAssetCopier::analyze(folder, FileManager()).contentHash;
    entry.integrity = "snapshotted";
    catalog.entries.push_back(entry);
    sourceURLs[id] = folder;
    return entry;
  }

  StoredDeploymentPlan plan(MCPHost host, const GlobalConfigurationDraft& selection, bool takeOver = false,
                            SkillInstallMethod method = SkillInstallMethod::symlink) const {
    return manager().makeDeploymentPlan(host, selection, catalog, sourceURLs, fragments, takeOver, method);
  }

  // Applies a stored plan as the facade does for a user-level plan; the clock moves on a minute afterwards.
  TransactionResult apply(const StoredDeploymentPlan& stored, FileManager fileManager = FileManager()) {
    manager().validate(stored.plan);
    EXPECT_EQ(GlobalConfigurationManager::planDigest(stored.plan), stored.plan.digest);
    const TransactionResult result = executor(std::move(fileManager)).apply(stored.plan, stored.stagingPath);
    now += std::chrono::minutes(1);
    return result;
  }

  TransactionResult deploy(MCPHost host, const GlobalConfigurationDraft& selection, bool takeOver = false,
                           SkillInstallMethod method = SkillInstallMethod::symlink) {
    return apply(plan(host, selection, takeOver, method));
  }

  fs::path skillsRoot(MCPHost host) const {
    return host == MCPHost::codex ? home / ".agents/skills" : home / ".claude/skills";
  }
  fs::path rulesFile(MCPHost host) const {
    return host == MCPHost::codex ? home / ".codex/AGENTS.md" : home / ".claude/CLAUDE.md";
  }
  fs::path stateFile(MCPHost host) const { return dataRoot / "global" / (std::string(toString(host)) + ".json"); }
  // Relative to the transaction root, which is the home folder here.
  std::string relative(const fs::path& path) const { return path.lexically_relative(home).string(); }

  bool stagingIsEmpty() const {
    const fs::path staging = dataRoot / "staging";
    return !fs::exists(staging) || fs::is_empty(staging);
  }
  bool baselinesAreEmpty() const {
    const fs::path baselines = dataRoot / "global-baselines";
    return !fs::exists(baselines) || fs::is_empty(baselines);
  }

  TemporaryDirectory temp;
  fs::path home = temp / "home";
  fs::path dataRoot = home / ".ombrel";
  std::optional<fs::path> repositoryRoot;
  ScopedEnvironment environment;
  CatalogDocument catalog;
  std::map<std::string, Path> sourceURLs;
  std::map<std::string, std::string> fragments = {{"base", "Be kind.\n"}, {"tests", "Write tests.\n"}};
  Date now = Date(std::chrono::seconds(1'700'000'000));
};

inline GlobalConfigurationDraft selectionOf(std::vector<std::string> skills, std::vector<std::string> fragments = {},
                                            std::optional<SkillInstallMethod> method = std::nullopt) {
  return GlobalConfigurationDraft{std::move(skills), std::move(fragments), method};
}

}  // namespace lumarc::testing
