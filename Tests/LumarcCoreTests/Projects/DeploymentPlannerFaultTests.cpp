#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/WorkerPool.hpp"
#include "LumarcCoreTests/Projects/DeploymentTestSupport.hpp"

// A first plan writes stored files, manifests, version folders and staged copies, most of them on the planner's
// threads. With one thread the n-th write is always the same one, so a failure can be put at each of them in
// turn.

namespace lumarc {
namespace {

using namespace lumarc::testing;

DeploymentPlanner oneThreadPlanner(const DeploymentWorld& world, FileManager fileManager) {
  DeploymentPlanner planner = world.planner();
  planner.fileManager = std::move(fileManager);
  planner.workerPool = WorkerPool(1);
  return planner;
}

// Stored files that are not where their bytes say, or that are still under a temporary name.
std::vector<std::string> misplacedObjects(const fs::path& dataRoot) {
  std::vector<std::string> misplaced;
  const fs::path objects = dataRoot / "objects/sha256";
  if (!fs::exists(objects)) return misplaced;
  for (const auto& entry : fs::recursive_directory_iterator(objects)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().parent_path().filename().string() + entry.path().filename().string();
    if (SkillAssetCopier::sha256(readFile(entry.path())) != name) misplaced.push_back(entry.path().string());
  }
  const fs::path manifests = dataRoot / "objects/manifests";
  if (!fs::exists(manifests)) return misplaced;
  for (const auto& entry : fs::recursive_directory_iterator(manifests)) {
    if (entry.is_regular_file() && entry.path().extension() != ".json") misplaced.push_back(entry.path().string());
  }
  return misplaced;
}

std::vector<std::string> changesOf(const DeploymentPlan& plan) {
  std::vector<std::string> changes;
  for (const PlannedChange& change : plan.changes) changes.push_back(change.action + " " + change.relativePath);
  return changes;
}

// Version folders under a temporary name, or published under a name their content does not hash to.
std::vector<std::string> misplacedVersions(const fs::path& dataRoot) {
  std::vector<std::string> misplaced;
  const fs::path versions = dataRoot / "versions";
  if (!fs::exists(versions)) return misplaced;
  for (const auto& entry : fs::directory_iterator(versions)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") || SkillAssetCopier::analyze(entry.path(), FileManager()).contentHash != name) {
      misplaced.push_back(entry.path().string());
    }
  }
  return misplaced;
}

TEST(DeploymentPlannerFaultTest, AFailedWriteEndsThePlanAndLeavesNothingStagedOrHalfStored) {
  // By link, the new version folders are written with the stored files and must be whole or absent too.
  for (const SkillInstallMethod method : {SkillInstallMethod::copy, SkillInstallMethod::symlink}) {
    SCOPED_TRACE(method == SkillInstallMethod::copy ? "copy" : "link");
    DeploymentWorld world;
    std::vector<std::string> ids;
    for (const std::string slug : {"alpha", "beta", "gamma"}) {
      world.addSkill("team/" + slug, slug,
                     {{"SKILL.md", "---\nname: " + slug + "\ndescription: test\n---\n"},
                      {"references/notes.md", "notes of " + slug + "\n"},
                      {"references/shared.md", "the same in every skill\n"}});
      ids.push_back("team/" + slug);
    }
    const auto request = world.request(ids, {"base"}, {"claude-code", "codex"}, method);

    const auto counting = FaultInjector::counting();
    const DeploymentPlan complete =
        oneThreadPlanner(world, FileManager(counting)).makePlan(world.project, request, {}, world.fragments);
    const std::uint64_t operations = counting->operationCount();
    ASSERT_GT(operations, 30u);
    fs::remove_all(world.dataRoot / "staging" / complete.id.string());

    for (std::uint64_t failAt = 1; failAt <= operations; ++failAt) {
      SCOPED_TRACE(failAt);
      fs::remove_all(world.dataRoot / "objects");
      fs::remove_all(world.dataRoot / "versions");
      const DeploymentPlanner failing = oneThreadPlanner(world, FileManager(FaultInjector::failingAt(failAt)));
      EXPECT_EQ(errnoThrownBy([&] { failing.makePlan(world.project, request, {}, world.fragments); }), EIO);
      EXPECT_TRUE(world.stagingIsEmpty());
      EXPECT_EQ(misplacedObjects(world.dataRoot), std::vector<std::string>{});
      EXPECT_EQ(misplacedVersions(world.dataRoot), std::vector<std::string>{});
    }

    // What a failed plan stored is whole, and the next plan completes the store.
    EXPECT_EQ(changesOf(world.plan(request)), changesOf(complete));
    EXPECT_EQ(misplacedObjects(world.dataRoot), std::vector<std::string>{});
    EXPECT_EQ(misplacedVersions(world.dataRoot), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace lumarc
