// Golden in/out pairs of the hosts' configuration files. Each case is a folder under Fixtures/MCP/<host>/:
//   in.toml / in.json   the file before (absent: there is no file)
//   case.json           the edit: "operation" upsert (makeEdit with "draft"), edit (makeExistingEdit of the
//                       inspected "server" with "draft" and "replaceArguments") or remove; "managed" lists
//                       Claude Code entries recorded as the system's; "error" the expected refusal
//                       ("CODE|message", or "JSON|reason"; "{configPath}" stands for the file's path);
//                       "action" when it matters
//   out.toml / out.json the expected new content when the edit succeeds
// Every case also checks that the file itself was left byte for byte as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "LumarcCore/Support/Text.hpp"
#include "LumarcCoreTests/MCP/MCPTestSupport.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::mcpOutcome;

// The host picks the fixture folder, the file extension and the target of a case. The name is the
// folder's name and, once caseName has changed its dashes, the last part of the test's name.
struct GoldenCase {
  MCPHost host;
  std::string name;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// GoldenCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const GoldenCase& golden, std::ostream* out) {
  *out << toString(golden.host) << "/" << golden.name;
}

// Only the first occurrence is replaced, and a text without the placeholder comes back unchanged,
// so expected errors that name no path pass through here as well.
std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
  if (const auto at = text.find(placeholder); at != std::string::npos)
    text.replace(at, placeholder.size(), value);
  return text;
}

// Inside lumarc the plain name testing means lumarc::testing, where the shared fixture lives.
// GoogleTest's own names therefore need the leading colons.
class MCPGoldenFileTest : public testing::MCPFixture, public ::testing::WithParamInterface<GoldenCase> {
 protected:
  fs::path caseFolder() const {
    const char* host = GetParam().host == MCPHost::codex ? "codex" : "claude";
    return fs::path(LUMARC_TEST_FIXTURES_DIR) / "MCP" / host / GetParam().name;
  }
  std::string extension() const { return GetParam().host == MCPHost::codex ? ".toml" : ".json"; }

  // Host and scope come from the target, so a case cannot ask for a draft that disagrees with the
  // file it edits. The other fields are read with at(), which throws on a missing key: case.json
  // must spell out "args" and "envKeys" even when they are empty.
  MCPConfigurationDraft draftOf(const Json& caseDocument, const MCPConfigurationTarget& target) const {
    const Json& draft = caseDocument.at("draft");
    return testing::mcpDraft(draft.at("name"), target.host, target.scope, draft.at("transport"),
                             draft.at("commandOrURL"), draft.at("args"), draft.at("envKeys"));
  }

  // An operation other than "upsert" or "remove" is run as an edit, so a misspelt one is not
  // reported as such.
  MCPConfigEditResult run(const Json& caseDocument, const MCPConfigurationTarget& target) {
    const std::string operation = caseDocument.at("operation");
    if (operation == "upsert") return manager().makeEdit(target, draftOf(caseDocument, target));
    // Edits and removals start from the server as the manager itself observes it in the file, not
    // from values in case.json. This way a case covers inspection and editing together.
    const MCPObservedServer server = observed(manager().inspect(target).servers, caseDocument.at("server"));
    if (operation == "remove") return manager().makeExistingEdit(target, server, std::nullopt, false);
    return manager().makeExistingEdit(target, server, draftOf(caseDocument, target),
                                      caseDocument.value("replaceArguments", false));
  }
};

TEST_P(MCPGoldenFileTest, ProducesTheExpectedFileAndLeavesTheOldOne) {
  const fs::path folder = caseFolder();
  const Json caseDocument = json::parse(testing::readFile(folder / "case.json"));
  const MCPConfigurationTarget target =
      GetParam().host == MCPHost::codex ? codexTarget() : claudeUserTarget();
  const fs::path config = target.configPath();
  // An empty input file and a missing one both leave "before" empty. This flag keeps them apart
  // for the beforeHash check and for the last check of the test.
  const bool hasInput = fs::exists(folder / ("in" + extension()));
  const std::string before = hasInput ? testing::readFile(folder / ("in" + extension())) : "";
  if (hasInput) testing::writeFile(config, before, 0600);
  for (const std::string& name : caseDocument.value("managed", std::vector<std::string>{}))
    recordAsWritten(target, name);

  // Stays empty when run throws, since the assignment is then never reached. It may be
  // dereferenced only after the outcome has been asserted to be "ok".
  std::optional<MCPConfigEditResult> result;
  const std::string outcome = mcpOutcome([&] { result = run(caseDocument, target); });

  if (caseDocument.contains("error")) {
    // The path of the file is known only at run time, so the fixture carries a placeholder that is
    // filled in here.
    EXPECT_EQ(outcome, replaced(caseDocument.at("error"), "{configPath}", config.string()));
  } else {
    // An ASSERT, not an EXPECT: it leaves the test at once, before the empty optional below would
    // be read.
    ASSERT_EQ(outcome, "ok");
    const std::string expected = testing::readFile(folder / ("out" + extension()));
    EXPECT_EQ(result->content, expected);
    // Hashed from the fixture's bytes and not from result->content, so the hash is checked
    // independently of the content returned.
    EXPECT_EQ(result->afterHash, Sha256::hex(expected));
    // With no input file the edit must report no hash at all, which differs from the hash of an
    // empty file.
    EXPECT_EQ(result->beforeHash, hasInput ? std::optional(Sha256::hex(before)) : std::nullopt);
    EXPECT_EQ(result->target, target);
    // Edits and removals must report the name of the server they were given. An upsert must report
    // the draft's name without surrounding whitespace, so " docs " would be expected as "docs".
    EXPECT_EQ(result->serverName,
              caseDocument.contains("server")
                  ? caseDocument.at("server").get<std::string>()
                  : text::trimWhitespace(caseDocument.at("draft").at("name").get<std::string>()));
    if (caseDocument.contains("action")) {
      EXPECT_EQ(result->action, caseDocument.at("action").get<std::string>());
    }
  }
  // Runs after refused and accepted edits alike: making an edit only returns content, so the file
  // must be unchanged, or still absent, in both cases.
  if (hasInput) {
    EXPECT_EQ(testing::readFile(config), before);
  } else {
    EXPECT_FALSE(fs::exists(config));
  }
}

