// A project folder replaced by a symbolic link between planning and apply: the approved plan must not write
// the project's rules, skills and state files into whatever the link leads to.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCoreTests/Projects/DeploymentTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::TreeSnapshot;
using testing::writeFile;

TEST(DeploymentRootSwap, ApplyRefusesAProjectFolderReplacedByALink) {
  struct Case {
    std::string name;
    std::function<fs::path(const testing::DeploymentWorld&)> linkTarget;
  };
  const std::vector<Case> cases = {
      {"the home folder", [](const testing::DeploymentWorld& world) { return world.temp / "home"; }},
      {"a version folder in the data root",
       [](const testing::DeploymentWorld& world) {
         for (const auto& entry : fs::directory_iterator(world.dataRoot / "versions")) {
           if (!entry.path().filename().string().starts_with(".")) return entry.path();
         }
         return fs::path();
       }},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    testing::DeploymentWorld world;
    world.addSkill("team/review", "review");
    writeFile(world.temp / "home" / ".bashrc", "export EDITOR=vi\n", 0600);
    const DeploymentPlan plan = world.plan(
        world.request({"team/review"}, {"base"}, {"claude-code", "codex"}, SkillInstallMethod::symlink));
    ASSERT_NE(testing::changeAt(plan, "AGENTS.md"), nullptr);

    const fs::path target = entry.linkTarget(world);
    const fs::path moved = world.temp / "project-moved";
    fs::rename(world.project, moved);
    fs::create_directory_symlink(target, world.project);
    {
      const DataRootLock lock(world.dataRoot);
    }  // the lock file exists before the snapshot, as after any run
    const auto snapshot = [&] {
      return std::vector<TreeSnapshot>{TreeSnapshot::of(target), TreeSnapshot::of(moved),
                                       TreeSnapshot::of(world.dataRoot), TreeSnapshot::of(world.project)};
    };
    const auto before = snapshot();

    EXPECT_EQ(testing::outcomeOf([&] { world.apply(plan); }),
              "PATH_OUTSIDE_ROOT|目标路径不安全：" + world.project.string());
    EXPECT_EQ(snapshot(), before) << "no rule file, skill folder or state file written anywhere";
  }
}

}  // namespace
}  // namespace lumarc
