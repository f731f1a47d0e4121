#pragma once

// A small world for project-plan tests: a data root with its staging, operations and versions folders, a
// project folder, catalog skills written as folders under the data root, a planner over them and the real
// executor to apply plans. Tests use the real stores throughout.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "LumarcCore/Projects/Deployment.hpp"
#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc::testing {

namespace fs = std::filesystem;

// The markers of the "project-rules" managed block in a rule file.
inline const std::string kRulesBegin = "<!-- lumarc:begin id=project-rules schema=1 -->";
inline const std::string kRulesEnd = "<!-- lumarc:end id=project-rules -->";

// The plan's change of `path`, or nullptr when the plan does not change it.
inline const PlannedChange* changeAt(const DeploymentPlan& plan, const std::string& path) {
  const auto found = std::find_if(plan.changes.begin(), plan.changes.end(),
                                  [&](const PlannedChange& change) { return change.relativePath == path; });
  return found == plan.changes.end() ? nullptr : &*found;
}

// Every file below a folder (links as "-> target"), for comparing whole trees before and after.
inline std::map<std::string, std::string> snapshotTree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(fs::symlink_status(root))) return tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      tree[relative] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      const auto perms = fs::status(it->path()).permissions();
      tree[relative] = readFile(it->path()) + ((perms & fs::perms::owner_exec) != fs::perms::none ? " [x]" : "");
    } else if (it->is_directory()) {
      tree[relative + "/"] = "";
    }
  }
  return tree;
}

class DeploymentWorld {
 public:
  DeploymentWorld() { fs::create_directories(project); }

  // A catalog skill whose folder lies at <data root>/repo/<slug-path>; its content hash is computed.
  SkillEntry addSkill(const std::string& id, const std::string& slug, std::map<std::string, std::string> files = {},
                      const std::string& folder = "") {
    if (files.empty()) files = {{"SKILL.md", "---\nname: " + slug + "\ndescription: test\n---\nbody of " + id + "\n"}};
    const std::string relative = "repo/" + (folder.empty() ? slug : folder);
    fs::remove_all(dataRoot / relative);
    for (const auto& [path, bytes] : files) writeFile(dataRoot / relative / path, bytes);
    SkillEntry entry;
    entry.id = id;
    entry.slug = slug;
    entry.declaredName = slug;
    entry.description = "test";
    entry.metadataReview = "not-schema-validated";
    entry.sourceId = "team";
    entry.path = relative;
    entry.contentHash = SkillAssetCopier::analyze(dataRoot / relative, FileManager()).contentHash;
    entry.fileCount = static_cast<std::int64_t>(files.size());
    entry.integrity = "snapshotted";
    entry.licenseReview = "required";
    catalog.entries.push_back(entry);
    return entry;
  }

  DeploymentPlanner planner() const {
    return DeploymentPlanner(catalog, dataRoot, dataRoot / "staging", dataRoot / "operations", skillSourceURLs,
                             dataRoot / "versions", FileManager(), [this] { return now; },
                             [this] { return nextPlanID(); });
  }

  DeploymentRequest request(std::vector<std::string> skills, std::vector<std::string> instructions = {},
                            std::vector<std::string> agents = {"claude-code", "codex"},
                            SkillInstallMethod method = SkillInstallMethod::copy, bool adopt = false) const {
    return DeploymentRequest(std::move(skills), std::move(instructions), std::move(agents), "project-rules", method,
                             adopt);
  }

  DeploymentPlan plan(const DeploymentRequest& request) const {
    return planner().makePlan(project, request, {}, fragments);
  }

  FileTransactionExecutor executor() const {
    return FileTransactionExecutor(dataRoot / "operations", dataRoot / "versions");
  }

  TransactionResult apply(const DeploymentPlan& plan) const {
    return executor().apply(plan, dataRoot / "staging" / plan.id.string());
  }

  // Plans and applies in one step.
  DeploymentPlan deploy(const DeploymentRequest& request) const {
    const DeploymentPlan made = plan(request);
    apply(made);
    return made;
  }

  bool stagingIsEmpty() const {
    const fs::path staging = dataRoot / "staging";
    return !fs::exists(staging) || fs::is_empty(staging);
  }

  TemporaryDirectory temp;
  fs::path dataRoot = temp / "data";
  fs::path project = temp / "project";
  CatalogDocument catalog;
  std::map<std::string, Path> skillSourceURLs;
  std::map<std::string, std::string> fragments = {{"base", "Be kind.\n"}, {"tests", "Write tests.\n"}};
  Date now = Date(std::chrono::seconds(1'700'000'000));

 private:
  Uuid nextPlanID() const {
    std::array<std::uint8_t, 16> bytes{};
    const auto count = ++planCount_;
    bytes[14] = static_cast<std::uint8_t>(count >> 8);
    bytes[15] = static_cast<std::uint8_t>(count);
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    return Uuid(bytes);
  }
  mutable int planCount_ = 0;
};

}  // namespace lumarc::testing
