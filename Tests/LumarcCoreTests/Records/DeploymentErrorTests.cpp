/*
 * Pins what each deployment error reports: its kind, stable code, message and optional payload.
 * One table of expected rows drives the main test, which compares every row with both the error
 * object and the static lookups by kind, then checks that the table is complete. The remaining
 * tests cover how a payload joins the message, what equality compares, and how an error behaves
 * when caught through its coded base type.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "LumarcCore/Records/DeploymentError.hpp"

namespace lumarc {
namespace {

using Case = DeploymentError::Case;

// The expected kind is stored beside the error, so kind() is checked against a value that does not
// come from the error itself.
struct Row {
  DeploymentError error;
  Case kind;
  const char* code;
  const char* message;
};

// Every case with the exact code and message the application shows; payload cases carry "P".
std::vector<Row> allCases() {
  // The literal after each factory's full-width colon must end in the same "P" that was passed in.
  // The last four rows take no argument, and their messages are fixed sentences.
  return {
      {DeploymentError::skillNotFound("P"), Case::skillNotFound, "SKILL_NOT_FOUND", "找不到 Skill：P"},
      {DeploymentError::skillBlocked("P"), Case::skillBlocked, "SKILL_BLOCKED",
       "Skill 含阻塞问题，不能部署：P"},
      {DeploymentError::pathOutsideRoot("P"), Case::pathOutsideRoot, "PATH_OUTSIDE_ROOT",
       "目标路径超出项目根目录：P"},
      {DeploymentError::skillSourceMissing("P"), Case::skillSourceMissing, "SKILL_SOURCE_MISSING",
       "Skill 快照不存在或不是目录：P"},
      {DeploymentError::skillSourceChanged("P"), Case::skillSourceChanged, "SKILL_SOURCE_CHANGED",
       "Skill 快照在生成计划后发生变化：P"},
      {DeploymentError::invalidMarkerID("P"), Case::invalidMarkerID, "RULE_MARKER_INVALID",
       "受管块 ID 无效：P"},
      {DeploymentError::planNotFound("P"), Case::planNotFound, "PLAN_NOT_FOUND", "找不到计划：P"},
      {DeploymentError::symlinkDetected("P"), Case::symlinkDetected, "PATH_SYMLINK",
       "目标路径包含符号链接，管理器拒绝写入：P"},
      {DeploymentError::projectNotFound("P"), Case::projectNotFound, "PROJECT_NOT_FOUND",
       "项目根目录不存在：P"},
      {DeploymentError::unsupportedAgent("P"), Case::unsupportedAgent, "AGENT_UNSUPPORTED",
       "不支持的目标 agent：P"},
      {DeploymentError::instructionNotFound("P"), Case::instructionNotFound, "INSTRUCTION_NOT_FOUND",
       "找不到指令片段：P"},
      {DeploymentError::unmanagedSkillConflict("P"), Case::unmanagedSkillConflict, "SKILL_TARGET_CONFLICT",
       "目标技能不是鸾匣管理的内容，不能覆盖：P"},
      {DeploymentError::managedSkillDrift("P"), Case::managedSkillDrift, "SKILL_MANAGED_DRIFT",
       "受管技能已被修改，需先处理差异：P"},
      {DeploymentError::unmanagedRuleConflict("P"), Case::unmanagedRuleConflict, "RULE_TARGET_CONFLICT",
       "已有同标记规则不属于鸾匣，不能替换：P"},
      {DeploymentError::managedRuleDrift("P"), Case::managedRuleDrift, "RULE_MANAGED_DRIFT",
       "受管规则已被修改，需先处理差异：P"},
      {DeploymentError::noChanges(), Case::noChanges, "PLAN_NO_CHANGES", "计划没有可执行的变更。"},
      {DeploymentError::planDigestMismatch(), Case::planDigestMismatch, "PLAN_DIGEST_MISMATCH",
       "计划内容与 digest 不一致。"},
      {DeploymentError::planAlreadyApplied(), Case::planAlreadyApplied, "PLAN_ALREADY_APPLIED",
       "计划已经执行，不能重复应用。"},
      {DeploymentError::invalidPlan(), Case::invalidPlan, "PLAN_INVALID", "计划不完整或已过期。"},
  };
}

TEST(DeploymentError, EveryCaseHasItsCodeAndMessage) {
  // A set counts a repeated kind once, so a duplicated row cannot make up for a missing one.
  std::set<Case> seen;
  for (const Row& row : allCases()) {
    // Names the row in any failure, since all rows share the same assertions.
    SCOPED_TRACE(row.code);
    EXPECT_EQ(row.error.kind(), row.kind);
    EXPECT_EQ(row.error.code(), row.code);
    EXPECT_EQ(DeploymentError::codeOf(row.kind), row.code);
    EXPECT_STREQ(row.error.what(), row.message);
    // Holds in both directions: a payload where the kind declares none fails just like a missing
    // one.
    EXPECT_EQ(row.error.payload().has_value(), DeploymentError::hasPayload(row.kind));
    if (row.error.payload()) {
      EXPECT_EQ(*row.error.payload(), "P");
    }
    seen.insert(row.kind);
  }
  // Relies on the enumerators running from zero without gaps and on invalidPlan being the last.
  // With 19 rows, invalidPlan must have the value 18. A case placed after it means naming the new
  // last enumerator here.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(Case::invalidPlan) + 1)
      << "a case is missing from the table";
}

TEST(DeploymentError, PayloadFollowsTheTextDirectlyAndNeverEntersTheCode) {
  const auto a = DeploymentError::projectNotFound("/tmp/x");
  const auto b = DeploymentError::projectNotFound("/tmp/y");
  EXPECT_STREQ(a.what(), "项目根目录不存在：/tmp/x");
  EXPECT_EQ(a.code(), b.code());
  // An empty payload leaves the message ending at its colon, with no placeholder.
  EXPECT_EQ(DeploymentError::skillNotFound("").message(), "找不到 Skill：");
}

TEST(DeploymentError, EqualityIsCaseAndPayload) {
  EXPECT_EQ(DeploymentError::projectNotFound("/a"), DeploymentError::projectNotFound("/a"));
  EXPECT_FALSE(DeploymentError::projectNotFound("/a") == DeploymentError::projectNotFound("/b"));
  // Same payload and a shared code family does not make two cases equal.
  EXPECT_FALSE(DeploymentError::symlinkDetected("/a") == DeploymentError::pathOutsideRoot("/a"));
  EXPECT_EQ(DeploymentError::noChanges(), DeploymentError::noChanges());
}

TEST(DeploymentError, IsCaughtAsACodedError) {
  try {
    throw DeploymentError::skillSourceMissing("/skills/review");
  } catch (const LumarcCodedError& error) {
    EXPECT_EQ(error.code(), "SKILL_SOURCE_MISSING");
    EXPECT_EQ(error.message(), "Skill 快照不存在或不是目录：/skills/review");
    const auto* deployment = dynamic_cast<const DeploymentError*>(&error);
    // Stops the test here on a failed cast, before the pointer is used.
    ASSERT_NE(deployment, nullptr);
    EXPECT_EQ(deployment->payload(), "/skills/review");
  }
}

}  // namespace
}  // namespace lumarc
