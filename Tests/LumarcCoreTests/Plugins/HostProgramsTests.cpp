/*
 * Checks how a host's command line program is found, which arguments it is given, and how a
 * changed program is noticed. The search goes from an explicit override to the host's variable,
 * then PATH, then the fallback folders, and each test lays out real files in a scratch directory
 * to show which step wins. When nothing is found, the error names the variable to set. Argument
 * lists are compared whole for each host and action, and actions that Codex lacks must be refused.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "LumarcCore/Plugins/HostPrograms.hpp"
#include "LumarcCore/Plugins/PluginLifecycleError.hpp"
#include "LumarcCoreTests/Plugins/PluginTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDirectory;
using testing::thrownBy;
using testing::writeFile;
using testing::writeProgram;

class HostProgramsTest : public ::testing::Test {
 protected:
  // The one fallback folder lies inside the scratch directory, so a program installed on the
  // machine running the tests is not picked up from a system folder.
  Path find(MCPHost host, const std::map<std::string, std::string>& environment,
            const std::map<MCPHost, Path>& overrides = {}) const {
    return resolveHostExecutable(host, overrides, environment, {scratch_ / "fallback"}, FileManager());
  }

  ScratchDirectory scratch_;
};

TEST_F(HostProgramsTest, CandidatesComeInOrderAndOnlyAbsoluteExecutableFilesCount) {
  const Path overridden = writeProgram(scratch_ / "override/claude", "exit 0");
  const Path variable = writeProgram(scratch_ / "variable/claude", "exit 0");
  const Path onPath = writeProgram(scratch_ / "path/claude", "exit 0");
  const Path fallback = writeProgram(scratch_ / "fallback/claude", "exit 0");
  fs::create_directories(scratch_ / "folder/claude");                 // a folder is not a program
  writeFile(scratch_ / "plain/claude", "#!/bin/sh\nexit 0\n", 0644);  // nor a file it may not execute
  // Five entries, of which only the last gives a program: a relative one, one where "claude" is a
  // folder, an empty one from the "::", one where the file is not executable, and then path/.
  const std::string path = "relative:" + (scratch_ / "folder").string() +
                           "::" + (scratch_ / "plain").string() + ":" + (scratch_ / "path").string();
  const std::map<MCPHost, Path> overrides = {{MCPHost::claudeCode, overridden}};

  // All the sources hold a program here, and the override wins. Without it, the next check falls
  // to the variable.
  EXPECT_EQ(find(MCPHost::claudeCode, {{"PATH", path}, {"LUMARC_CLAUDE_BIN", variable.string()}}, overrides),
            overridden);
  EXPECT_EQ(find(MCPHost::claudeCode, {{"PATH", path}, {"LUMARC_CLAUDE_BIN", variable.string()}}), variable);
  // An unusable variable is passed over and the search goes on to PATH; it does not end in an
  // error.
  for (const char* ignored :
       {"", "variable/claude"}) {  // empty, or relative to whatever the current folder is
    EXPECT_EQ(find(MCPHost::claudeCode, {{"PATH", path}, {"LUMARC_CLAUDE_BIN", ignored}}), onPath) << ignored;
  }
  // The variable belongs to the other host, so it is ignored, and with no PATH only the fallback
  // folder is left.
  EXPECT_EQ(find(MCPHost::claudeCode, {{"LUMARC_CODEX_BIN", variable.string()}}), fallback);
}

TEST_F(HostProgramsTest, ARelativePathEntryIsNeverSearched) {
  // The entry "." would find ./claude in whatever folder the program runs in.
  const Path cwd = fs::current_path();
  // The current folder is shared by the whole process, so it is put back before the result is
  // checked. The outcome is captured as text, so the expected error does not skip that step.
  fs::current_path(scratch_.path());
  writeProgram(scratch_ / "claude", "exit 0");
  const std::string outcome = testing::outcomeOf([&] {
    // No overrides and no fallback folders are passed, so the two relative entries are the only
    // places left to look.
    resolveHostExecutable(MCPHost::claudeCode, {}, {{"PATH", ".:claude-dir"}}, {}, FileManager());
  });
  fs::current_path(cwd);
  EXPECT_EQ(
      outcome,
      "PLUGIN_HOST_CLI_MISSING|找不到可执行的宿主 CLI：claude（可设置 LUMARC_CLAUDE_BIN 指定绝对路径）");
}

TEST_F(HostProgramsTest, ALinkIsResolvedToTheProgramItNames) {
  const Path real = writeProgram(scratch_ / "real/codex-1.2", "exit 0");
  fs::create_directories(scratch_ / "bin");
  fs::create_symlink(real, scratch_ / "bin/codex");
  // The result is the link's target, codex-1.2, even though its name is not the one searched for.
  // The variable is resolved in the same way.
  EXPECT_EQ(find(MCPHost::codex, {{"PATH", (scratch_ / "bin").string()}}), real);
  EXPECT_EQ(find(MCPHost::codex, {{"LUMARC_CODEX_BIN", (scratch_ / "bin/codex").string()}}), real);
}

TEST_F(HostProgramsTest, NoProgramNamesTheVariableToSet) {
  const auto error = thrownBy<PluginLifecycleError>([&] {
    // This test creates no fallback folder, so the search has nowhere left to succeed.
    find(MCPHost::codex, {{"PATH", "/nonexistent"}});
  });
  EXPECT_EQ(error.errorDescription(),
            "找不到可执行的宿主 CLI：codex（可设置 LUMARC_CODEX_BIN 指定绝对路径）");
}

TEST(HostCommandArguments, FixedListsPerHostAndAction) {
  using A = PluginLifecycleAction;
  using S = PluginLifecycleScope;
  // keepData matters only when Claude Code uninstalls: it adds --keep-data there, and the install
  // row with true shows no such flag. The Codex lists carry neither a scope nor that flag.
  const struct {
    MCPHost host;
    A action;
    S scope;
    bool keepData;
    std::vector<std::string> arguments;
  } cases[] = {
      {MCPHost::claudeCode,
       A::install,
       S::user,
       true,
       {"plugin", "install", "t@m", "--scope", "user", "--json"}},
      {MCPHost::claudeCode,
       A::disable,
       S::local,
       false,
       {"plugin", "disable", "t@m", "--scope", "local", "--json"}},
      {MCPHost::claudeCode,
       A::uninstall,
       S::project,
       true,
       {"plugin", "uninstall", "t@m", "--scope", "project", "--json", "--keep-data"}},
      {MCPHost::claudeCode,
       A::uninstall,
       S::project,
       false,
       {"plugin", "uninstall", "t@m", "--scope", "project", "--json"}},
      {MCPHost::codex, A::install, S::user, true, {"plugin", "add", "t@m", "--json"}},
      {MCPHost::codex, A::uninstall, S::user, true, {"plugin", "remove", "t@m", "--json"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hostCommandArguments(c.host, c.action, "t@m", c.scope, c.keepData), c.arguments)
        << toString(c.action);
  }
  // Codex has no command for these three actions, while Claude Code accepts them all.
  for (const A action : {A::update, A::enable, A::disable}) {
    const auto error = thrownBy<PluginLifecycleError>([&] { validateHostSupport(MCPHost::codex, action); });
    EXPECT_EQ(error.errorDescription(), "当前宿主不支持这个 Plugin 生命周期动作：Codex 不提供公开的 " +
                                            std::string(displayName(action)) + " 命令");
    // Building the arguments refuses as well, so a caller that did not validate first still gets
    // no command to run.
    EXPECT_THROW(hostCommandArguments(MCPHost::codex, action, "t@m", S::user, false), PluginLifecycleError);
    EXPECT_NO_THROW(validateHostSupport(MCPHost::claudeCode, action));
  }
}

TEST_F(HostProgramsTest, IdentityChangesWhenTheProgramIsReplacedOrRewritten) {
  const Path program = writeProgram(scratch_ / "claude", "exit 0");
  const FileManager fileManager;
  const std::optional<std::string> original = executableIdentity(fileManager, program);
  ASSERT_TRUE(original);
  // Reading the identity twice without a change must give the same value, or each later comparison
  // would differ for no reason.
  EXPECT_EQ(executableIdentity(fileManager, program), original);

  writeProgram(scratch_ / "other", "exit 0");
  // The path and the size stay the same, so an identity built from those two alone would miss the
  // replacement.
  fs::rename(scratch_ / "other", program);  // replaced by another file of the same size
  const std::optional<std::string> replaced = executableIdentity(fileManager, program);
  EXPECT_NE(replaced, original);
  {
    // Opening for both reading and writing does not truncate, so one byte is written at the start
    // and the size stays. The stream is a temporary, closed and flushed at the end of the
    // statement, before the identity is read again.
    std::ofstream(program, std::ios::in | std::ios::out) << "#";  // rewritten in place, same size
  }
  EXPECT_NE(executableIdentity(fileManager, program), replaced);
  // A missing program has no identity, which is told apart from a changed one.
  EXPECT_EQ(executableIdentity(fileManager, scratch_ / "missing"), std::nullopt);
}

}  // namespace
}  // namespace lumarc
