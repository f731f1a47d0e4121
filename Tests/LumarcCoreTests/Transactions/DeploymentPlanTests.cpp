/*
 * Pins the exact text a plan's digest is computed from, the digests themselves, and the JSON form
 * of plans, changes and install methods. `workedExample` supplies the digest tests directly and
 * the JSON tests through `samplePlan`, so editing one of its values moves the pinned text and
 * digest and alters the sample plan too. The digest tests edit copies of an input and compare the
 * results; the JSON tests encode a value, damage or strip the encoded form, and decode it again.
 */
#include "LumarcCore/Transactions/DeploymentPlan.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "LumarcCore/Projects/Deployment.hpp"
#include "LumarcCore/Transactions/DeploymentPlanDigest.hpp"
#include "LumarcCore/Support/Json.hpp"

namespace lumarc {
namespace {

using StringMap = std::map<std::string, std::string>;

// Everything calculateDigest reads, so that a test can change one input at a time.
struct DigestInput {
  std::string projectPath;
  std::string manifestDigest;
  std::vector<PlannedChange> changes;
  std::vector<std::string> selectedSkills;
  std::optional<StringMap> metadata;
  std::optional<ProjectOwnershipReceipt> ownershipReceipt;
  std::optional<std::vector<PlannedObservation>> observations;

