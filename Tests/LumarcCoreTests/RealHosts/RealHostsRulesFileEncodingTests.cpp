#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Projects/RulesFileEncoding.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/RealHosts.hpp"

// A rules file saved as UTF-16: what the real hosts make of it (its bytes read as UTF-8: garbled text, never
// the rules), and what a plan says of it: a plan that would write into it is refused, naming it, and changes
// nothing; a plan that leaves it says so where a host reads it.

namespace lumarc::testing {
namespace {

// "Run the linter." as UTF-16 with its byte-order mark, as an editor on another system saves it.
std::string utf16(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

class RealHostsRulesFileEncoding : public ServiceWorld {
 protected:
  RealHostRun in(const fs::path& folder) const {
    return {.host = RealHost::claude,
            .arguments = {},
            .home = home,
            .codexHome = home / ".codex",
            .claudeConfigDir = home / ".claude",
            .workingDirectory = folder,
            .extraEnvironment = {}};
  }
};

TEST_F(RealHostsRulesFileEncoding, AUtf16AgentsFileIsReadAsItIsByNeitherHostAndThePlanSaysSo) {
  LUMARC_REQUIRE_REAL_HOSTS();
  writeFile(home / ".codex/config.toml", codexOfflineSettings());
  const fs::path folder = home / "code/app";
  const std::string agents = utf16("Run the linter.\n");
  writeFile(folder / "AGENTS.md", agents);
  const ProjectRegistration project =
      ProjectStore(dataRoot).registerProject(folder, "utf16", {"codex", "claude-code"});
  const fs::path root = project.canonicalPath;

  // Both hosts take the bytes for UTF-8: the file reaches them, its rules never do.
  const std::string codex = codexInstructions(in(root));
  EXPECT_EQ(codex.find("Run the linter."), std::string::npos) << codex;
  EXPECT_TRUE(claudeRulesFilesResolved(in(root)).contains(fs::weakly_canonical(root / "AGENTS.md")));

  const LumarcService facade = service();
  const std::vector<std::vector<std::string>> codexPlans = {{"codex"}, {"codex", "claude-code"}};
  for (const std::vector<std::string>& hosts : codexPlans) {
    SCOPED_TRACE(hosts.size());
    try {
      facade.makePlan(project.id, {}, {"base-zh"}, hosts, "project-rules", SkillInstallMethod::copy);
      ADD_FAILURE() << "a plan writing into a UTF-16 AGENTS.md was made";
    } catch (const RulesFileEncodingError& refused) {
      EXPECT_EQ(refused.code(), "RULES_FILE_NOT_UTF8");
      EXPECT_EQ(refused.file(), (root / "AGENTS.md").string());
      EXPECT_NE(std::string(refused.what()).find((root / "AGENTS.md").string()), std::string::npos);
    }
    EXPECT_EQ(readFile(root / "AGENTS.md"), agents);
  }

  // Claude Code alone: the plan writes CLAUDE.md and leaves AGENTS.md, which Codex still reads.
  const StoredDeploymentPlan plan =
      facade.makePlan(project.id, {}, {"base-zh"}, std::vector<std::string>{"claude-code"}, "project-rules",
                      SkillInstallMethod::copy);
  const std::vector<std::string>& notes = plan.plan.warnings;
  EXPECT_NE(std::find(notes.begin(), notes.end(), "AGENTS.md" + std::string(kRulesFileNotUtf8Note)),
            notes.end())
      << ::testing::PrintToString(notes);
}

}  // namespace
}  // namespace lumarc::testing
