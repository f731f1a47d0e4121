/*
 * Pins the JSON form of planned observations and ownership receipts. Values are encoded to compact
 * text with sorted keys, compared with an exact string and, in the round-trip tests, parsed back
 * and compared with the original. Absent optionals are left out on writing and may be missing or
 * null on reading, while an empty string or empty map is a value of its own that must survive the
 * trip. Missing required keys and wrong types must end in a JsonDecodeError.
 */
#include "LumarcCore/Transactions/ProjectOwnership.hpp"

#include <gtest/gtest.h>

#include "LumarcCore/Support/Json.hpp"

namespace lumarc {
namespace {

// Sorted keys give each value one spelling, so the tests can compare whole strings; contentHash,
// for instance, comes out ahead of relativePath.
std::string compact(const Json& json) { return json::writeCompactSorted(json); }

// The last case matters most: an empty scope is written as "scope":"", so an encoder that skipped
// empty strings instead of absent ones would fail here.
TEST(PlannedObservation, EncodesOnlyPresentFieldsAndReadsBackEqual) {
  const struct {
    PlannedObservation observation;
    const char* json;
  } cases[] = {
      {PlannedObservation("CLAUDE.md", std::nullopt), R"({"relativePath":"CLAUDE.md"})"},
      {PlannedObservation("lumarc.json", "o1", "project-state"),
       R"({"contentHash":"o1","relativePath":"lumarc.json","scope":"project-state"})"},
      {PlannedObservation(".agents/skills/x", std::nullopt, ""), R"({"relativePath":".agents/skills/x","scope":""})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compact(Json(c.observation)), c.json);
    EXPECT_EQ(json::parse(c.json).get<PlannedObservation>(), c.observation) << c.json;
  }
}

TEST(PlannedObservation, NullOptionalsReadAsAbsentAndAMissingPathFails) {
  // Both nulls decode to nullopt, and the unknown key "extra" is passed over without an error.
  const auto decoded =
      json::parse(R"({"relativePath":"a","contentHash":null,"scope":null,"extra":1})").get<PlannedObservation>();
  EXPECT_EQ(decoded, PlannedObservation("a", std::nullopt));

  EXPECT_THROW(json::parse(R"({"contentHash":"h"})").get<PlannedObservation>(), JsonDecodeError);
  EXPECT_THROW(json::parse(R"({"relativePath":7})").get<PlannedObservation>(), JsonDecodeError);
  // Being optional excuses a missing or null scope, not one of another type.
  EXPECT_THROW(json::parse(R"({"relativePath":"a","scope":3})").get<PlannedObservation>(), JsonDecodeError);
}

TEST(PlannedObservation, AnAbsentScopeIsAValueOfItsOwn) {
  EXPECT_NE(PlannedObservation("a", "h"), PlannedObservation("a", "h", "project-state"));
  EXPECT_NE(PlannedObservation("a", "h", ""), PlannedObservation("a", "h"));
  // Absence must not compare equal to any text, not even to a word that might be used to print it.
  EXPECT_NE(PlannedObservation("a", std::nullopt), PlannedObservation("a", "nil"));
  // Constructor order is path, hash, scope.
  const PlannedObservation observation("p", "h", "s");
  // Three different letters expose a swap of hash and scope, which the compiler would accept
  // because both take strings.
  EXPECT_EQ(observation.relativePath, "p");
  EXPECT_EQ(observation.contentHash, "h");
  EXPECT_EQ(observation.scope, "s");
}

TEST(ProjectOwnershipReceipt, EncodesMapsAsObjectsAndLeavesAnAbsentRuleMapOut) {
  const ProjectOwnershipReceipt withoutRules{"l1", {}, std::nullopt};
  EXPECT_EQ(compact(Json(withoutRules)), R"({"lockHash":"l1","skillHashes":{}})");

  // Here the rule map is present but empty, so it has to appear as {} where the receipt above has
  // no ruleHashes key.
  const ProjectOwnershipReceipt full{"l1", {{".agents/skills/guide", "s1"}}, std::map<std::string, std::string>{}};
  EXPECT_EQ(compact(Json(full)), R"({"lockHash":"l1","ruleHashes":{},"skillHashes":{".agents/skills/guide":"s1"}})");
  EXPECT_EQ(json::parse(compact(Json(full))).get<ProjectOwnershipReceipt>(), full);
  EXPECT_EQ(json::parse(compact(Json(withoutRules))).get<ProjectOwnershipReceipt>(), withoutRules);
}

TEST(ProjectOwnershipReceipt, DecodingRules) {
  const auto nullRules =
      json::parse(R"({"lockHash":"l","skillHashes":{"a":"b"},"ruleHashes":null})").get<ProjectOwnershipReceipt>();
  EXPECT_FALSE(nullRules.ruleHashes.has_value());

  // Unlike ruleHashes, skillHashes is required: null is refused for it although the same null was
  // accepted above. The other texts cover missing keys, a non-string hash, an array or string in
  // place of a map, and a receipt that is no object.
  const char* unreadable[] = {
      R"({"lockHash":"l"})",
      R"({"skillHashes":{}})",
      R"({"lockHash":"l","skillHashes":null})",
      R"({"lockHash":"l","skillHashes":{"a":1}})",
      R"({"lockHash":"l","skillHashes":[]})",
      R"({"lockHash":"l","skillHashes":{},"ruleHashes":"x"})",
      R"(["l"])",
  };
  for (const char* text : unreadable) {
    EXPECT_THROW(json::parse(text).get<ProjectOwnershipReceipt>(), JsonDecodeError) << text;
  }
}

// What an append wrote before each block travels with the receipt; a record written before it was kept reads
// as absent, never as a refusal.
TEST(ProjectOwnershipReceipt, RuleSeparatorsAreOptional) {
  ProjectOwnershipReceipt receipt{"l", {}, std::map<std::string, std::string>{{"AGENTS.md#project-rules", "h"}}};
  // These escapes are real carriage returns and line feeds, while the raw literal below holds
  // backslash sequences; the writer must therefore escape the separator, and parsing must restore
  // the same bytes.
  receipt.ruleSeparators = std::map<std::string, std::string>{{"AGENTS.md#project-rules", "\r\n```\r\n"}};
  const std::string text = compact(Json(receipt));
  EXPECT_EQ(text, R"({"lockHash":"l","ruleHashes":{"AGENTS.md#project-rules":"h"},)"
                  R"("ruleSeparators":{"AGENTS.md#project-rules":"\r\n```\r\n"},"skillHashes":{}})");
  EXPECT_EQ(json::parse(text).get<ProjectOwnershipReceipt>(), receipt);
  const auto older = json::parse(R"({"lockHash":"l","skillHashes":{},"ruleHashes":{}})").get<ProjectOwnershipReceipt>();
  EXPECT_EQ(older.ruleSeparators, std::nullopt);
  // A separator map may be left out, but when present it must be an object.
  EXPECT_THROW(json::parse(R"({"lockHash":"l","skillHashes":{},"ruleSeparators":[]})").get<ProjectOwnershipReceipt>(),
               JsonDecodeError);
}

TEST(ProjectOwnershipReceipt, AbsentAndEmptyRuleMapsDiffer) {
  const ProjectOwnershipReceipt absent{"l", {{"a", "s"}}, std::nullopt};
  const ProjectOwnershipReceipt empty{"l", {{"a", "s"}}, std::map<std::string, std::string>{}};
  EXPECT_NE(absent, empty);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(absent, (ProjectOwnershipReceipt{"l", {{"a", "s"}}, std::nullopt}));
  EXPECT_NE(absent, (ProjectOwnershipReceipt{"l", {{"a", "t"}}, std::nullopt}));
}

}  // namespace
}  // namespace lumarc
