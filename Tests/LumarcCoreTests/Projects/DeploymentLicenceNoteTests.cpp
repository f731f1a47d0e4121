// A project plan names each skill taken from a source whose own licence is not its source's, so that the
// licence line of the review says which licence holds for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "LumarcCore/Library/SkillLicense.hpp"
#include "LumarcCoreTests/Projects/DeploymentTestSupport.hpp"

namespace lumarc {
namespace {

TEST(DeploymentLicenceNote, APlanNamesTheSourceSkillsWhoseOwnLicenceDiffers) {
  testing::DeploymentWorld world;
  const std::string source = "source-" + std::string(64, 'a');
  const std::string mit = "MIT License\n\nCopyright (c) 2025 Someone\n";
  const SkillEntry docx = world.addSkill(
      source + "/0123456789ab/docx", "docx",
      {{"SKILL.md", "---\nname: docx\ndescription: d\nlicense: Proprietary. LICENSE.txt has complete terms\n---\n"},
       {"LICENSE.txt", "© 2025 Anthropic, PBC. All rights reserved.\n"},
       {"_source_licenses/LICENSE", mit}});
  world.catalog.entries.back().sourceId = source;
  const SkillEntry xlsx = world.addSkill(source + "/ba9876543210/xlsx", "xlsx",
                                         {{"SKILL.md", "---\nname: xlsx\ndescription: x\n---\n"},
                                          {"_source_licenses/LICENSE", mit}});
  world.catalog.entries.back().sourceId = source;

  const DeploymentPlan plan = world.plan(world.request({docx.id, xlsx.id}));
  std::vector<std::string> licenceNotes;
  std::copy_if(plan.warnings.begin(), plan.warnings.end(), std::back_inserter(licenceNotes),
               [](const std::string& note) { return note.find(ownLicenseNoteMiddle) != std::string::npos; });
  EXPECT_EQ(licenceNotes,
            std::vector<std::string>{docx.id + " 自带许可，与来源的许可不同：Proprietary. LICENSE.txt has complete terms。"});
}

}  // namespace
}  // namespace lumarc
