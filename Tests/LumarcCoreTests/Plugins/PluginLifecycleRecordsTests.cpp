/*
 * Pins the text forms and digests of the plugin lifecycle records, without a manager or any files.
 * Observations are encoded as compact sorted JSON and hashed, so any difference in state shows up
 * as a different digest. Commands are written as staged bytes, decoded again and previewed as a
 * shell line. The errors are checked for the codes and messages that callers show.
 */
#include <gtest/gtest.h>

#include <set>

#include "LumarcCore/Plugins/PluginLifecycleError.hpp"
#include "LumarcCore/Plugins/PluginLifecycleRecords.hpp"
#include "LumarcCore/Support/Sha256.hpp"

namespace lumarc {
namespace {

// Builds a fully described plugin on top of the absent observation. sourceRevision stays unset so
// that the tests have one optional left to leave out, and enabled is set to false so that it can
// be told from having no value.
PluginLifecycleObservation installedObservation() {
  PluginLifecycleObservation observation =
      PluginLifecycleObservation::absent(MCPHost::claudeCode, "tool@m", PluginLifecycleScope::user);
  observation.installed = true;
  observation.enabled = false;
  observation.manifestDigest = std::string(64, 'a');
  observation.manifestPath = "/home/u/.claude/plugins/cache/m/tool/1/.claude-plugin/plugin.json";
  observation.components = {"MCP", "hooks"};
  observation.risks = {"含 MCP", "含 hook"};
  observation.state = "已安装 · 已停用";
  return observation;
}

TEST(PluginLifecycleObservation, TheAbsentObservationHasOnlyItsRequiredKeys) {
  const auto absent = PluginLifecycleObservation::absent(MCPHost::codex, "p@m", PluginLifecycleScope::user);
  const std::string compact = json::writeCompactSorted(Json(absent));
  // Unset optionals have no key at all, not a null. The keys are sorted, which makes the text, and
  // so the digest below, the same for equal observations.
  EXPECT_EQ(compact,
            R"({"components":[],"host":"codex","installed":false,"pluginID":"p@m","risks":[],"scope":"user",)"
            R"("state":"未发现安装事实"})");
  // The digest is the hash of exactly this text, so renaming a key or rewording the state would
  // change the digest of an unchanged plugin.
  EXPECT_EQ(absent.digest(), Sha256::hex(compact));
  EXPECT_EQ(json::decode<PluginLifecycleObservation>(Json(absent)), absent);
}

TEST(PluginLifecycleObservation, EveryDifferenceChangesTheDigest) {
  const PluginLifecycleObservation base = installedObservation();
  // Six copies of the base, each with one field changed below, so a field that the digest ignored
  // would show up as a repeated value.
  std::vector<PluginLifecycleObservation> variants(6, base);
  variants[0].enabled.reset();                                // absent versus false
  variants[1].components = {"hooks", "MCP"};                  // order counts
  // The slash right after the hex escape ends it; a digit or a letter from a to f in that place
  // would be read as part of the escape.
  variants[2].manifestPath = "/home/u/\xff/plugin.json";      // not UTF-8
  variants[3].manifestPath = "/home/u/\xfe\xfe/plugin.json";  // not UTF-8 either, and not the same
  variants[4].sourceRevision = "abc";
  variants[5].scope = PluginLifecycleScope::project;
  std::set<std::string> digests = {base.digest()};
  for (const auto& variant : variants) digests.insert(variant.digest());
  // The set drops equal digests, so 7 entries mean that the base and the 6 variants all differ
  // from one another, not just from the base.
  EXPECT_EQ(digests.size(), variants.size() + 1);
  EXPECT_FALSE(digests.contains(Sha256::hex("")));  // never the hash of no input
}

TEST(PluginLifecycleObservation, JsonLeavesAbsentOptionalsOutAndNeedsTheRest) {
  const Json encoded = installedObservation();
  EXPECT_FALSE(encoded.contains("sourceRevision"));
  EXPECT_EQ(json::decode<PluginLifecycleObservation>(encoded), installedObservation());
  // These are the same seven keys that the absent observation writes. Each round erases one from a
  // fresh copy, so the decoder has a single reason to fail.
  for (const char* key : {"host", "pluginID", "scope", "installed", "components", "risks", "state"}) {
    Json without = encoded;
    without.erase(key);
    EXPECT_THROW(json::decode<PluginLifecycleObservation>(without), JsonDecodeError) << key;
  }
}

TEST(PluginLifecycleCommand, PreviewQuotesOnlyWhatAShellWouldRead) {
  // One command serves all the cases; only its arguments are replaced.
  PluginLifecycleCommand command;
  command.executablePath = "/usr/local/bin/claude";
  // Characters such as @ : / + % = and the comma stay bare, while spaces, $ and ~ need quotes
  // because a shell would split or expand them. An empty argument is shown as two quotes, or it
  // would vanish from the line. In "it's" the quote is closed, an escaped quote is added and the
  // quoting is opened again.
  const struct {
    std::vector<std::string> arguments;
    std::string preview;
  } cases[] = {
      {{"plugin", "install", "tool@m:a/b+c%d=e,f", "--scope", "user", "--json"},
       "/usr/local/bin/claude plugin install tool@m:a/b+c%d=e,f --scope user --json"},
      {{"two words", "$HOME", "~", ""}, "/usr/local/bin/claude 'two words' '$HOME' '~' ''"},
      {{"it's"}, R"(/usr/local/bin/claude 'it'\''s')"},
  };
  for (const auto& c : cases) {
    command.arguments = c.arguments;
    EXPECT_EQ(command.preview(), c.preview);
  }
}

TEST(PluginLifecycleCommand, StagedBytesRoundTripAndLeaveAnAbsentDigestOut) {
  PluginLifecycleCommand command;
  command.host = MCPHost::claudeCode;
  command.pluginID = "a/b@m";
  command.action = PluginLifecycleAction::uninstall;
  command.scope = PluginLifecycleScope::local;
  command.workingDirectory = "/work/project";
  command.executablePath = "/opt/claude/bin/claude";
  command.arguments = {"plugin", "uninstall", "a/b@m", "--scope", "local", "--json", "--keep-data"};
  command.keepData = true;
  // This count of seconds is 2026-03-01T09:30:00Z, the time expected in createdAt below.
  command.createdAt = Date(std::chrono::seconds(1'772'357'400));

  const std::string bytes = stagedCommandBytes(command);
  // The test sets no schema version and gets 1, and it sets no digest and gets no key for one.
  EXPECT_EQ(bytes, R"({
  "action" : "uninstall",
  "arguments" : [
    "plugin",
    "uninstall",
    "a/b@m",
    "--scope",
    "local",
    "--json",
    "--keep-data"
  ],
  "createdAt" : "2026-03-01T09:30:00Z",
  "executablePath" : "/opt/claude/bin/claude",
  "host" : "claude-code",
  "keepData" : true,
  "pluginID" : "a/b@m",
  "schemaVersion" : 1,
  "scope" : "local",
  "workingDirectory" : "/work/project"
})");
  EXPECT_EQ(decodeStagedCommand(bytes), command);
  // Decoding and encoding again must give identical bytes; otherwise a hash taken over the staged
  // file would not match the command read from it.
  EXPECT_EQ(stagedCommandBytes(decodeStagedCommand(bytes)), bytes);
  EXPECT_EQ(escapedArgumentList({"a/b@m", "--json"}), R"(["a\/b@m","--json"])");

  // keepData must be present even though it is a plain flag: a staged command without it is
  // refused rather than read as false.
  Json withoutKey = Json::parse(bytes);
  withoutKey.erase("keepData");
  EXPECT_THROW(decodeStagedCommand(withoutKey.dump()), JsonDecodeError);
}

TEST(PluginLifecycleError, CodesAndMessagesJoinTheirPayloadDirectly) {
  const Uuid operation = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  // Payloads go into the messages as they are given: the components keep the order hooks, MCP. The
  // text for a missing program ends with the payload, so the hint about LUMARC_CLAUDE_BIN that
  // planning shows is supplied by the caller.
  const struct {
    PluginLifecycleError error;
    const char* code;
    std::string message;
  } cases[] = {
      {PluginLifecycleError::invalidPluginID("-x"), "PLUGIN_ID_INVALID", "Plugin id 不安全或格式无效：-x"},
      {PluginLifecycleError::versionNotFound("t@m", "ab"), "PLUGIN_VERSION_NOT_FOUND",
       "找不到与 manifestDigest ab 匹配的可操作缓存或安装记录：t@m"},
      {PluginLifecycleError::riskApprovalRequired("t@m", {"hooks", "MCP"}), "PLUGIN_RISK_APPROVAL_REQUIRED",
       "插件 t@m 的此动作需要本机人工确认：hooks、MCP。只能由本机 UI 或 CLI 显式确认后生成计划。"},
      {PluginLifecycleError::hostCLIMissing("claude"), "PLUGIN_HOST_CLI_MISSING",
       "找不到可执行的宿主 CLI：claude"},
      {PluginLifecycleError::stateChanged("t@m"), "PLUGIN_STATE_STALE",
       "插件在生成计划后发生变化，拒绝执行旧计划：t@m"},
      {PluginLifecycleError::operationNotFound("X"), "OPERATION_NOT_FOUND", "找不到操作：X"},
      {PluginLifecycleError::rollbackUnsupported("t@m", "安装"), "PLUGIN_ROLLBACK_UNSUPPORTED",
       "Plugin 的 安装 没有通用文件回滚；请为 t@m 生成相反动作的计划。"},
      {PluginLifecycleError::executionFailed(operation, "failed", "坏了"), "PLUGIN_COMMAND_FAILED",
       "Plugin 宿主命令失败（operation E621E1F8-C36C-495A-93FC-0C247A3E6E5F，state=failed）：坏了"},
      {PluginLifecycleError::executionUncertain(operation, "超时"), "PLUGIN_EXECUTION_UNCERTAIN",
       "Plugin 宿主命令结果不确定，已停止自动重试（operation E621E1F8-C36C-495A-93FC-0C247A3E6E5F）：超时"},
      {PluginLifecycleError::projectRootRequired(), "PLUGIN_PROJECT_REQUIRED",
       "项目和本机项目范围需要先选择已登记项目。"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(c.error.errorDescription(), c.message);
  }
  EXPECT_EQ(PluginLifecycleError::stateChanged("a"), PluginLifecycleError::stateChanged("a"));
  // Both errors carry the payload "a", so equality has to look at the kind of error as well.
  EXPECT_FALSE(PluginLifecycleError::stateChanged("a") == PluginLifecycleError::pluginNotFound("a"));
}

}  // namespace
}  // namespace lumarc
