/*
 * Plans plugin lifecycle actions through PluginLifecycleManager::makePlan and checks what it
 * refuses, what it stages and what it stores. Requests go from the fixture's home folder through a
 * fresh manager to a staged command file under dataRoot/staging and a plan under dataRoot/plans.
 * The staged bytes, the metadata and the plan digest are checked against each other, because a
 * plan must pin one exact host command. Refusals are compared as "code|message" text, so both the
 * error code and the wording shown to the user are fixed here. The last test covers the function
 * that makes plugin ids usable in file names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "LumarcCore/Plugins/HostPrograms.hpp"
#include "LumarcCore/Plugins/PluginLifecycleManager.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Transactions/DeploymentPlanDigest.hpp"
#include "LumarcCoreTests/Plugins/PluginLifecycleTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using A = PluginLifecycleAction;
using S = PluginLifecycleScope;

class PluginLifecyclePlanningTest : public testing::PluginLifecycleTest {};

// Each row must be refused for its own reason, which also fixes the order of some checks: an
// unknown Codex plugin asked for in project scope is reported as not found, while a known one gets
// the scope error.
TEST_F(PluginLifecyclePlanningTest, RefusalsComeBeforeAnythingIsWritten) {
  // The request is taken by value, so the change edits a copy and the finished request can stand
  // inline in the table.
  const auto with = [](PluginLifecycleRequest request, auto change) {
    change(request);
    return request;
  };
  // The digest covers the raw bytes of the manifest file, so reformatting the JSON would change it
  // even if its meaning stayed the same.
  const std::string toolDigest = Sha256::hex(testing::readFile(toolFolder / ".claude-plugin/plugin.json"));
  // Outer whitespace in an id is ignored for the lookup but kept in the message: " dual@m\n" is
  // found and reported as ambiguous, while the inner space of "a b" is refused. For digests the
  // length counts after trimming, so a space plus 63 letters, 64 characters in all, is still too
  // short. The "already installed" row acknowledges the components so that the risk check cannot
  // be what refuses it.
  const struct {
    const char* what;
    PluginLifecycleRequest request;
    std::optional<Path> projectRoot;
    std::string outcome;
  } cases[] = {
      {"already enabled", request(MCPHost::claudeCode, "org/tool@m", A::enable), std::nullopt,
       "PLUGIN_ALREADY_ENABLED|插件已经启用：org/tool@m"},
      {"already installed",
       with(request(MCPHost::claudeCode, "org/tool@m", A::install),
            [](auto& r) { r.acknowledgeExecutableComponents = true; }),
       std::nullopt, "PLUGIN_ALREADY_INSTALLED|插件已经安装：org/tool@m"},
      {"install without the risk confirmation", request(MCPHost::claudeCode, "cached@m", A::install),
       std::nullopt,
       "PLUGIN_RISK_APPROVAL_REQUIRED|插件 cached@m 的此动作需要本机人工确认：MCP、hooks。"
       "只能由本机 UI 或 CLI 显式确认后生成计划。"},
      {"ambiguous scope", request(MCPHost::claudeCode, " dual@m\n", A::disable), std::nullopt,
       "PLUGIN_SCOPE_AMBIGUOUS|同名插件存在多个安装范围，请明确选择 scope： dual@m\n"},
      {"Codex update", request(MCPHost::codex, "p@m", A::update), std::nullopt,
       "PLUGIN_ACTION_UNSUPPORTED|当前宿主不支持这个 Plugin 生命周期动作：Codex 不提供公开的 更新 命令"},
      {"Codex project scope",
       with(request(MCPHost::codex, "p@m", A::uninstall), [](auto& r) { r.scope = S::project; }), temp.path(),
       "PLUGIN_SCOPE_UNSUPPORTED|当前宿主不支持这个插件范围：Codex Plugin 当前只按用户配置管理"},
      {"Codex project scope of an unknown plugin",
       with(request(MCPHost::codex, "q@m", A::uninstall), [](auto& r) { r.scope = S::project; }), temp.path(),
       "PLUGIN_NOT_FOUND|本机没有该插件的缓存或安装事实，不能凭空执行生命周期命令：q@m"},
      {"unknown plugin", request(MCPHost::claudeCode, "ghost@m", A::install), std::nullopt,
       "PLUGIN_NOT_FOUND|本机没有该插件的缓存或安装事实，不能凭空执行生命周期命令：ghost@m"},
      {"option-like id", request(MCPHost::claudeCode, "-rf", A::uninstall), std::nullopt,
       "PLUGIN_ID_INVALID|Plugin id 不安全或格式无效：-rf"},
      {"id with a space", request(MCPHost::claudeCode, "a b", A::uninstall), std::nullopt,
       "PLUGIN_ID_INVALID|Plugin id 不安全或格式无效：a b"},
      {"id of 201 characters", request(MCPHost::claudeCode, std::string(201, 'a'), A::uninstall),
       std::nullopt, "PLUGIN_ID_INVALID|Plugin id 不安全或格式无效：" + std::string(201, 'a')},
      {"short digest",
       with(request(MCPHost::claudeCode, "org/tool@m", A::disable),
            [](auto& r) { r.expectedManifestDigest = " " + std::string(63, 'a'); }),
       std::nullopt,
       "PLUGIN_MANIFEST_DIGEST_INVALID|manifestDigest 必须是 64 位 SHA-256 十六进制字符串： " +
           std::string(63, 'a')},
      {"digest of no version",
       with(request(MCPHost::claudeCode, "org/tool@m", A::disable),
            [](auto& r) { r.expectedManifestDigest = std::string(64, 'b'); }),
       std::nullopt,
       "PLUGIN_VERSION_NOT_FOUND|找不到与 manifestDigest " + std::string(64, 'b') +
           " 匹配的可操作缓存或安装记录：org/tool@m"},
      {"project scope without a project",
       with(request(MCPHost::claudeCode, "dual@m", A::disable), [](auto& r) { r.scope = S::project; }),
       std::nullopt, "PLUGIN_PROJECT_REQUIRED|项目和本机项目范围需要先选择已登记项目。"},
      {"project folder gone",
       with(request(MCPHost::claudeCode, "dual@m", A::disable), [](auto& r) { r.scope = S::local; }),
       temp / "gone", "PLUGIN_PROJECT_REQUIRED|项目和本机项目范围需要先选择已登记项目。"},
      {"enable a cached copy", request(MCPHost::claudeCode, "cached@m", A::enable), std::nullopt,
       "PLUGIN_NOT_INSTALLED|插件尚未安装，不能执行该动作：cached@m"},
  };
  for (const auto& c : cases) {
    // A new manager is built for each row, so no row can lean on state that an earlier manager
    // held in memory.
    EXPECT_EQ(testing::outcomeOf([&] { manager().makePlan(c.request, c.projectRoot); }), c.outcome) << c.what;
    // The fixture only names dataRoot and does not create it. All rows share one fixture, so a
    // folder left by any refusal would also fail the rows after it.
    EXPECT_FALSE(fs::exists(dataRoot)) << c.what;
  }
  // With the right digest the plan is made.
  PluginLifecycleRequest pinned = request(MCPHost::claudeCode, "org/tool@m", A::disable);
  std::string upper = toolDigest;
  // The lambda takes unsigned char because std::toupper is undefined for negative values, which a
  // plain char may hold.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  // Upper case, a leading space and a trailing newline are all accepted, and the metadata then
  // holds the normalized lower-case digest. Without that, one manifest could be pinned under
  // several spellings and give different plan digests.
  pinned.expectedManifestDigest = " " + upper + "\n";
  EXPECT_EQ(manager().makePlan(pinned).plan.metadata->at("pluginExpectedManifestDigest"), toolDigest);
}

// Both errors apply to the first request, so the test shows which comes first: the user is asked
// to confirm the risk before hearing that the program is missing.
TEST_F(PluginLifecyclePlanningTest, NoHostProgramIsReportedOnlyAfterTheConfirmation) {
  // LUMARC_CLAUDE_BIN still names the deleted path, so a configured path counts only if the
  // program is really there.
  std::filesystem::remove(claude);
  EXPECT_EQ(testing::codeThrownBy(
                [&] { manager().makePlan(request(MCPHost::claudeCode, "cached@m", A::install)); }),
            "PLUGIN_RISK_APPROVAL_REQUIRED");
  PluginLifecycleRequest confirmed = request(MCPHost::claudeCode, "cached@m", A::install);
  // With the confirmation given, the same request gets past the risk check and fails on the
  // missing program.
  confirmed.acknowledgeExecutableComponents = true;
  EXPECT_EQ(
      testing::outcomeOf([&] { manager().makePlan(confirmed); }),
      "PLUGIN_HOST_CLI_MISSING|找不到可执行的宿主 CLI：claude（可设置 LUMARC_CLAUDE_BIN 指定绝对路径）");
}

// Follows one disable request through each place where its command is written down: the diff, the
// staged file, the metadata, the digest and the stored plan.
TEST_F(PluginLifecyclePlanningTest, APlanStagesExactlyTheCommandItsMetadataAndDigestPin) {
  const StoredDeploymentPlan stored =
      manager().makePlan(request(MCPHost::claudeCode, "org/tool@m", A::disable));
  const DeploymentPlan& plan = stored.plan;
  // Each plan stages into a folder named after its own id, so two plans for the same plugin do not
  // share files.
  const Path stagingFolder = dataRoot / "staging" / plan.id.string();
  // The plan records the resolved folder, so the expected text has to go through the same resolve
  // call. The local variable hides the fixture member, hence this->home.
  const std::string home = FileManager::resolve(this->home.path()).string();

  EXPECT_EQ(stored.stagingPath, stagingFolder.string());
  EXPECT_EQ(stored.approvalState, DeploymentApprovalState::pending);
  // A plan lives for 600 seconds on the fixture's clock: made at 09:30:00, it expires at 09:40:00.
  EXPECT_EQ(stored.expiresAt, testing::at(now + 600));
  // ASSERT stops the test here if the size is wrong; the next line would otherwise read past the
  // end of the vector.
  ASSERT_EQ(plan.changes.size(), 1u);
  const PlannedChange& change = plan.changes[0];
  EXPECT_EQ(change.action, "disable");
  // The name joins plugin id and scope. In "org/tool@m" both the slash and the at sign become
  // dashes, so the id cannot add a folder level below plugins.
  EXPECT_EQ(change.relativePath, "plugins/org-tool-m-user.json");
  EXPECT_EQ(change.unifiedDiff,
            "停用：" + claude.string() + " plugin disable org/tool@m --scope user --json");

  const std::string staged = testing::readFile(stagingFolder / change.relativePath);
  // Compared as whole text, not as parsed JSON, because the change's hash is taken over these
  // bytes. Key order, indentation, spaces around colons and the missing final newline are
  // therefore all part of the format.
  EXPECT_EQ(staged, R"({
  "action" : "disable",
  "arguments" : [
    "plugin",
    "disable",
    "org/tool@m",
    "--scope",
    "user",
    "--json"
  ],
  "createdAt" : "2026-03-01T09:30:00Z",
  "executablePath" : ")" +
                        claude.string() + R"(",
  "host" : "claude-code",
  "keepData" : false,
  "pluginID" : "org/tool@m",
  "schemaVersion" : 1,
  "scope" : "user",
  "workingDirectory" : ")" +
                        home + R"("
})");
  EXPECT_EQ(change.afterHash, Sha256::hex(staged));
  // One file and no more: a leftover temporary file or a second command would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(stagingFolder / "plugins"), fs::directory_iterator()), 1);

  const std::map<std::string, std::string>& metadata = *plan.metadata;
  EXPECT_EQ(metadata.at("planType"), "plugin-lifecycle");
  // The metadata list writes slashes as "\/", while the staged file above leaves them plain. Both
  // spell the same argument, but the two texts cannot be compared byte for byte.
  EXPECT_EQ(metadata.at("pluginArguments"),
            R"(["plugin","disable","org\/tool@m","--scope","user","--json"])");
  // The state the plan was made against is recorded twice, on the change and in the metadata, and
  // both must name the same digest.
  EXPECT_EQ(metadata.at("pluginBeforeDigest"), change.beforeHash);
  EXPECT_EQ(metadata.at("pluginRiskComponents"), "hooks");
  // Disabling needs no confirmation, so the plan is made with the hooks component listed and the
  // acknowledgement still false.
  EXPECT_EQ(metadata.at("pluginRiskAcknowledged"), "false");
  EXPECT_EQ(metadata.at("pluginExpectedManifestDigest"), "");
  EXPECT_EQ(metadata.at("pluginWorkingDirectory"), home);
  EXPECT_EQ(metadata.at("pluginExecutable"), claude.string());
  EXPECT_EQ(metadata.at("pluginExecutableIdentity"), executableIdentity(FileManager(), claude));
  // std::map iterates in key order, so the expected list is alphabetical. The whole set is
  // compared because the metadata feeds the plan digest: adding or dropping a key changes the
  // digest and must show up here.
  std::vector<std::string> keys;
  for (const auto& entry : metadata) keys.push_back(entry.first);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"planType", "pluginAction", "pluginArguments", "pluginBeforeDigest",
                                      "pluginCommandPreview", "pluginExecutable", "pluginExecutableIdentity",
                                      "pluginExpectedManifestDigest", "pluginHost", "pluginID",
                                      "pluginKeepData", "pluginRiskAcknowledged", "pluginRiskComponents",
                                      "pluginScope", "pluginWorkingDirectory"}));

  // Someone who rebuilds the inputs gets the stored digest.
  EXPECT_EQ(plan.digest,
            calculatePlanDigest(home, "", plan.changes, {"plugin:claude-code:org/tool@m:disable:user:any"},
                                plan.metadata, std::nullopt, std::nullopt));
  // A separate store object does the loading, so the equality covers what reached the disk and not
  // what the manager remembers.
  EXPECT_EQ(DeploymentPlanStore(dataRoot / "plans").load(plan.id), stored);
  // The whole list is compared, so the order of the warnings is fixed as well as their wording.
  EXPECT_EQ(plan.warnings, (std::vector<std::string>{
                               "宿主：Claude Code；范围：用户；工作目录：" + home,
                               "只执行固定白名单宿主命令，不通过 shell，不接受任意附加参数。",
                               "执行前会重新读取插件状态；manifest 或安装状态变化会使计划失效。",
                               "该插件包含需人工核对的组件：hooks。",
                               "禁用或卸载不会撤销已经运行过的 hook 副作用。",
                           }));
}

// Covers how a request without a scope gets one, how an explicit scope picks among several
// installs, and how keepData reaches the command.
TEST_F(PluginLifecyclePlanningTest, ScopeAndVersionChoices) {
  // Installed for the user and also present as a cached copy: the user scope.
  home.claudePlugin("m", "tool", "2", R"({"name": "org/tool", "version": "2"})");
  EXPECT_EQ(manager()
                .makePlan(request(MCPHost::claudeCode, "org/tool@m", A::disable))
                .plan.metadata->at("pluginScope"),
            "user");
  // The project-scope version of dual@m, chosen by its scope.
  PluginLifecycleRequest project = request(MCPHost::claudeCode, "dual@m", A::uninstall);
  project.scope = S::project;
  project.keepData = true;
  // The folder has to exist before planning; a project path that is gone is refused as if no
  // project had been chosen.
  const fs::path projectFolder = temp / "project";
  fs::create_directories(projectFolder);
  const StoredDeploymentPlan stored = manager().makePlan(project, projectFolder);
  EXPECT_EQ(stored.plan.projectPath, projectFolder.string());
  // The argument is read back from the staged file, which shows that the option reached the
  // command itself and not just the warnings.
  const PluginLifecycleCommand command =
      decodeStagedCommand(testing::readFile(Path(stored.stagingPath) / stored.plan.changes[0].relativePath));
  EXPECT_EQ(command.arguments.back(), "--keep-data");
  EXPECT_NE(std::find(stored.plan.warnings.begin(), stored.plan.warnings.end(),
                      "卸载会保留宿主持久化插件数据目录。"),
            stored.plan.warnings.end());
  // An install of the one cached copy, confirmed, whatever components it has.
  PluginLifecycleRequest install = request(MCPHost::claudeCode, "cached@m", A::install);
  install.acknowledgeExecutableComponents = true;
  // The cached manifest declares hooks and mcpServers as empty objects, and both are still listed:
  // the key alone is enough to count as a component.
  EXPECT_EQ(manager().makePlan(install).plan.metadata->at("pluginRiskComponents"), "MCP,hooks");
  // Codex without a scope works in the user's home.
  EXPECT_EQ(
      manager().makePlan(request(MCPHost::codex, "p@m", A::uninstall)).plan.metadata->at("pluginArguments"),
      R"(["plugin","remove","p@m","--json"])");
}

// `codex plugin remove` deletes the cache an install plan is made from: the uninstall plan says so, and how
// to install again from the marketplace Codex keeps configured.
TEST_F(PluginLifecyclePlanningTest, ACodexUninstallSaysThePluginCannotBeInstalledAgainFromHere) {
  const std::string note =
      "卸载后 Codex 会删除该插件的本地缓存，鸾匣之后无法再为它生成安装计划；插件市场仍保留在 "
      "Codex 配置中，可在终端运行 codex plugin add p@m 重新安装。";
  // Looks for the complete text, plugin id included, so a note naming a different plugin would not
  // match.
  const auto hasNote = [&](const StoredDeploymentPlan& stored) {
    return std::find(stored.plan.warnings.begin(), stored.plan.warnings.end(), note) !=
           stored.plan.warnings.end();
  };
  EXPECT_TRUE(hasNote(manager().makePlan(request(MCPHost::codex, "p@m", A::uninstall))));
  // Claude Code keeps the cached copy after an uninstall.
  EXPECT_FALSE(hasNote(manager().makePlan(request(MCPHost::claudeCode, "org/tool@m", A::uninstall))));
}

TEST_F(PluginLifecyclePlanningTest, AFailedStoreLeavesNoStagingBehind) {
  // An ordinary file at this path keeps the store from creating its folder, so saving the plan
  // fails.
  testing::writeFile(dataRoot / "plans", "a file where the plans folder should be");
  EXPECT_THROW(manager().makePlan(request(MCPHost::claudeCode, "org/tool@m", A::disable)), PlatformError);
  // fs::is_empty throws on a path that does not exist, so this also shows that staging had begun:
  // the plan's own folder was made and then removed when the store failed.
  EXPECT_TRUE(fs::is_empty(dataRoot / "staging"));
}

TEST(PluginLifecycleSafePathComponent, KeepsLettersDigitsAndThreeMarks) {
  EXPECT_EQ(PluginLifecycleManager::safePathComponent("alpha:beta/gamma"), "alpha-beta-gamma");
  // Letters and digits are not limited to ASCII: the Chinese characters stay, as do the underscore
  // and the dot, while the at sign becomes a dash.
  EXPECT_EQ(PluginLifecycleManager::safePathComponent("插件_v1.2@市场"), "插件_v1.2-市场");
  // Long names are cut to 120, here 200 letters down to 120, which means two long ids with the
  // same beginning can give the same component.
  EXPECT_EQ(PluginLifecycleManager::safePathComponent(std::string(200, 'x')), std::string(120, 'x'));
}

}  // namespace
}  // namespace lumarc
