/*
 * Pins the texts and JSON shapes that the service's records show to callers. Errors are compared
 * by kind, code and message, while results and project summaries are encoded, decoded and compared
 * with the original. Keys are then erased from the encoded form to show which ones decoding
 * insists on.
 */
#include <gtest/gtest.h>

#include <string>

#include "LumarcCore/Records/LumarcServiceError.hpp"
#include "LumarcCore/Service/ServiceRecords.hpp"

namespace lumarc {
namespace {

TEST(LumarcServiceErrorCases, CodesAndMessagesCarryTheirPayload) {
  // The selection message names both the limit of 200 and the count it was given, so 201 (one too
  // many) and 0 (none) share a code and a kind and differ only in the last number.
  const struct {
    LumarcServiceError error;
    LumarcServiceError::Case kind;
    const char* code;
    const char* message;
  } rows[] = {
      {LumarcServiceError::invalidStagingPath("/tmp/elsewhere"), LumarcServiceError::Case::invalidStagingPath,
       "STAGING_INVALID", "计划 staging 路径不在允许目录内：/tmp/elsewhere"},
      {LumarcServiceError::tooManySelections(201), LumarcServiceError::Case::tooManySelections,
       "SELECTION_LIMIT_EXCEEDED", "一次最多选择 200 个 Skill，当前为 201 个。"},
      {LumarcServiceError::tooManySelections(0), LumarcServiceError::Case::tooManySelections,
       "SELECTION_LIMIT_EXCEEDED", "一次最多选择 200 个 Skill，当前为 0 个。"},
      {LumarcServiceError::unknownInstruction("base-zh"), LumarcServiceError::Case::unknownInstruction,
       "INSTRUCTION_NOT_FOUND", "找不到指令片段：base-zh"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(row.error.kind(), row.kind);
    EXPECT_EQ(row.error.code(), row.code);
    EXPECT_EQ(row.error.message(), row.message);
  }
  // Equality covers the payload as well as the kind: the same case with another path is a
  // different error.
  EXPECT_EQ(LumarcServiceError::invalidStagingPath("/a"), LumarcServiceError::invalidStagingPath("/a"));
  EXPECT_FALSE(LumarcServiceError::invalidStagingPath("/a") == LumarcServiceError::invalidStagingPath("/b"));
}

// The values are matched by position, and the last one is the message, left unset so that the test
// can check both forms.
ApplyServiceResult fileResult() {
  return {*Uuid::parse("0B6A8C4E-3F1D-4C2B-9A7E-5D4C3B2A1F00"),
          *Uuid::parse("1C7B9D5F-4A2E-4D3C-8B8F-6E5D4C3B2A11"),
          std::string(64, 'd'),
          {".agents/skills/mine", "AGENTS.md"},
          "/data/operations/0B6A8C4E-3F1D-4C2B-9A7E-5D4C3B2A1F00/journal.json",
          std::nullopt};
}

TEST(ApplyServiceResultJson, TheMessageIsWrittenOnlyWhenPresent) {
  ApplyServiceResult result = fileResult();
  const Json encoded = result;
  EXPECT_FALSE(encoded.contains("message"));
  EXPECT_EQ(encoded.at("operationID"), "0B6A8C4E-3F1D-4C2B-9A7E-5D4C3B2A1F00");
  // Decoding text without the key has to give back an unset message, or the two would not compare
  // equal.
  EXPECT_EQ(json::decode<ApplyServiceResult>(encoded), result);

  result.message = "宿主命令成功，回读已观察到目标状态。";
  EXPECT_EQ(json::decode<ApplyServiceResult>(Json(result)), result);

  // Unlike the message, the changed paths may not be left out, even when the rest of the record is
  // complete.
  Json withoutPaths = Json(result);
  withoutPaths.erase("changedPaths");
  EXPECT_THROW(json::decode<ApplyServiceResult>(withoutPaths), JsonDecodeError);
}

TEST(ProjectServiceSummaryJson, EveryKeyIsRequired) {
  ProjectServiceSummary summary;
  summary.id = *Uuid::parse("0B6A8C4E-3F1D-4C2B-9A7E-5D4C3B2A1F00");
  summary.name = "app";
  summary.path = "/work/app";
  summary.agents = {"codex"};
  summary.desiredSkillIDs = {"personal/a"};
  summary.observedSkillIDs = {"personal/a"};
  summary.lockStatus = "valid";
  summary.issues = {"a：内容漂移。"};
  summary.skillObservations = {{"codex", ".agents/skills/a", "personal/a", "managed", "matching"}};
  const Json encoded = summary;
  EXPECT_EQ(json::decode<ProjectServiceSummary>(encoded), summary);
  // Only nine fields are set above, so one left at its default is written too. The fixed count
  // also makes sure the loop below covers the full set of keys; adding a key means raising it.
  ASSERT_EQ(encoded.size(), 10u);
  for (const auto& [key, value] : encoded.items()) {
    SCOPED_TRACE(key);
    // A new copy for each round, so that exactly one key is missing and the exception can be
    // blamed on it.
    Json missing = encoded;
    missing.erase(key);
    EXPECT_THROW(json::decode<ProjectServiceSummary>(missing), JsonDecodeError);
  }
}

}  // namespace
}  // namespace lumarc
