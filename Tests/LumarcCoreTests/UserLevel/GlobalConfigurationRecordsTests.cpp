/*
 * Pins the stored form of the user-level records: what GlobalConfigurationManager::encode writes,
 * what the JSON decoder reads back and what it refuses with JsonDecodeError. richState feeds the
 * round trip, while smaller hand-written documents cover absent and malformed fields. The
 * remaining tests fix strings that must not drift: restore mode names, error codes with their
 * messages, and the names accepted for skill folders.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumarcCore/UserLevel/GlobalConfigurationError.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationRecords.hpp"

namespace lumarc {
namespace {

// The two managed entries complement each other: the skill has a baseline id and hash but no
// rules, the rules file has rules but no baseline. Together they take every optional of an entry
// through the round trip both present and absent. The byte string needs its explicit length of 7
// (old, CR, LF, NUL, 0xff), since a plain literal would end at the NUL.
GlobalConfigurationState richState() {
  GlobalConfigurationState state;
  state.revision = *Uuid::parse("0f8a3c2e-1111-4222-8333-444455556666");
  state.host = MCPHost::claudeCode;
  state.skillsPath = "/Users/张/.claude/skills";
  state.rulesPath = "/Users/张/.claude/CLAUDE.md";
  state.selection = {{"team/b", "team/a"}, {"base"}, SkillInstallMethod::copy};
  state.managed["/Users/张/.claude/skills/a"] = {"1111", Uuid::random(), "2222", std::nullopt, std::nullopt};
  // Rule bytes are kept as bytes: a carriage return, a NUL and a byte that is no UTF-8 survive.
  state.managed["/Users/张/.claude/CLAUDE.md"] = {"3333", std::nullopt, std::nullopt, std::string("old\r\n\0\xff", 7),
                                                 "new text"};
  return state;
}

TEST(GlobalConfigurationRecords, TheStateEncodingIsCanonical) {
  // One baseline id is random, so the state is kept and compared with itself; a second richState()
  // would not be equal.
  const GlobalConfigurationState state = richState();
  const std::string bytes = GlobalConfigurationManager::encode(state);
  EXPECT_NE(bytes.back(), '\n');
  // The id was parsed from lower case, so finding it in upper case shows that the encoder sets the
  // case, not the input.
  EXPECT_NE(bytes.find("\"revision\" : \"0F8A3C2E-1111-4222-8333-444455556666\""), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("/Users/张/.claude/skills/a"), std::string::npos) << "slashes and text stay unescaped";

  const auto decoded = json::parse(bytes).get<GlobalConfigurationState>();
  EXPECT_EQ(decoded, state);
  // Encoding the decoded value must give the same bytes, because a state file is later matched by
  // the hash of its bytes.
  EXPECT_EQ(GlobalConfigurationManager::encode(decoded), bytes);
}

TEST(GlobalConfigurationRecords, AbsentOptionalsAreLeftOut) {
  GlobalConfigurationState state;
  state.managed["/h/.agents/skills/a"] = {"abc", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  const std::string bytes = GlobalConfigurationManager::encode(state);
  // The last entry is no key: it catches an absent optional written out as null.
  for (const char* key : {"installMethod", "baselineID", "baselineHash", "originalRules", "writtenRules", "null"}) {
    EXPECT_EQ(bytes.find(key), std::string::npos) << key;
  }
  const auto draft = json::parse(R"({"skillIDs":["a"],"instructionIDs":[]})").get<GlobalConfigurationDraft>();
  EXPECT_EQ(draft, (GlobalConfigurationDraft{{"a"}, {}, std::nullopt}));
}

TEST(GlobalConfigurationRecords, DocumentsOfAnotherShapeDoNotDecode) {
  const std::string resource = R"({"hash":"h"})";
  const std::string selection = R"({"skillIDs":[],"instructionIDs":[]})";
  // schema and managed are spliced in as raw JSON while host is put in quotes, so a caller can
  // pass 1.0 and have it arrive as a number.
  auto state = [&](const std::string& schema, const std::string& host, const std::string& managed) {
    return "{\"schemaVersion\":" + schema + ",\"revision\":\"0F8A3C2E-1111-4222-8333-444455556666\",\"host\":\"" +
           host + "\",\"skillsPath\":\"/s\",\"rulesPath\":\"/r\",\"selection\":" + selection +
           ",\"managed\":" + managed + "}";
  };
  // The accepted document comes first: it shows that the template itself decodes, so the refusals
  // built from it come from the value that was changed.
  EXPECT_NO_THROW((void)json::parse(state("1", "codex", "{\"/s/a\":" + resource + "}")).get<GlobalConfigurationState>());
  // In order: a version written as a fraction, a host in the wrong case, rules that are not
  // base64, an entry without its hash, and a document with nothing but a version.
  for (const std::string& bad : {state("1.0", "codex", "{}"), state("1", "Codex", "{}"),
                                 state("1", "codex", R"({"/s/a":{"hash":"h","writtenRules":"not base64!"}})"),
                                 state("1", "codex", R"({"/s/a":{}})"), std::string(R"({"schemaVersion":1})")}) {
    EXPECT_THROW((void)json::parse(bad).get<GlobalConfigurationState>(), JsonDecodeError) << bad;
  }
  for (const std::string& bad : {std::string(R"({"skillIDs":[]})"),
                                 std::string(R"({"skillIDs":[],"instructionIDs":[],"installMethod":"hardlink"})")}) {
    EXPECT_THROW((void)json::parse(bad).get<GlobalConfigurationDraft>(), JsonDecodeError) << bad;
  }
}

TEST(GlobalConfigurationRecords, RestoreModesAndErrors) {
  EXPECT_EQ(parseGlobalRestoreMode("baseline"), GlobalRestoreMode::baseline);
  EXPECT_EQ(parseGlobalRestoreMode("keepFiles"), GlobalRestoreMode::keepFiles);
  EXPECT_EQ(parseGlobalRestoreMode("keepfiles"), std::nullopt);
  EXPECT_EQ(toString(GlobalRestoreMode::keepFiles), "keepFiles");

  const struct {
    GlobalConfigurationError error;
    const char* code;
    const char* message;
  } cases[] = {
      {GlobalConfigurationError::corruptState(), "GLOBAL_STATE_CORRUPT",
       "全局管理记录损坏或缺少本机操作凭证，请先检查操作历史。"},
      {GlobalConfigurationError::baselineMissing(), "GLOBAL_BASELINE_MISSING", "原始备份缺失或已改变，已停止还原。"},
      {GlobalConfigurationError::staleOperation(), "GLOBAL_OPERATION_STALE", "已有后续全局变更，请先撤销后续操作。"},
  };
  for (const auto& expected : cases) {
    // Read through the base class, as a handler catching LumarcCodedError would see it.
    const LumarcCodedError& coded = expected.error;
    EXPECT_EQ(coded.code(), expected.code);
    EXPECT_STREQ(coded.what(), expected.message);
  }
  EXPECT_EQ(GlobalConfigurationError::corruptState(), GlobalConfigurationError::corruptState());
  EXPECT_FALSE(GlobalConfigurationError::corruptState() == GlobalConfigurationError::staleOperation());
}

TEST(GlobalConfigurationRecords, SkillFolderNamesMatchAsWholeStrings) {
  // The last name sits on the length limit: 128 characters pass, and 129 in the list below do not.
  for (const std::string& name : {std::string("a"), std::string("my-skill"), std::string("A1.b_c-d"), std::string("0"),
                                  std::string(128, 'x')}) {
    EXPECT_TRUE(GlobalConfigurationManager::isSkillFolderName(name)) << name;
  }
  // The trailing newline and the embedded NUL guard the whole-string match: a pattern whose end
  // anchor tolerates a final newline, or a comparison stopping at the NUL, would let them through.
  // The NUL case passes length 5 so that the bytes after it are kept.
  for (const std::string& name : {std::string(), std::string(".hidden"), std::string("-x"), std::string("_x"),
                                  std::string("a/b"), std::string("name\n"), std::string("a b"),
                                  std::string("na\0me", 5), std::string("技能"), std::string(129, 'x')}) {
    EXPECT_FALSE(GlobalConfigurationManager::isSkillFolderName(name)) << name;
  }
}

}  // namespace
}  // namespace lumarc
