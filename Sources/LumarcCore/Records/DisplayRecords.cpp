/*
 * Supplies fixed sample rows for the MCP server, plugin and project records, and checks a drafted
 * MCP configuration before it is accepted. Each demo() builds its table on the first call and then
 * returns the same constant list. The validation is separate from the tables: it reads the draft's
 * fields, changes nothing and returns the problems as texts to show.
 */
#include "LumarcCore/Records/DisplayRecords.hpp"

#include <algorithm>

#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

const std::vector<MCPServerRecord>& MCPServerRecord::demo() {
  // Built once, on first use, and alive until the program ends, so callers may keep the reference.
  // The values are matched by position; swapping two neighbouring strings would still compile but
  // show them under the wrong field.
  static const std::vector<MCPServerRecord> rows = {
      {"lumarc-local",
       "Lumarc",
       "本应用",
       "stdio",
       "应用内",
       "lumarc",
       {"mcp", "serve", "--transport", "stdio"},
       {},
       "设计中",
       "未来提供项目、skills、plan 与审计查询；写入仍需可信 UI 批准。"},
      {"filesystem-demo",
       "Filesystem（示例）",
       "Claude Code",
       "stdio",
       "项目",
       "npx",
       {"-y", "@modelcontextprotocol/server-filesystem", "/path/to/project"},
       {},
       "未安装",
       "演示数据，不扫描也不启动本机进程。路径需要用户逐项确认。"},
      {"remote-demo",
       "Research API（示例）",
       "Codex",
       "streamable-http",
       "用户",
       "",
       {},
       {"MCP_BEARER_TOKEN"},
       "仅记录",
       "首版不替用户登录远端 HTTP MCP；只保存变量名和风险提示。"},
  };
  return rows;
}

const std::vector<PluginRecord>& PluginRecord::demo() {
  // As with the servers, order decides which field a value lands in. The braced list is the one
  // value here that is not a single string.
  static const std::vector<PluginRecord> rows = {
      {"claude-ui-toolkit",
       "UI Toolkit（示例）",
       "Claude Code",
       "本地 fixture",
       "无真实 revision",
       "0.1.0-demo",
       {"skills", "hooks", "MCP"},
       "无依赖（演示）",
       "含 hook",
       "未安装"},
      {"codex-marketplace-demo",
       "Codex Marketplace（示例）",
       "Codex",
       "marketplace fixture",
       "未知",
       "未知",
       {"skills"},
       "Codex manifest schema 待核验",
       "宿主能力未知",
       "仅记录"},
      {"mcp-bundle-demo",
       "Research Bundle（示例）",
       "Claude Code",
       "archive fixture",
       "未锁定",
       "0.3.0-demo",
       {"MCP", "commands"},
       "1 个范围依赖（演示）",
       "命令来源需人工审核",
       "阻塞"},
  };
  return rows;
}

// The parameters share the members' names. Inside the parentheses a name means the parameter, and
// after the moves those parameters no longer hold their values, so code added to the body should
// read the members through this->.
ProjectRecord::ProjectRecord(std::string id, std::string name, std::string path, std::string adapter,
                             std::string inherited, std::set<std::string> draftSkillIDs,
                             std::set<std::string> appliedSkillIDs, std::set<std::string> agents,
                             std::vector<std::string> fragments, std::int64_t pendingChanges,
                             std::string lockStatus, std::vector<PresetPluginReference> draftPlugins,
                             std::vector<MCPConfigurationDraft> draftMCPServers)
    : id(std::move(id)),
      name(std::move(name)),
      path(std::move(path)),
      adapter(std::move(adapter)),
      inherited(std::move(inherited)),
      draftSkillIDs(std::move(draftSkillIDs)),
      appliedSkillIDs(std::move(appliedSkillIDs)),
      agents(std::move(agents)),
      fragments(std::move(fragments)),
      draftPlugins(std::move(draftPlugins)),
      draftMCPServers(std::move(draftMCPServers)),
      pendingChanges(pendingChanges),
      lockStatus(std::move(lockStatus)) {}

const std::vector<ProjectRecord>& ProjectRecord::demo() {
  // pendingChanges is a stated number, not one computed from the sets: the first row drafts three
  // skills, has two applied and says 2. The two trailing draft lists are not passed.
  static const std::vector<ProjectRecord> rows = {
      ProjectRecord("lumarc", "lumarc", "/home/demo/Projects/lumarc", "Codex",
                    "~/.agents/skills · 11 条全局入口",
                    {"workspace/dovel-working-style", "workspace/project-guide", "workspace/stc"},
                    {"workspace/dovel-working-style", "workspace/project-guide"}, {"Codex", "Claude Code"},
                    {"base-zh", "engineering"}, 2, "absent"),
      ProjectRecord("ai-trading-bot", "ai-trading-bot", "/home/demo/Projects/ai-trading-bot", "Codex",
                    "无已知项目覆盖", {"local-dovel/ai-trading-bot"}, {"local-dovel/ai-trading-bot"},
                    {"Codex"}, {"base-zh"}, 0, "valid"),
      ProjectRecord("commerce", "commerce", "/home/demo/Projects/commerce", "Claude Code",
                    "父目录 CLAUDE.md · 待观察", {"workspace/stc", "workspace/project-guide"},
                    {"workspace/stc"}, {"Claude Code"}, {"base-zh", "engineering"}, 1, "stale"),
  };
  return rows;
}

namespace {

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

bool looksLikeURLWithCredentials(const std::string& text) {
  return contains(text, "://") && contains(text, "@");
}

}  // namespace

// The checks are independent and their results add up in a fixed order, so the user sees all
// problems at once. A blank name with transport "stdio" and a blank command gives two issues; an
// empty list means none was found.
std::vector<std::string> MCPConfigDraft::validationIssues() const {
  std::vector<std::string> issues;
  if (text::trimWhitespaceAndNewlines(name).empty()) {
    issues.emplace_back("服务器名称不能为空。");
  }
  if (transport == "stdio" && text::trimWhitespaceAndNewlines(command).empty()) {
    issues.emplace_back("stdio 服务器需要 command。");
  }
  // Every transport other than exactly "stdio" is treated as HTTP here. The connection details may
  // sit in either command or args, so the issue is raised just when both are empty.
  if (transport != "stdio" && command.empty() && args.empty()) {
    issues.emplace_back("HTTP 配置需要 URL 或宿主可识别的连接参数。");
  }
  // Guards the rule that only variable names are stored: "TOKEN=abc" and "MY TOKEN" are both
  // reported. One message covers the list, however many keys fail.
  if (std::any_of(envKeys.begin(), envKeys.end(),
                  [](const std::string& key) { return contains(key, "=") || contains(key, " "); })) {
    issues.emplace_back("环境变量只能保存名称，不能包含值或空格。");
  }
  // Arguments are tested as well as the command, since a URL can be given in either. The message
  // does not quote the matching text, so a credential is not copied into the issue list.
  if (looksLikeURLWithCredentials(command) ||
      std::any_of(args.begin(), args.end(), looksLikeURLWithCredentials)) {
    issues.emplace_back("配置中疑似包含带凭据的 URL，管理器不会接收。");
  }
  return issues;
}

}  // namespace lumarc
