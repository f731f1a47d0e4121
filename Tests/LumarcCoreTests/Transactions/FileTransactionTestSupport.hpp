#pragma once

// A project, a data root and a staging folder in a temporary directory, with helpers that build plans whose
// hashes are taken from the disk the way a planner takes them. Shared by the executor's tests.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "LumarcCore/Transactions/DeploymentPlan.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Transactions/ManagedSkillLink.hpp"
#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc::testing {

namespace fs = std::filesystem;

// name -> (bytes, mode)
using SkillFiles = std::map<std::string, std::pair<std::string, mode_t>>;

class TransactionWorld {
 public:
  TransactionWorld() {
    fs::create_directories(project);
    fs::create_directories(staging);
  }

  FileTransactionExecutor executor(FileManager fileManager = FileManager(), UuidGenerator ids = {}) const {
    return FileTransactionExecutor(operations, versions, std::move(fileManager),
                                   [] { return *parseIsoDate("2026-03-04T05:06:07Z"); }, std::move(ids));
  }

  fs::path stateFolder() const { return ProjectLockStore(project, dataRoot).directoryURL(); }
  fs::path targetOf(const std::string& relativePath, bool projectState = false) const {
    return (projectState ? stateFolder() : project) / relativePath;
  }

  static void writeSkill(const fs::path& folder, const SkillFiles& files) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& [name, content] : files) writeFile(folder / name, content.first, content.second);
  }

  // A pinned version folder holding `files`, as the planner prepares one for a managed link.
  fs::path pinnedVersion(const SkillFiles& files) const {
    const fs::path source = temporary / "sources" / Uuid::random().string();
    writeSkill(source, files);
    const auto hash = SkillAssetCopier::analyze(source, FileManager()).contentHash;
    return ManagedSkillLink::prepare(source, hash, versions);
  }

  static void link(const fs::path& at, const fs::path& destination) {
    fs::create_directories(at.parent_path());
    fs::remove(at);
    fs::create_symlink(destination, at);
  }

  std::optional<std::string> hashOf(const fs::path& path) const { return executor().currentContentHash(path); }

  // A change computed from the disk: beforeHash from the target, afterHash from the staged copy (absent for a
  // remove); the action follows.
  PlannedChange change(const std::string& relativePath, bool remove = false, bool projectState = false) const {
    const auto before = hashOf(targetOf(relativePath, projectState));
    const auto after = remove ? std::nullopt : hashOf(staging / relativePath);
    const std::string action = remove ? "remove" : (before ? "update" : "add");
    return PlannedChange(action, relativePath, before, after, "summary",
                         projectState ? std::optional<std::string>(std::string(kProjectStateScope)) : std::nullopt);
  }

  DeploymentPlan plan(std::vector<PlannedChange> changes) const {
    DeploymentPlan plan;
    plan.id = Uuid::random();
    plan.projectPath = project.string();
    plan.createdAt = *parseIsoDate("2026-03-04T05:00:00Z");
    plan.digest = std::string(64, 'd');
    plan.changes = std::move(changes);
    plan.metadata = std::map<std::string, std::string>{{"planType", "skill-deployment"},
                                                       {"projectStateStorage", "application-v1"}};
    plan.ownershipReceipt = ProjectOwnershipReceipt{std::string(64, 'e'), {}, std::nullopt};
    return plan;
  }

  // A plan of every kind of change made against files it writes now: AGENTS.md updated, CLAUDE.md added,
  // old.md removed and the project's state file written, with the skill folder `.agents/skills/kept` only read.
  DeploymentPlan planOfEveryKind() const {
    writeFile(project / "AGENTS.md", "# rules\n");
    writeFile(project / "old.md", "old\n");
    writeFile(project / ".agents/skills/kept/SKILL.md", "kept\n");
    writeFile(staging / "AGENTS.md", "# rules\n\nmore\n");
    writeFile(staging / "CLAUDE.md", "# claude\n");
    writeFile(staging / "lumarc.json", "{\"a\":1}");
    DeploymentPlan made =
        plan({change("AGENTS.md"), change("CLAUDE.md"), change("old.md", true), change("lumarc.json", false, true)});
    made.observations = std::vector<PlannedObservation>{
        PlannedObservation(".agents/skills/kept", hashOf(project / ".agents/skills/kept"))};
    return made;
  }

  // What a user could see of the project and of its state files.
  std::pair<TreeSnapshot, TreeSnapshot> snapshot() const {
    return {TreeSnapshot::of(project), TreeSnapshot::of(dataRoot / "project-state")};
  }

  FileTransactionJournal journal(const Uuid& operationID) const {
    return decodeFileTransactionJournal(readFile(operations / operationID.string() / "journal.json"));
  }

  // The operation folders that hold a journal.
  std::vector<Uuid> operationsWithJournal() const {
    std::vector<Uuid> result;
    if (!fs::exists(operations)) return result;
    for (const auto& entry : fs::directory_iterator(operations)) {
      if (fs::exists(entry.path() / "journal.json")) result.push_back(*Uuid::parse(entry.path().filename().string()));
    }
    return result;
  }

  // Whether recovery finishes `journal` of `plan` instead of rolling it back: every step recorded "applied", or
  // "applying" with every step recorded "staged" or "applied" and its moves done (each target holds what the
  // plan wrote), as the siblings prove.
  bool committedAtRecovery(const FileTransactionJournal& journal, const DeploymentPlan& plan) const {
    if (journal.isCommitted()) return true;
    if (journal.state != "applying" || journal.steps.empty()) return false;
    for (const FileTransactionStep& step : journal.steps) {
      if (step.state != "staged" && step.state != "applied") return false;
    }
    for (const PlannedChange& change : plan.changes) {
      const auto expected = change.action == "remove" ? std::nullopt : change.afterHash;
      if (hashOf(targetOf(change.relativePath, change.scope.has_value())) != expected) return false;
    }
    return true;
  }

  // The transactions fsync every step; on a memory-backed folder the hundreds of runs of the crash tests take
  // seconds instead of minutes, and nothing they check depends on the medium.
  static bool preferMemoryBackedTemporaries(ScopedEnvironment& environment) {
    std::error_code error;
    if (!fs::is_directory("/dev/shm", error) || ::access("/dev/shm", W_OK) != 0) return false;
    environment.set("TMPDIR", "/dev/shm");
    return true;
  }

  ScopedEnvironment environment;
  const bool memoryBacked = preferMemoryBackedTemporaries(environment);
  TemporaryDirectory temporary;
  const fs::path project = temporary / "project";
  const fs::path dataRoot = temporary / "data";
  const fs::path operations = dataRoot / "operations";
  const fs::path versions = dataRoot / "versions";
  const fs::path staging = dataRoot / "staging" / "plan";
};

inline ::testing::AssertionResult sameTrees(const std::pair<TreeSnapshot, TreeSnapshot>& expected,
                                            const std::pair<TreeSnapshot, TreeSnapshot>& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << TreeSnapshot::differences(expected.first, actual.first)
                                       << TreeSnapshot::differences(expected.second, actual.second);
}

}  // namespace lumarc::testing
