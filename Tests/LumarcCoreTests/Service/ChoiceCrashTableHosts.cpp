/*
 * Runs the real Codex and Claude Code on a row's machine and compares the skills they report with
 * those among the row's expected files. The names come from the paths in `expected`, separately
 * for each host's skills folder, and other skills a host brings along are left out. Codex's
 * instructions must hold no managed block as well.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "LumarcCoreTests/Service/ChoiceCrashTable.hpp"
#include "LumarcCoreTests/TestSupport/RealHosts.hpp"

// How the choice crash table (ChoiceCrashTable.hpp) asks the real Codex and Claude Code what they load.

namespace lumarc::testing::choicetable {

namespace fs = std::filesystem;

void expectHostsLoadOnlyTheUsers(const ChoiceMachine& machine, const Files& expected) {
  const std::set<std::string> tables{"first", "second", "third"};
  // The table's skills the user kept in a folder the host reads: <...>/<skills folder>/<name>/SKILL.md.
  const auto kept = [&](const std::string& skillsFolder) {
    // A multiset, so that a skill the host lists twice does not pass for one kept once.
    std::multiset<std::string> names;
    // For the key "app/.agents/skills/first/SKILL.md" the second group is "first"; files deeper in
    // a skill do not match. The caller passes the folder with its dot escaped.
    const std::regex document("(^|.*/)" + skillsFolder + "/([^/]+)/SKILL\\.md");
    for (const auto& [key, content] : expected) {
      std::smatch match;
      if (std::regex_match(key, match, document) && tables.contains(match[2].str())) names.insert(match[2].str());
    }
    return names;
  };
  // At user level the hosts start in an otherwise unused folder, so what they load comes from the
  // home.
  const fs::path folder = machine.userLevel() ? machine.temp / "elsewhere" : machine.project;
  fs::create_directories(folder);
  const RealHostRun run{.host = RealHost::codex,
                        .arguments = {},
                        .home = machine.home,
                        .codexHome = machine.home / ".codex",
                        .claudeConfigDir = machine.home / ".claude",
                        .workingDirectory = folder,
                        .extraEnvironment = {}};

  const std::optional<CodexPromptInput> codex = codexPromptInput(run);
  ASSERT_TRUE(codex.has_value()) << "codex printed no prompt";
  std::multiset<std::string> listed;
  for (const CodexPromptInput::Skill& skill : codex->skills) {
    if (tables.contains(skill.name)) listed.insert(skill.name);
  }
  EXPECT_EQ(listed, kept("\\.agents/skills")) << codex->output.substr(0, 3000);
  EXPECT_EQ(codex->instructions.find("lumarc:begin"), std::string::npos) << codex->instructions;

  const std::optional<ClaudeInitRecord> claude = claudeInitRecord(run);
  ASSERT_TRUE(claude.has_value()) << "Claude Code printed no init record";
  std::multiset<std::string> loaded;
  for (const std::string& skill : claude->skills) {
    // Names containing "lumarc" count too; kept() never returns one, so any such leftover fails
    // the comparison.
    if (tables.contains(skill) || skill.find("lumarc") != std::string::npos) loaded.insert(skill);
  }
  EXPECT_EQ(loaded, kept("\\.claude/skills")) << claude->output.substr(0, 3000);
}

}  // namespace lumarc::testing::choicetable