// GoogleTest accepts only letters, digits and underscores here, so "new-file" becomes "new_file".
// Other punctuation is not mapped and must not appear in a case name. Two names in one suite that
// differ only in dash and underscore would collide.
std::string caseName(const ::testing::TestParamInfo<GoldenCase>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

// Folders are not discovered: a new fixture runs only once it is listed here, under exactly its
// folder name.
INSTANTIATE_TEST_SUITE_P(
    Codex, MCPGoldenFileTest,
    ::testing::Values(
        GoldenCase{MCPHost::codex, "append-after-trailing-blank-lines"},
        GoldenCase{MCPHost::codex, "new-file"}, GoldenCase{MCPHost::codex, "replace-managed-block"},
        GoldenCase{MCPHost::codex, "dotted-name-quoted"},
        GoldenCase{MCPHost::codex, "control-character-in-command"},
        GoldenCase{MCPHost::codex, "env-subtable-kept"}, GoldenCase{MCPHost::codex, "corrupt-nested-begin"},
        GoldenCase{MCPHost::codex, "corrupt-repeated-block"},
        GoldenCase{MCPHost::codex, "corrupt-end-names-other"},
        GoldenCase{MCPHost::codex, "corrupt-missing-end"},
        GoldenCase{MCPHost::codex, "conflict-unmanaged-table"},
        GoldenCase{MCPHost::codex, "conflict-dotted-keys"}, GoldenCase{MCPHost::codex, "non-utf8-refused"},
        GoldenCase{MCPHost::codex, "remove-unmanaged-with-env-subtable"},
        GoldenCase{MCPHost::codex, "remove-managed-block"},
        GoldenCase{MCPHost::codex, "remove-keeps-comments-before-next-table"},
        GoldenCase{MCPHost::codex, "remove-keeps-commented-blocks-at-end"},
        GoldenCase{MCPHost::codex, "remove-last-table-keeps-final-line-feed"},
        GoldenCase{MCPHost::codex, "remove-leaves-array-of-tables"},
        GoldenCase{MCPHost::codex, "remove-bracket-line-inside-string"},
        GoldenCase{MCPHost::codex, "edit-indented-command"}, GoldenCase{MCPHost::codex, "edit-insert-args"},
        GoldenCase{MCPHost::codex, "edit-managed-keeps-markers-and-env"},
        GoldenCase{MCPHost::codex, "edit-multiline-args-refused"},
        GoldenCase{MCPHost::codex, "edit-redacted-command-kept"},
        GoldenCase{MCPHost::codex, "edit-transport-switch-refused"}),
    caseName);

// A separate prefix lets both hosts use the same case name, as with "edit-redacted-command-kept",
// without a clash of test names.
INSTANTIATE_TEST_SUITE_P(ClaudeCode, MCPGoldenFileTest,
                         ::testing::Values(GoldenCase{MCPHost::claudeCode, "unknown-keys-kept"},
                                           GoldenCase{MCPHost::claudeCode, "managed-entry-replaced-whole"},
                                           GoldenCase{MCPHost::claudeCode, "env-references-new-file"},
                                           GoldenCase{MCPHost::claudeCode, "same-draft-noop"},
                                           GoldenCase{MCPHost::claudeCode, "top-level-array"},
                                           GoldenCase{MCPHost::claudeCode, "top-level-scalar"},
                                           GoldenCase{MCPHost::claudeCode, "servers-not-an-object"},
                                           GoldenCase{MCPHost::claudeCode, "duplicate-key-refused"},
                                           GoldenCase{MCPHost::claudeCode, "inexact-number-refused"},
                                           GoldenCase{MCPHost::claudeCode, "unmanaged-conflict"},
                                           GoldenCase{MCPHost::claudeCode, "edit-redacted-command-kept"},
                                           GoldenCase{MCPHost::claudeCode, "edit-args-to-empty-array"},
                                           GoldenCase{MCPHost::claudeCode, "remove-entry-keeps-others"},
                                           GoldenCase{MCPHost::claudeCode, "edit-transport-switch-refused"}),
                         caseName);

}  // namespace
}  // namespace lumarc
