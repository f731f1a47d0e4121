#pragma once

// Stored plans of every kind with their staging folders, as the planners leave them, for the plan review's
// tests: made in memory (a fixed id, digest and expiry) with the staged copies written under a temporary
// folder and their hashes recorded in the changes. `save` puts one into the plan store of a data root, so
// that the model can list and approve it.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Plugins/PluginLifecycleRecords.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc::testing {

class PlanFixture {
 public:
  PlanFixture(std::filesystem::path root, std::string planType, Date createdAt) : root_(std::move(root)) {
    stored.plan.id = Uuid::random();
    stored.plan.projectPath = (root_ / "target").string();
    stored.plan.createdAt = createdAt;
    stored.plan.digest = std::string(64, 'd');
    if (!planType.empty()) stored.plan.metadata = std::map<std::string, std::string>{{"planType", planType}};
    stored.expiresAt = createdAt + std::chrono::seconds(600);
    stored.stagingPath = (root_ / "staging" / stored.plan.id.string()).string();
    std::filesystem::create_directories(stored.plan.projectPath);
    std::filesystem::create_directories(stored.stagingPath);
  }

  std::filesystem::path target() const { return stored.plan.projectPath; }
  std::filesystem::path staging() const { return stored.stagingPath; }

  PlanFixture& meta(const std::string& key, const std::string& value) {
    if (!stored.plan.metadata) stored.plan.metadata.emplace();
    (*stored.plan.metadata)[key] = value;
    return *this;
  }
  // A change whose new content is staged (its afterHash is the staged bytes' hash).
  PlanFixture& staged(const std::string& action, const std::string& relativePath, const std::string& bytes,
                      std::optional<std::string> beforeHash = std::nullopt) {
    writeFile(staging() / relativePath, bytes);
    stored.plan.changes.emplace_back(action, relativePath, std::move(beforeHash), Sha256::hex(bytes),
                                     summaryFor(action, relativePath));
    return *this;
  }
  // A change with the given hashes and nothing staged (a skill folder, a removal, a state file).
  PlanFixture& change(const std::string& action, const std::string& relativePath,
                      std::optional<std::string> beforeHash, std::optional<std::string> afterHash,
                      std::optional<std::string> scope = std::nullopt) {
    stored.plan.changes.emplace_back(action, relativePath, std::move(beforeHash), std::move(afterHash),
                                     summaryFor(action, relativePath), std::move(scope));
    return *this;
  }
  // The target's current file (for a removal of an MCP entry, shown from the file as it stands).
  std::string current(const std::string& relativePath, const std::string& bytes) {
    writeFile(target() / relativePath, bytes);
    return Sha256::hex(bytes);
  }
  PlanFixture& warning(const std::string& text) {
    stored.plan.warnings.push_back(text);
    return *this;
  }

  // Into the plan store under `dataRoot` (its plans folder), keeping id, digest and expiry.
  StoredDeploymentPlan save(const std::filesystem::path& dataRoot) const {
    const std::filesystem::path folder = dataRoot / "plans" / stored.plan.id.string();
    std::filesystem::create_directories(folder);
    Json json;
    to_json(json, stored);
    writeFile(folder / "plan.json", json.dump());
    return stored;
  }

  StoredDeploymentPlan stored;

 private:
  static std::string summaryFor(const std::string& action, const std::string& path) {
    return action + " " + path;
  }
  std::filesystem::path root_;
};

// The staged command file of a plugin plan, as the plugin planner writes it.
inline std::string pluginCommandBytes(const std::string& workingDirectory,
                                      std::vector<std::string> arguments) {
  PluginLifecycleCommand command;
  command.pluginID = "lint@market";
  command.workingDirectory = workingDirectory;
  command.executablePath = "/usr/local/bin/claude";
  command.arguments = std::move(arguments);
  return stagedCommandBytes(command);
}

}  // namespace lumarc::testing
