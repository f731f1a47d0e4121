// Places the program will not write to, refused with a sentence that names the path, what stands there and
// the way on: a host folder or file that is a link (a dotfiles checkout), a file where a skill folder belongs.
// Nothing is planned or staged.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCoreTests/MCP/MCPTestSupport.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc {
namespace {

using testing::outcomeOf;
using testing::ServiceWorld;
namespace fs = std::filesystem;

class HostPathRefusalTest : public ServiceWorld {
 protected:
  static std::string linked(const fs::path& link, const fs::path& target) {
    return "PATH_SYMLINK|" + link.string() + " 是指向 " + target.string() +
           " 的符号链接；鸾匣不经由符号链接写入，计划未生成。请把链接换成它所指的文件夹或文件本身（例如把所指的内容移到"
           "这个位置），然后重新生成计划。";
  }
  bool nothingStaged() const { return !fs::exists(dataRoot / "plans") || fs::is_empty(dataRoot / "plans"); }
};

// `~/.agents` linked into a dotfiles folder that has no `skills/` yet: the program creates no folder through a
// link, and the refusal names the link, where it points and the folder to create; once it is there, the plan
// is made (Codex reads skills through the link, and the program writes there).
TEST_F(HostPathRefusalTest, ALinkedHostFolderWithoutItsSkillsFolderIsNamedWithWhereItPoints) {
  const SkillEntry skill = addPersonalSkill("mine");
  const LumarcService facade = service();
  const auto plan = [&] {
    return facade.makeGlobalPlan(MCPHost::codex, GlobalConfigurationDraft{{skill.id}, {}, std::nullopt}, false);
  };
  const fs::path dotfiles = temp / "dotfiles/agents";
  fs::create_directories(dotfiles);
  fs::create_directory_symlink(dotfiles, home / ".agents");
  EXPECT_EQ(outcomeOf([&] { plan(); }),
            "PATH_SYMLINK|" + (home / ".agents").string() + " 是指向 " + dotfiles.string() + " 的符号链接，那里还没有 " +
                (dotfiles / "skills").string() +
                " 文件夹；鸾匣不经由符号链接新建文件夹，计划未生成。请先创建这个文件夹（或把链接换成实际的文件夹），然后重新"
                "生成计划。");
  EXPECT_TRUE(nothingStaged());
  fs::create_directories(dotfiles / "skills");
  EXPECT_NO_THROW(plan());
}

TEST_F(HostPathRefusalTest, ALinkedClaudeUserFileIsNamedWithWhereItPoints) {
  const fs::path dotfiles = temp / "dotfiles/claude.json";
  testing::writeFile(dotfiles, "{}\n");
  const fs::path file = home / ".claude/.claude.json";
  fs::create_symlink(dotfiles, file);
  const MCPConfigurationDraft draft =
      testing::mcpDraft("docs", MCPHost::claudeCode, MCPConfigurationScope::user, "stdio", "/usr/bin/docs-server");
  const LumarcService facade = service();
  EXPECT_EQ(outcomeOf([&] { facade.makeMCPConfigPlan(std::nullopt, draft, std::nullopt, false, false); }),
            linked(file, dotfiles));
  EXPECT_EQ(testing::readFile(dotfiles), "{}\n");
}

// The folder of a skill the project holds, replaced by a file of the same name.
TEST_F(HostPathRefusalTest, AFileWhereASkillFolderBelongsIsNamed) {
  const SkillEntry skill = addPersonalSkill("mine");
  const ProjectRegistration project = registerProject("app", {"codex"});
  const LumarcService facade = service();
  const auto plan = [&] {
    return facade.makePlan(project.id, {skill.id}, {}, std::nullopt, "project-rules", SkillInstallMethod::copy);
  };
  const StoredDeploymentPlan first = plan();
  facade.approve(first.id(), first.plan.digest);
  facade.apply(first.id(), first.plan.digest);
  const fs::path folder = fs::path(project.canonicalPath) / ".agents/skills/mine";
  fs::remove_all(folder);
  testing::writeFile(folder, "not a folder\n");
  EXPECT_EQ(outcomeOf([&] { plan(); }),
            "SKILL_TARGET_CONFLICT|" + folder.string() +
                " 处应是一个技能文件夹，现在那里却是一个文件；请先移走或改名这个文件，然后重新生成计划。");
  EXPECT_EQ(testing::readFile(folder), "not a folder\n");
}

}  // namespace
}  // namespace lumarc
