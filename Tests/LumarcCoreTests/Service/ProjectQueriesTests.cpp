/*
 * Calls the facade first with a registered project that has nothing else, then with stored records
 * overwritten by unusable content, and compares error codes or whole "code|message" texts. In the
 * damage test the facade is built before the files are spoiled, so the errors come from reads made
 * at call time, not at construction.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc {
namespace {

using testing::codeThrownBy;
using testing::outcomeOf;
using testing::ServiceWorld;
using testing::writeFile;
namespace fs = std::filesystem;

class ProjectQueriesTest : public ServiceWorld {};

TEST_F(ProjectQueriesTest, AProjectWithoutDraftOrManifestWantsWhatItHas) {
  const LumarcService empty = service();
  EXPECT_TRUE(empty.projects().empty());

  const ProjectRegistration project = registerProject("app", {"claude-code"});
  const std::vector<ProjectServiceSummary> summaries = service().projects();
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].path, project.canonicalPath);
  EXPECT_EQ(summaries[0].agents, std::vector<std::string>{"claude-code"});
  EXPECT_EQ(summaries[0].desiredSkillIDs, summaries[0].observedSkillIDs);
  EXPECT_TRUE(summaries[0].instructionIDs.empty());
  EXPECT_EQ(summaries[0].lockStatus, "absent");
  // A missing lock is an ordinary "absent" status in the summary, but verifying objects against it
  // throws, because there is nothing to verify against.
  EXPECT_EQ(outcomeOf([&] { service().verifyProjectObjects(project.id); }), "PROJECT_LOCK_CORRUPT|项目锁无法读取：lumarc.lock.json");
}

TEST_F(ProjectQueriesTest, DamagedRecordsAreReportedByTheReadersThatNeedThem) {
  const SkillEntry skill = addPersonalSkill("mine");
  const LumarcService facade = service();
  // The skill search never fails: a damaged library only loses the origins.
  writeFile(dataRoot / "skills/index.json", "[]");
  // The skill is still found although the index holds an array, and an empty query matches it.
  EXPECT_EQ(facade.skills("", std::nullopt, false).size(), 1u);
  EXPECT_TRUE(facade.skills("nothing like it", std::nullopt, false).empty());

  const Uuid operation = Uuid::random();
  // The random ID gives a record that exists but stops after its first brace, so it is found and
  // fails to parse.
  writeFile(dataRoot / "operations" / operation.string() / "journal.json", "{");
  EXPECT_EQ(codeThrownBy([&] { facade.operationInspection(operation); }), "RECOVERY_REQUIRED");

  const Uuid preview = Uuid::random();
  writeFile(dataRoot / "cache/sources" / preview.string() / "preview.json", "{");
  const std::string corrupt = "SOURCE_PREVIEW_CORRUPT|来源预览记录无法读取：" +
                              (dataRoot / "cache/sources" / preview.string() / "preview.json").string();
  EXPECT_EQ(outcomeOf([&] { facade.sourcePreview(preview); }), corrupt);
  // Replacing an unreadable preview fails before any preview is made.
  EXPECT_EQ(outcomeOf([&] { facade.previewSource((temp / "nowhere").string(), std::nullopt, preview); }), corrupt);
  // Nothing was stored under this ID, so the plan is reported as missing rather than damaged.
  EXPECT_EQ(codeThrownBy([&] { facade.plan(Uuid::random()); }), "PLAN_NOT_FOUND");
}

}  // namespace
}  // namespace lumarc
