/*
 * Runs each listed writer against a data root that does not exist yet and checks that the root
 * ends up with mode 0700. Every case gets a temporary folder of its own, so no writer finds a root
 * that an earlier one made.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Transactions/ManagedSkillLink.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

// Whichever component is the first to write into a data root that does not exist yet, the data root comes
// into being private to its user.

namespace lumarc {
namespace {

using testing::modeOf;
using testing::TemporaryDirectory;

TEST(DataRootCreation, TheFirstWriterCreatesAPrivateDataRoot) {
  struct Case {
    std::string writer;
    std::function<void(const Path& dataRoot, const Path& scratch)> firstWrite;
  };
  const std::vector<Case> cases = {
      {"plan store",
       [](const Path& dataRoot, const Path&) {
         DeploymentPlan plan;
         plan.id = Uuid::random();
         plan.projectPath = "/work/demo";
         plan.digest = std::string(64, 'a');
         DeploymentPlanStore(dataRoot / "plans")
             .save(plan, (dataRoot / "staging" / plan.id.string()).string());
       }},
      {"pinned version folders",
       [](const Path& dataRoot, const Path& scratch) {
         // The source skill is written to the scratch folder, outside the data root, so `prepare`
         // is the first call here that is given a path below the root.
         testing::writeFile(scratch / "skill" / "SKILL.md", "---\nname: demo\n---\n");
         const std::string hash = SkillAssetCopier::analyze(scratch / "skill", FileManager()).contentHash;
         ManagedSkillLink::prepare(scratch / "skill", hash, dataRoot / "versions");
       }},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.writer);
    TemporaryDirectory temp;
    // Neither `home` nor `.ombrel` exists at this point, so the writer has to make the missing
    // parent as well as the root.
    const Path dataRoot = temp / "home" / ".ombrel";
    entry.firstWrite(dataRoot, temp / "scratch");
    EXPECT_EQ(modeOf(dataRoot), 0700u);
  }
}

}  // namespace
}  // namespace lumarc
