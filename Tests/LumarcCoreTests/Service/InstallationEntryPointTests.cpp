/*
 * Drives the service calls that start an installation into a project: finding the project, turning
 * chosen skills and a preset into a stored plan, and searching presets. Records are put in the
 * fixture's data root first, and the facade is created afterwards. Refusals are compared as text
 * in the form CODE|sentence, or by the code alone where the wording does not matter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Service/PresetStore.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc {
namespace {

using testing::codeThrownBy;
using testing::outcomeOf;
using testing::ServiceWorld;
namespace fs = std::filesystem;

class InstallationEntryPointTest : public ServiceWorld {};

TEST_F(InstallationEntryPointTest, TheProjectIsNamedByIdentifierOrAbsolutePathOnly) {
  const ProjectRegistration project = registerProject("app");
  // The link's own path is not the registered one, so the lookup through it below succeeds only if
  // links are resolved before paths are compared.
  fs::create_directory_symlink(project.canonicalPath, temp / "link");
  fs::create_directories(temp / "unregistered");
  const LumarcService facade = service();

  const std::string invalid =
      "INVALID_ARGUMENTS|请只提供 projectId 或项目绝对路径 projectPath；不使用 MCP 进程的工作目录推断当前项目。";
  // Exactly one way of naming the project is accepted: giving neither and giving both end in the
  // same refusal.
  EXPECT_EQ(outcomeOf([&] { facade.installationProject(std::nullopt, std::nullopt); }), invalid);
  EXPECT_EQ(outcomeOf([&] { facade.installationProject(project.id, project.canonicalPath); }), invalid);
  // A relative path is refused even where it would name the registered project.
  const fs::path workingDirectory = fs::current_path();
  fs::current_path(fs::path(project.canonicalPath).parent_path());
  EXPECT_EQ(outcomeOf([&] { facade.installationProject(std::nullopt, std::string("app")); }), invalid);
  // The working directory belongs to the whole process, so later checks and tests would inherit
  // the change if it were not put back.
  fs::current_path(workingDirectory);

  EXPECT_EQ(facade.installationProject(project.id, std::nullopt), project);
  EXPECT_EQ(facade.installationProject(std::nullopt, (temp / "link").string()), project);
  // The message carries the resolved path, which differs from the one passed in when the temporary
  // folder itself lies behind a link.
  const std::string unregistered = FileManager::resolve(temp / "unregistered").string();
  EXPECT_EQ(outcomeOf([&] { facade.installationProject(std::nullopt, (temp / "unregistered").string()); }),
            "PROJECT_NOT_REGISTERED|项目尚未登记：" + unregistered +
                "。请在鸾匣添加该项目，或运行 lumarc projects add <项目绝对路径>，再发起安装。");
}

TEST_F(InstallationEntryPointTest, APresetWithAnMCPConnectionIsRefusedAndAValidRequestStoresAPendingLinkPlan) {
  const SkillEntry skill = addPersonalSkill("mine");
  const ProjectRegistration project = registerProject("app");
  MCPConfigurationDraft connection;
  connection.name = "docs";
  connection.transport = "stdio";
  connection.scope = MCPConfigurationScope::user;
  connection.commandOrURL = "/usr/bin/docs";
  PresetStore(dataRoot).save(PresetRecord("with-mcp", "带连接", "", 1, {skill.id}, {}, {}, {connection}, "local"),
                             LumarcService::defaultSnapshot(paths()).presets);
  const LumarcService facade = service();

  // A valid skill is passed beside the preset, so the refusal must cover the whole request and not
  // just drop the connection.
  EXPECT_EQ(outcomeOf([&] {
              facade.makeInstallationPlan(project.id, std::nullopt, {skill.id}, std::string("with-mcp"), std::nullopt);
            }),
            "PRESET_REQUIRES_LOCAL_PLAN|预设 with-mcp 包含插件或 MCP 连接，请在鸾匣将完整预设用于项目并分别审阅组件计划；"
            "本次没有生成任何安装计划。");
  EXPECT_EQ(codeThrownBy([&] { facade.makeInstallationPlan(project.id, std::nullopt, {}, std::string("nope"), std::nullopt); }),
            "PRESET_NOT_FOUND");
  EXPECT_EQ(codeThrownBy([&] { facade.makeInstallationPlan(project.id, std::nullopt, {}, std::nullopt, std::nullopt); }),
            "SELECTION_REQUIRED");
  // Must run before the successful call below, which creates this folder.
  EXPECT_FALSE(fs::exists(dataRoot / "plans"));

  const StoredDeploymentPlan stored = facade.makeInstallationPlan(std::nullopt, project.canonicalPath, {skill.id},
                                                                  std::string("research-first"), std::nullopt);
  EXPECT_EQ(stored.approvalState, DeploymentApprovalState::pending);
  EXPECT_EQ(stored.plan.projectPath, project.canonicalPath);
  const std::string manifest = testing::readFile(fs::path(stored.stagingPath) / "lumarc.json");
  // The quotes keep a longer string that merely contains codex from matching.
  EXPECT_NE(manifest.find("\"codex\""), std::string::npos);
  EXPECT_NE(manifest.find("engineering"), std::string::npos);
  EXPECT_NE(manifest.find(skill.id), std::string::npos);
  // is_symlink looks at the entry itself without following it, so a copied folder would fail here.
  EXPECT_TRUE(fs::is_symlink(fs::path(stored.stagingPath) / ".agents/skills/mine"));
}

TEST_F(InstallationEntryPointTest, PresetsAreFoundIgnoringCase) {
  PresetStore(dataRoot).save(PresetRecord("notes", "Research Notes", "", 1, {}, {"base-zh"}, {}, {}, "local"),
                             LumarcService::defaultSnapshot(paths()).presets);
  const LumarcService facade = service();
  // A query of spaces alone filters nothing.
  EXPECT_EQ(facade.presets("   ").size(), facade.snapshot().presets.size());
  // The id is only "notes", so this query has to match the name.
  const std::vector<PresetRecord> found = facade.presets("RESEARCH NOTES");
  // Stops the test before found[0] would read an empty vector.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].id, "notes");
}

}  // namespace
}  // namespace lumarc