  // Takes the same seven values in the same order as `digest()`, so when a pinned digest no longer
  // matches, the text shows which line moved.
  std::string text() const {
    return planDigestText(projectPath, manifestDigest, changes, selectedSkills, metadata, ownershipReceipt,
                          observations);
  }
  std::string digest() const {
    return DeploymentPlanner::calculateDigest(projectPath, manifestDigest, changes, selectedSkills, metadata,
                                              ownershipReceipt, observations);
  }
};

// Holds both forms of the optional parts: a change with no before hash and no scope next to one
// with both, and an observation without hash or scope next to one with both. The skills are given
// as review, guide, so the expected `skills=guide,review` shows that they are sorted.
DigestInput workedExample() {
  return DigestInput{
      "/work/demo",
      "sha256:aa",
      {PlannedChange("add", ".agents/skills/review", std::nullopt, "c1", "新增 review"),
       PlannedChange("update", "lumarc.lock.json", "b2", "c2", "更新锁文件", "project-state")},
      {"review", "guide"},
      StringMap{{"planType", "skill-deployment"}, {"projectStateStorage", "application-v1"}},
      ProjectOwnershipReceipt{"l1",
                              {{".claude/skills/guide", "s1"}, {".agents/skills/guide", "s1"}},
                              StringMap{{"AGENTS.md", "r1"}}},
      std::vector<PlannedObservation>{PlannedObservation("CLAUDE.md", std::nullopt),
                                      PlannedObservation("lumarc.json", "o1", "project-state")},
  };
}

TEST(PlanDigest, ReproducesTheWorkedProjectPlan) {
  const DigestInput input = workedExample();
  // Changes and observations keep the order they were given in. A scope gets a line of its own
  // just before the entry it belongs to, an entry without one gets no such line, and an absent
  // hash prints as `nil`. The summaries, such as the one for review, appear nowhere.
  EXPECT_EQ(input.text(),
            "project=/work/demo\n"
            "manifest=sha256:aa\n"
            "skills=guide,review\n"
            "add|.agents/skills/review|nil|c1\n"
            "scope|project-state\n"
            "update|lumarc.lock.json|b2|c2\n"
            "meta|planType|skill-deployment\n"
            "meta|projectStateStorage|application-v1\n"
            "ownership-lock|l1\n"
            "ownership|.agents/skills/guide|s1\n"
            "ownership|.claude/skills/guide|s1\n"
            "rule-ownership|AGENTS.md|r1\n"
            "observe|CLAUDE.md|nil\n"
            "observe-scope|project-state\n"
            "observe|lumarc.json|o1\n");
  EXPECT_EQ(input.digest(), "177f1f2176e77f522ec36b5ab8df06c47fc618a7144d062d91a2121fae6608ca");
}

TEST(PlanDigest, ReproducesTheSmallestInput) {
  const DigestInput input{"/p", "", {}, {}, std::nullopt, std::nullopt, std::nullopt};
  // The three header lines are printed even when their values are empty, while absent optionals
  // add no line at all.
  EXPECT_EQ(input.text(), "project=/p\nmanifest=\nskills=\n");
  EXPECT_EQ(input.digest(), "ebab404820fbbf1e376991d982f3497b18268444568ec088eb0657d12c3679a0");
  // Empty containers add nothing either.
  const DigestInput empties{"/p", "", {}, {}, StringMap{}, std::nullopt, std::vector<PlannedObservation>{}};
  EXPECT_EQ(empties.digest(), input.digest());
}

TEST(PlanDigest, CoversWhatCountsAndNothingElse) {
  // Each row edits one input. Order counts for changes and observations but not for the selected
  // skills, yet a second `guide` must still count, so the selection is sorted without dropping
  // duplicates. An absent before hash and the text `nil` both print
  // `add|.agents/skills/review|nil|c1`, hence the same digest. Emptying the rule map removes the
  // `rule-ownership|AGENTS.md|r1` line, hence a different one.
  const struct {
    const char* name;
    std::function<void(DigestInput&)> change;
    // True when the edit must leave the digest as it was.
    bool sameDigest;
  } cases[] = {
      {"selection reordered", [](DigestInput& in) { in.selectedSkills = {"guide", "review"}; }, true},
      {"summary of a change", [](DigestInput& in) { in.changes[0].unifiedDiff = "other"; }, true},
      {"absent hash written as the text nil", [](DigestInput& in) { in.changes[0].beforeHash = "nil"; }, true},
      {"empty rule map instead of one entry",
       [](DigestInput& in) { in.ownershipReceipt->ruleHashes = StringMap{}; }, false},
      {"changes reordered", [](DigestInput& in) { std::swap(in.changes[0], in.changes[1]); }, false},
      {"observations reordered",
       [](DigestInput& in) { std::swap((*in.observations)[0], (*in.observations)[1]); }, false},
      {"observation scope dropped", [](DigestInput& in) { (*in.observations)[1].scope.reset(); }, false},
      {"change scope dropped", [](DigestInput& in) { in.changes[1].scope.reset(); }, false},
      {"after hash", [](DigestInput& in) { in.changes[0].afterHash = "c9"; }, false},
      {"action", [](DigestInput& in) { in.changes[0].action = "update"; }, false},
      {"metadata value", [](DigestInput& in) { (*in.metadata)["planType"] = "x"; }, false},
      {"manifest digest", [](DigestInput& in) { in.manifestDigest = "sha256:ab"; }, false},
      {"project path", [](DigestInput& in) { in.projectPath = "/work/demo2"; }, false},
      {"receipt dropped", [](DigestInput& in) { in.ownershipReceipt.reset(); }, false},
      {"lock hash", [](DigestInput& in) { in.ownershipReceipt->lockHash = "l2"; }, false},
      {"skill hash", [](DigestInput& in) { in.ownershipReceipt->skillHashes[".claude/skills/guide"] = "s2"; }, false},
      {"duplicate selection kept", [](DigestInput& in) { in.selectedSkills.push_back("guide"); }, false},
  };
  const std::string base = workedExample().digest();
  for (const auto& c : cases) {
    // A fresh copy for each row keeps edits from adding up. The edits dereference the optionals
    // and index the lists unchecked, so the worked example must keep its metadata, its receipt and
    // at least two changes and two observations.
    DigestInput input = workedExample();
    c.change(input);
    EXPECT_EQ(input.digest() == base, c.sameDigest) << c.name;
  }
}

TEST(PlanDigest, AbsentAndEmptyRuleMapsPrintTheSameAndAnEmptyReceiptStillPrintsItsLock) {
  // A receipt without skill hashes still prints `ownership-lock|l`, which sets it apart from
  // having no receipt.
  DigestInput absent{"/p", "", {}, {}, std::nullopt, ProjectOwnershipReceipt{"l", {}, std::nullopt}, std::nullopt};
  DigestInput empty = absent;
  empty.ownershipReceipt->ruleHashes = StringMap{};
  EXPECT_EQ(absent.text(), "project=/p\nmanifest=\nskills=\nownership-lock|l\n");
  EXPECT_EQ(absent.digest(), empty.digest());
}

TEST(PlanDigest, ValuesAreNeitherTrimmedNorEscaped) {
  // The scope here is present but empty, so it prints `scope|`, where an absent scope would print
  // nothing. The metadata value ends in a newline of its own, which is followed by the line's
  // newline and leaves a blank line in the text.
  DigestInput input{"/p", "", {PlannedChange("add", "a|b", std::nullopt, std::nullopt, "", "")}, {"a,b"},
                    StringMap{{"k", " v\n"}}, std::nullopt, std::nullopt};
  EXPECT_EQ(input.text(), "project=/p\nmanifest=\nskills=a,b\nscope|\nadd|a|b|nil|nil\nmeta|k| v\n\n");

  // Skills b and a are sorted and joined with a comma into `a,b`, the same text as the single
  // skill named `a,b`, so both selections give one digest.
  DigestInput split = input;
  split.selectedSkills = {"b", "a"};
  EXPECT_EQ(split.digest(), input.digest());
}

TEST(PlanDigest, SortsByTheSystemTextOrderNotByBytes) {
  // "e" + combining acute composes to U+00E9, which sorts after "f"; its raw bytes would sort before it.
  const std::string decomposed = "e\xCC\x81";
  // `StringMap` iterates in byte order, with the decomposed key before `f`, so the expected
  // `meta|f|2` first shows that the keys are sorted again for printing. Composition only decides
  // the order: the printed text keeps the decomposed bytes. Upper case still comes before lower
  // case, as in `B,a,ab`.
  DigestInput input{"/p",
                    "",
                    {},
                    {decomposed, "f", "B", "a", "ab"},
                    StringMap{{decomposed, "1"}, {"f", "2"}},
                    ProjectOwnershipReceipt{"l", {{decomposed, "s"}, {"f", "t"}}, std::nullopt},
                    std::nullopt};
  EXPECT_EQ(input.text(), "project=/p\nmanifest=\nskills=B,a,ab,f," + decomposed +
                              "\nmeta|f|2\nmeta|" + decomposed + "|1\nownership-lock|l\nownership|f|t\nownership|" +
                              decomposed + "|s\n");
}

DeploymentPlan samplePlan() {
  DeploymentPlan plan;
  // The parse results here and for the date are dereferenced unchecked, so both literals must stay
  // valid.
  plan.id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  plan.projectPath = "/work/demo";
  plan.createdAt = *parseIsoDate("2026-01-02T03:04:05Z");
  plan.digest = workedExample().digest();
  plan.changes = workedExample().changes;
  plan.warnings = {"注意"};
  plan.metadata = workedExample().metadata;
  plan.ownershipReceipt = workedExample().ownershipReceipt;
  plan.observations = workedExample().observations;
  return plan;
}

TEST(DeploymentPlanJson, RoundTripsAndLeavesAbsentOptionalsOut) {
  const DeploymentPlan full = samplePlan();
  const Json encoded = full;
  EXPECT_EQ(encoded["id"], "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(encoded["createdAt"], "2026-01-02T03:04:05Z");
  // Goes through written text rather than only the `Json` value, so the writer and the parser are
  // covered too.
  EXPECT_EQ(json::parse(json::writePrettySorted(encoded)).get<DeploymentPlan>(), full);

  DeploymentPlan bare = full;
  bare.metadata.reset();
  bare.ownershipReceipt.reset();
  bare.observations.reset();
  const Json bareJson = bare;
  for (const char* key : {"metadata", "ownershipReceipt", "observations"}) EXPECT_FALSE(bareJson.contains(key));
  EXPECT_EQ(bareJson.get<DeploymentPlan>(), bare);

  // Reading accepts more than writing produces: a null optional counts as absent, and an unknown
  // key is ignored.
  Json withNulls = bareJson;
  withNulls["metadata"] = nullptr;
  withNulls["ownershipReceipt"] = nullptr;
  withNulls["observations"] = nullptr;
  withNulls["unknown"] = 1;
  EXPECT_EQ(withNulls.get<DeploymentPlan>(), bare);
}

TEST(DeploymentPlanJson, RequiredKeysAndTypes) {
  const Json good = samplePlan();
  // `samplePlan` never sets `isApplied`, yet the key must be written with its default, because
  // reading refuses a plan without it.
  for (const char* key : {"id", "projectPath", "createdAt", "digest", "changes", "warnings", "isApplied"}) {
    Json missing = good;
    missing.erase(key);
    EXPECT_THROW(missing.get<DeploymentPlan>(), JsonDecodeError) << "missing " << key;
    Json null = good;
    null[key] = nullptr;
    EXPECT_THROW(null.get<DeploymentPlan>(), JsonDecodeError) << "null " << key;
  }
  // Each value breaks one rule: the date lacks its `T` and `Z`, `"false"` is a string and not a
  // boolean, a warning is a number, and an observation is an object with no keys.
  const std::pair<const char*, Json> wrong[] = {
      {"id", "not-a-uuid"}, {"createdAt", "2026-01-02 03:04:05"}, {"isApplied", "false"},
      {"warnings", Json::array({1})}, {"observations", Json::array({Json::object()})},
  };
  for (const auto& [key, value] : wrong) {
    Json bad = good;
    bad[key] = value;
    EXPECT_THROW(bad.get<DeploymentPlan>(), JsonDecodeError) << key;
  }
}

TEST(PlannedChangeJson, OptionalFieldsAndConstructorOrder) {
  const PlannedChange bare("remove", "AGENTS.md", std::nullopt, std::nullopt, "删除");
  EXPECT_EQ(json::writeCompactSorted(Json(bare)), R"({"action":"remove","relativePath":"AGENTS.md","unifiedDiff":"删除"})");

  // The before hash comes ahead of the after hash. Both have the same type, so swapping them would
  // still compile; the distinct values `b` and `a` make a swap show up.
  const PlannedChange scoped("update", "lumarc.lock.json", "b", "a", "d", "project-state");
  EXPECT_EQ(scoped.scope, "project-state");
  EXPECT_EQ(scoped.beforeHash, "b");
  EXPECT_EQ(scoped.afterHash, "a");
  EXPECT_EQ(Json(scoped).get<PlannedChange>(), scoped);

  // `scope` and `beforeHash` are null and `afterHash` is left out, and all three read as absent.
  // An empty `unifiedDiff` is accepted, whereas a missing one is refused below.
  EXPECT_EQ(json::parse(R"({"action":"add","relativePath":"x","unifiedDiff":"","scope":null,"beforeHash":null})")
                .get<PlannedChange>(),
            PlannedChange("add", "x", std::nullopt, std::nullopt, ""));
  for (const char* text : {R"({"relativePath":"x","unifiedDiff":""})", R"({"action":"add","unifiedDiff":""})",
                           R"({"action":"add","relativePath":"x"})", R"({"action":null,"relativePath":"x","unifiedDiff":""})"}) {
    EXPECT_THROW(json::parse(text).get<PlannedChange>(), JsonDecodeError) << text;
  }
}

TEST(PlanType, MissingMetadataOrKeyMeansAProjectPlan) {
  DeploymentPlan plan;
  EXPECT_EQ(planTypeOf(plan), "skill-deployment");
  // Metadata that is present but has no `planType` key falls back to the same default as no
  // metadata.
  plan.metadata = StringMap{{"mcpAction", "upsert"}};
  EXPECT_EQ(planTypeOf(plan), "skill-deployment");
  plan.metadata = StringMap{{"planType", "mcp-configuration"}};
  EXPECT_EQ(planTypeOf(plan), "mcp-configuration");
}

TEST(SkillInstallMethod, RawValuesAreExactAndJsonRefusesOthers) {
  EXPECT_EQ(parseSkillInstallMethod("symlink"), SkillInstallMethod::symlink);
  EXPECT_EQ(parseSkillInstallMethod("copy"), SkillInstallMethod::copy);
  // Matching is exact in case and spacing, and an unmatched text gives an empty result here,
  // whereas decoding from JSON throws.
  for (const char* other : {"Symlink", "COPY", "", "link", " copy"}) EXPECT_FALSE(parseSkillInstallMethod(other));
  for (SkillInstallMethod method : kAllSkillInstallMethods) {
    EXPECT_EQ(Json(method).get<SkillInstallMethod>(), method);
  }
  EXPECT_EQ(Json(SkillInstallMethod::copy), "copy");
  EXPECT_THROW(Json("hardlink").get<SkillInstallMethod>(), JsonDecodeError);
  EXPECT_THROW(Json(1).get<SkillInstallMethod>(), JsonDecodeError);
}

TEST(DeploymentRequest, ConstructorTakesTheInstallMethodBeforeTheTakeOverFlag) {
  const DeploymentRequest request({"b", "a"}, {"rules"}, {"codex"}, "project-rules", SkillInstallMethod::copy, true);
  EXPECT_EQ(request.installMethod, SkillInstallMethod::copy);
  EXPECT_TRUE(request.adoptExistingSkills);
  // Only the flag differs between the two requests, so the inequality shows that comparison takes
  // it into account.
  DeploymentRequest other = request;
  other.adoptExistingSkills = false;
  EXPECT_NE(other, request);
}

}  // namespace
}  // namespace lumarc
