#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "LumarcCore/Support/WorkerPool.hpp"
#include "LumarcCoreTests/Projects/DeploymentTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

// The planner reads skill sources and target folders on several threads: the plan, its digest, the journal
// of its apply and the first error must be the same with one thread as with eight.

namespace lumarc {
namespace {

using namespace lumarc::testing;

constexpr int kSkills = 24;

// kSkills skills of a few files each, the first half already deployed by `method`.
std::vector<std::string> setUp(DeploymentWorld& world, SkillInstallMethod method) {
  std::vector<std::string> ids;
  for (int skill = 0; skill < kSkills; ++skill) {
    const std::string slug = "skill-" + std::to_string(skill);
    world.addSkill("team/" + slug, slug,
                   {{"SKILL.md", "---\nname: " + slug + "\ndescription: test\n---\n"},
                    {"references/notes.md", std::string(3000 + skill * 97, static_cast<char>('a' + skill % 26))},
                    {"scripts/run.sh", "#!/bin/sh\necho " + slug + "\n"}});
    ids.push_back("team/" + slug);
  }
  world.deploy(world.request({ids.begin(), ids.begin() + kSkills / 2}, {"base"}, {"claude-code", "codex"}, method));
  return ids;
}

const Uuid kPlanID = *Uuid::parse("5A1E0C7D-2B4F-4E6A-9C8D-0F1E2D3C4B5A");

// One plan id for every plan, so that two plans of the same request are comparable byte for byte (the lock a
// plan stages names it); the staging folder of an earlier one is cleared first.
DeploymentPlan planWith(const DeploymentWorld& world, const DeploymentRequest& request, std::size_t threads) {
  fs::remove_all(world.dataRoot / "staging" / kPlanID.string());
  DeploymentPlanner planner = world.planner();
  planner.idGenerator = [] { return kPlanID; };
  planner.workerPool = WorkerPool(threads);
  return planner.makePlan(world.project, request, {}, world.fragments);
}

// A plan's changes and observations as text, for messages a person can read.
std::vector<std::string> summaryOf(const DeploymentPlan& plan) {
  std::vector<std::string> lines;
  for (const PlannedChange& change : plan.changes) {
    lines.push_back(change.action + " " + change.relativePath + " " + change.beforeHash.value_or("-") + " " +
                    change.afterHash.value_or("-"));
  }
  for (const PlannedObservation& observation : plan.observations.value_or(std::vector<PlannedObservation>{})) {
    lines.push_back("observed " + observation.relativePath + " " + observation.contentHash.value_or("-"));
  }
  return lines;
}

// The journal without what differs from one run to the next by design: identifiers, times, places.
std::vector<std::tuple<std::string, std::string, std::optional<std::string>, std::optional<std::string>, std::string>>
stepsOf(const FileTransactionJournal& journal) {
  std::vector<std::tuple<std::string, std::string, std::optional<std::string>, std::optional<std::string>, std::string>>
      steps;
  for (const FileTransactionStep& step : journal.steps) {
    steps.emplace_back(step.relativePath, std::string(step.action.text()), step.beforeHash, step.afterHash,
                       std::string(step.state.text()));
  }
  return steps;
}

TEST(DeploymentPlannerThreadsTest, OneAndEightThreadsMakeTheSamePlanAndJournal) {
  for (const SkillInstallMethod method : {SkillInstallMethod::copy, SkillInstallMethod::symlink}) {
    DeploymentWorld world;
    const auto ids = setUp(world, method);
    const auto request = world.request(ids, {"base", "tests"}, {"claude-code", "codex"}, method);
    const DeploymentPlan single = planWith(world, request, 1);
    const DeploymentPlan many = planWith(world, request, 8);
    EXPECT_EQ(single.digest, many.digest);
    EXPECT_EQ(summaryOf(single), summaryOf(many));
    EXPECT_TRUE(single.changes == many.changes && single.ownershipReceipt == many.ownershipReceipt);

    // Applied in turn on the same project (the first rolled back again), they journal the same steps.
    const auto first = world.apply(single);
    const auto firstJournal = decodeFileTransactionJournal(readFile(first.journalURL));
    world.executor().rollback(first.operationID);
    const auto second = world.apply(planWith(world, request, 8));
    const auto secondJournal = decodeFileTransactionJournal(readFile(second.journalURL));
    EXPECT_EQ(firstJournal.planDigest, secondJournal.planDigest);
    EXPECT_EQ(firstJournal.ownershipReceipt, secondJournal.ownershipReceipt);
    EXPECT_EQ(firstJournal.metadata, secondJournal.metadata);
    EXPECT_EQ(stepsOf(firstJournal), stepsOf(secondJournal));
  }
}

// The stored files, manifests and staged copies are written on the threads: the same files with the same
// bytes and modes, and nothing left under a temporary name, whatever their number.
TEST(DeploymentPlannerThreadsTest, OneAndEightThreadsStoreAndStageTheSameFiles) {
  DeploymentWorld world;
  const auto ids = setUp(world, SkillInstallMethod::copy);
  // A file of no bytes, and a folder holding nothing, which a staged copy keeps as a copy of the folder would.
  writeFile(world.dataRoot / "repo/skill-20/assets/.keep", "");
  fs::create_directories(world.dataRoot / "repo/skill-20/assets/empty");
  world.catalog.entries[20].contentHash =
      SkillAssetCopier::analyze(world.dataRoot / "repo/skill-20", FileManager()).contentHash;
  const auto request = world.request(ids, {"base"});
  std::vector<std::pair<TreeSnapshot, TreeSnapshot>> outcomes;
  for (const std::size_t threads : {1, 8}) {
    fs::remove_all(world.dataRoot / "objects");  // every file of the plan is stored anew
    const DeploymentPlan plan = planWith(world, request, threads);
    outcomes.emplace_back(TreeSnapshot::of(world.dataRoot / "objects"),
                          TreeSnapshot::of(world.dataRoot / "staging" / plan.id.string()));
  }
  EXPECT_EQ(outcomes[0].first, outcomes[1].first) << TreeSnapshot::differences(outcomes[0].first, outcomes[1].first);
  EXPECT_EQ(outcomes[0].second, outcomes[1].second)
      << TreeSnapshot::differences(outcomes[0].second, outcomes[1].second);
  for (const auto& [path, entry] : outcomes[1].first.entries()) {
    EXPECT_EQ(path.find(".tmp"), std::string::npos) << path;
  }
  // The staged copy of a skill is its source folder, file for file and folder for folder.
  for (const char* skillsRoot : {".claude/skills", ".agents/skills"}) {
    const auto staged = TreeSnapshot::of(world.dataRoot / "staging" / kPlanID.string() / skillsRoot / "skill-20");
    const auto source = TreeSnapshot::of(world.dataRoot / "repo/skill-20");
    EXPECT_EQ(staged, source) << TreeSnapshot::differences(source, staged);
  }
}

// Skills past the room a run has for folders held in memory are streamed from the disk instead: whichever way
// a skill went, what is stored and staged is its folder, byte for byte, and the plan is the same. (Trees are
// compared by their content hashes: five skills of 7 MiB are too large to hold as snapshots.)
TEST(DeploymentPlannerThreadsTest, SkillsPastTheRoomInMemoryAreStreamedWithTheSameResult) {
  DeploymentWorld world;
  std::vector<std::string> ids;
  for (int skill = 0; skill < 5; ++skill) {
    const std::string slug = "data-" + std::to_string(skill);
    std::string data((7u << 20) + static_cast<unsigned>(skill), '\0');  // together past the room
    for (std::size_t i = 0; i < data.size(); i += 4096) data[i] = static_cast<char>('a' + skill);
    world.addSkill("team/" + slug, slug, {{"SKILL.md", "---\nname: " + slug + "\ndescription: test\n---\n"},
                                          {"data.bin", data}});
    ids.push_back("team/" + slug);
  }
  const auto request = world.request(ids, {"base"});
  const auto hashOf = [](const fs::path& folder) { return SkillAssetCopier::analyze(folder, FileManager()).contentHash; };
  std::vector<std::vector<std::string>> outcomes;
  for (const std::size_t threads : {1, 8}) {
    fs::remove_all(world.dataRoot / "objects");
    const DeploymentPlan plan = planWith(world, request, threads);
    outcomes.push_back({plan.digest, hashOf(world.dataRoot / "objects"),
                        hashOf(world.dataRoot / "staging" / plan.id.string())});
    for (const std::string& id : ids) {
      const std::string slug = id.substr(5);
      for (const char* skillsRoot : {".claude/skills", ".agents/skills"}) {
        EXPECT_EQ(hashOf(world.dataRoot / "staging" / plan.id.string() / skillsRoot / slug),
                  hashOf(world.dataRoot / "repo" / slug))
            << slug;
      }
    }
  }
  EXPECT_EQ(outcomes[0], outcomes[1]);
}

// A deployed skill whose folder changed since is rebuilt from the store in its turn, which waits for what the
// skills before it wrote; the skills read ahead meanwhile are placed as read.
TEST(DeploymentPlannerThreadsTest, ASkillRebuiltFromTheStoreChangesNothingForTheOthers) {
  DeploymentWorld world;
  const auto ids = setUp(world, SkillInstallMethod::copy);
  writeFile(world.dataRoot / "repo/skill-2/SKILL.md", "changed after it was deployed\n");
  const auto request = world.request(ids, {"base", "tests"});
  const DeploymentPlan single = planWith(world, request, 1);
  const DeploymentPlan many = planWith(world, request, 8);
  EXPECT_EQ(single.digest, many.digest);
  EXPECT_EQ(summaryOf(single), summaryOf(many));
  // The rebuilt skill stays as deployed; the new ones are added from their folders.
  for (const PlannedChange& change : many.changes) EXPECT_NE(change.relativePath, ".claude/skills/skill-2");
  EXPECT_EQ(std::count_if(many.changes.begin(), many.changes.end(),
                          [](const PlannedChange& change) { return change.action == "add"; }),
            kSkills);
}

// By link, the new version folders are written from the bytes read ahead, on the threads: the same folders
// whatever their number, each its skill's source folder file for file and folder for folder.
TEST(DeploymentPlannerThreadsTest, OneAndEightThreadsWriteTheSameVersionFolders) {
  std::vector<TreeSnapshot> outcomes;
  for (const std::size_t threads : {1, 8}) {
    // A world each: the plan makes the version folders of the half not deployed yet.
    DeploymentWorld world;
    const auto ids = setUp(world, SkillInstallMethod::symlink);
    writeFile(world.dataRoot / "repo/skill-20/assets/.keep", "");
    fs::create_directories(world.dataRoot / "repo/skill-20/assets/empty");
    const std::string contentHash =
        SkillAssetCopier::analyze(world.dataRoot / "repo/skill-20", FileManager()).contentHash;
    world.catalog.entries[20].contentHash = contentHash;
    planWith(world, world.request(ids, {"base"}, {"claude-code", "codex"}, SkillInstallMethod::symlink), threads);
    outcomes.push_back(TreeSnapshot::of(world.dataRoot / "versions"));

    const auto source = TreeSnapshot::of(world.dataRoot / "repo/skill-20");
    const auto pinned = TreeSnapshot::of(world.dataRoot / "versions" / contentHash);
    EXPECT_EQ(pinned, source) << TreeSnapshot::differences(source, pinned);
    for (const auto& entry : fs::directory_iterator(world.dataRoot / "versions")) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    }
  }
  EXPECT_EQ(outcomes[0], outcomes[1]) << TreeSnapshot::differences(outcomes[0], outcomes[1]);
}

TEST(DeploymentPlannerThreadsTest, TheFirstErrorIsTheSameWithOneOrEightThreads) {
  DeploymentWorld world;
  const auto ids = setUp(world, SkillInstallMethod::copy);
  // A deployed folder edited by hand (skill 1, earlier in manifest order) and a source gone that the store never held (skill 20): one
  // thread meets the drift first, and so must eight.
  writeFile(world.project / ".claude/skills/skill-1/SKILL.md", "edited\n");
  fs::remove_all(world.dataRoot / "repo/skill-20");
  const auto request = world.request(ids, {"base"});
  const std::string single = outcomeOf([&] { planWith(world, request, 1); });
  EXPECT_NE(single, "ok");
  EXPECT_EQ(outcomeOf([&] { planWith(world, request, 8); }), single);
  EXPECT_EQ(single.substr(0, single.find('|')), "SKILL_MANAGED_DRIFT");
}

// The staged copy of skill 13 cannot be written, and skill 20's folder holds someone else's content. One thread
// writes skill 13's files before it comes to skill 20; eight write them while they place the skills after it,
// and must still report the write.
TEST(DeploymentPlannerThreadsTest, AFailedWriteComesBeforeTheErrorOfASkillPlacedAfterIt) {
  DeploymentWorld world;
  const auto ids = setUp(world, SkillInstallMethod::copy);
  fs::remove_all(world.dataRoot / "staging");  // what the applied plan staged
  // A file only skill 13 has: its staged copy is the one write that names it.
  writeFile(world.dataRoot / "repo/skill-13/only-here.md", "skill 13\n");
  world.catalog.entries[13].contentHash =
      SkillAssetCopier::analyze(world.dataRoot / "repo/skill-13", FileManager()).contentHash;
  writeFile(world.project / ".claude/skills/skill-20/SKILL.md", "someone else's\n");
  const auto request = world.request(ids, {"base"});
  const auto outcomeWith = [&](std::size_t threads) {
    DeploymentPlanner planner = world.planner();
    planner.workerPool = WorkerPool(threads);
    planner.fileManager = FileManager(FaultInjector::failingWhere([](std::string_view, const Path& path) {
      return path.string().find("/staging/") != std::string::npos && path.filename() == "only-here.md";
    }));
    return errnoThrownBy([&] { planner.makePlan(world.project, request, {}, world.fragments); });
  };
  EXPECT_EQ(outcomeWith(1), EIO);
  EXPECT_EQ(outcomeWith(8), EIO);
  EXPECT_TRUE(world.stagingIsEmpty());
  EXPECT_EQ(outcomeOf([&] { world.plan(request); }).substr(0, 21), "SKILL_TARGET_CONFLICT");
}

TEST(DeploymentPlannerThreadsTest, AStoredFileThatChangedIsReportedAlikeWithOneOrEightThreads) {
  DeploymentWorld world;
  const auto ids = setUp(world, SkillInstallMethod::copy);
  // Every stored file of the deployed skills damaged: re-planning stores the same files again and must notice.
  for (const auto& entry : fs::recursive_directory_iterator(world.dataRoot / "objects/sha256")) {
    if (!entry.is_regular_file()) continue;
    fs::permissions(entry.path(), fs::perms(0644));
    writeFile(entry.path(), "damaged");
  }
  const auto request = world.request(ids, {"base"});
  const std::string single = outcomeOf([&] { planWith(world, request, 1); });
  EXPECT_EQ(single.substr(0, single.find('|')), "OFFLINE_OBJECT_CORRUPT");
  EXPECT_EQ(outcomeOf([&] { planWith(world, request, 8); }), single);
}

}  // namespace
}  // namespace lumarc
