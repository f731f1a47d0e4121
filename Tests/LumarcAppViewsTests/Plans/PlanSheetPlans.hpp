#pragma once

// Stored plans as the planners leave them, made against the files as they are (a plan that no longer fits
// them is shown as one that cannot be approved), for the plan sheet's layout tests: a project plan of 24 changes,
// a user-level plan, an MCP plan, a plugin plan, a plan with more notes than the sheet shows at once, a plan
// with eight notes that ask for care, and two plans whose notes say what each host reads after them.

#include <string>

#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcAppTests/TestSupport/PlanFixtures.hpp"
#include "LumarcCore/MCP/MCPEditTexts.hpp"
#include "LumarcCore/Projects/ClaudeReach.hpp"
#include "LumarcCore/Projects/CodexReach.hpp"

namespace lumarc::testing {

// A managed rule block as the built-in fragments make it: a heading and a few dozen lines of rules.
inline std::string longRuleBlock() {
  std::string rules = "<!-- lumarc:begin id=project-rules schema=1 -->\n# Project rules\n\n";
  for (int rule = 1; rule <= 24; ++rule) {
    rules +=
        "- Rule " + std::to_string(rule) + ": keep every change small, tested and explained in its commit.\n";
  }
  return rules + "<!-- lumarc:end id=project-rules -->\n";
}

// `skills` skills copied for both hosts and both rule files, the two state files, and the notes the planner
// adds (each skill's licence, the object store).
inline PlanFixture projectPlanOfSkills(const ModelHomes& homes, int skills) {
  PlanFixture plan(homes.temp / "plans", "skill-deployment", *homes.now);
  for (int skill = 0; skill < skills; ++skill) {
    const std::string name = "skill-" + std::to_string(skill);
    for (const char* folder : {".agents/skills/", ".claude/skills/"}) {
      plan.change("add", folder + name, std::nullopt, std::string(64, 'a'));
    }
    plan.warning("local/" + name + " 仍处于 snapshotted；许可审查为 required。");
  }
  plan.staged("add", "AGENTS.md", longRuleBlock()).staged("add", "CLAUDE.md", longRuleBlock());
  plan.change("add", "lumarc.json", std::nullopt, std::string(64, 'c'), "project-state")
      .change("add", "lumarc.lock.json", std::nullopt, std::string(64, 'd'), "project-state");
  plan.warning("对象存储新增 " + std::to_string(4 * skills) + " 个对象，共 81234 字节；项目锁绑定 manifest " +
               std::string(64, 'e') + "。");
  return plan;
}

// Ten skills: twenty skill folders and both rule files.
inline PlanFixture projectPlanOf24Changes(const ModelHomes& homes) { return projectPlanOfSkills(homes, 10); }

// Seventeen skills: 34 skill folders and both rule files, 36 changes of the project's files.
inline PlanFixture projectPlanOf36Copies(const ModelHomes& homes) { return projectPlanOfSkills(homes, 17); }

// The skills and rules of Codex for the current user.
inline PlanFixture userLevelPlan(const ModelHomes& homes) {
  PlanFixture plan(homes.temp / "plans", "global-configuration", *homes.now);
  plan.meta("globalHost", "codex");
  for (const char* skill : {"skills/writer", "skills/reviewer", "skills/planner"}) {
    plan.change("add", skill, std::nullopt, std::string(64, 'a'));
  }
  plan.staged("update", "AGENTS.md", longRuleBlock(), plan.current("AGENTS.md", "# Rules kept by hand\n"));
  plan.warning("此操作影响当前用户在该 AI 工具中的全部项目。");
  for (const char* skill : {"local/writer", "local/reviewer", "local/planner"}) {
    plan.warning(std::string(skill) + " 仍处于 snapshotted；许可审查为 required。");
  }
  return plan;
}

// Installing a Claude Code plugin with hooks into a project, with the notes the plugin planner adds.
inline PlanFixture pluginPlan(const ModelHomes& homes) {
  PlanFixture plan(homes.temp / "plans", "plugin-lifecycle", *homes.now);
  plan.meta("pluginHost", "claude-code").meta("pluginScope", "project").meta("pluginID", "lint@market");
  plan.staged("install", "plugins/lint-project.json",
              pluginCommandBytes(plan.target().string(), {"plugin", "install", "lint@market", "--scope", "project"}));
  plan.warning("宿主：Claude Code；范围：项目；工作目录：" + plan.target().string())
      .warning("只执行固定白名单宿主命令，不通过 shell，不接受任意附加参数。")
      .warning("执行前会重新读取插件状态；manifest 或安装状态变化会使计划失效。")
      .warning("该插件包含需人工核对的组件：hooks、mcpServers。")
      .warning("宿主可能要求重启会话；回读只证明配置事实，不证明当前会话已加载。")
      .warning("禁用或卸载不会撤销已经运行过的 hook 副作用。");
  return plan;
}

// One server entry in Codex's configuration file, with the notes the MCP planner adds.
inline PlanFixture mcpPlan(const ModelHomes& homes) {
  PlanFixture plan(homes.temp / "plans", "mcp-configuration", *homes.now);
  plan.meta("serverName", "github").meta("mcpAction", "upsert");
  plan.staged("update", "config.toml",
              "[mcp_servers.github]\ncommand = \"npx\"\n"
              "args = [\"-y\", \"@modelcontextprotocol/server-github\"]\n",
              plan.current("config.toml", "model = \"o3\"\n"));
  plan.warning("目标配置：" + (plan.target() / "config.toml").string())
      .warning("环境变量只写入 ${NAME} 引用，不读取或复制值。")
      .warning("Codex TOML 只修改选中的服务，其他配置保留。");
  return plan;
}

// The same server with a token among its arguments: the plan says, as the MCP planner does, where it is and
// that it would be stored as plain text, and nothing about values never being read.
inline PlanFixture mcpPlanWithPlainTextCredential(const ModelHomes& homes) {
  PlanFixture plan(homes.temp / "plans", "mcp-configuration", *homes.now);
  plan.meta("serverName", "github").meta("mcpAction", "upsert");
  plan.staged("update", "config.toml",
              "[mcp_servers.github]\ncommand = \"npx\"\n"
              "args = [\"-y\", \"@modelcontextprotocol/server-github\", \"--token\", \"ghp_" +
                  std::string(36, 'x') + "\"]\n",
              plan.current("config.toml", "model = \"o3\"\n"));
  const std::string config = (plan.target() / "config.toml").string();
  plan.warning("目标配置：" + config)
      .warning("Codex TOML 只修改选中的服务，其他配置保留。")
      .warning(std::string(kPlainTextPlacesNoteHead) + "args" + kPlainTextPlacesNoteMiddle + config +
               kPlainTextPlacesNoteTail);
  return plan;
}

// Five notes that ask for care and three that inform: more than the sheet shows before "还有 N 条".
inline PlanFixture planWithManyNotes(const ModelHomes& homes) {
  PlanFixture plan(homes.temp / "plans", "skill-deployment", *homes.now);
  plan.change("add", ".agents/skills/writer", std::nullopt, std::string(64, 'a'));
  plan.warning("此操作影响当前用户在该 AI 工具中的全部项目。")
      .warning("此计划以文件系统根目录 / 为事务根目录：该 AI 工具的配置目录与鸾匣数据目录不在同一主目录下。")
      .warning("缺少本机管理记录")
      .warning("插件含有需要人工核对的组件")
      .warning("停用不会撤销副作用")
      .warning("保留原归属")
      .warning("可能需要重启会话")
      .warning("对象存储新增 1 个对象，共 12 字节；项目锁绑定 manifest " + std::string(64, 'e') + "。");
  return plan;
}

// Six skills, both rule files and a plugin with hooks, with eight notes that ask for care and two that only
// inform.
inline PlanFixture planWithEightWarnings(const ModelHomes& homes) {
  PlanFixture plan(homes.temp / "plans", "skill-deployment", *homes.now);
  for (const char* skill : {"writer", "reviewer", "planner", "tester", "linter", "notes"}) {
    plan.change("add", std::string(".agents/skills/") + skill, std::nullopt, std::string(64, 'a'));
    plan.warning(std::string("local/") + skill + " 仍处于 snapshotted；许可审查为 required。");
  }
  plan.staged("add", "AGENTS.md", longRuleBlock()).staged("add", "CLAUDE.md", longRuleBlock());
  plan.warning("此计划以文件系统根目录 / 为事务根目录：该 AI 工具的配置目录与鸾匣数据目录不在同一主目录下。")
      .warning(".claude/skills/legacy：缺少本机管理记录，保留已有内容，不自动删除。")
      .warning("AGENTS.md" + std::string(CodexReach::kPastLimitNote))
      .warning("writer" + std::string(CodexReach::kByteOrderMarkNote))
      .warning("planner" + std::string(CodexReach::kNotYamlNote))
      .warning("该插件包含需人工核对的组件：hooks。")
      .warning("禁用或卸载不会撤销已经运行过的 hook 副作用。")
      .warning("一条本窗口尚不认识的提示。")
      .warning("对象存储新增 8 个对象，共 40960 字节；项目锁绑定 manifest " + std::string(64, 'e') + "。");
  return plan;
}

// CLAUDE.md written with rules for Claude Code alone: from then on Claude Code reads CLAUDE.md and no longer the
// project's AGENTS.md, nor the one of the folder above it.
inline PlanFixture planAfterWhichClaudeStopsReadingAgents(const ModelHomes& homes) {
  PlanFixture plan(homes.temp / "plans", "skill-deployment", *homes.now);
  plan.staged("update", "AGENTS.md", longRuleBlock(), plan.current("AGENTS.md", "# Team rules\n"))
      .staged("add", "CLAUDE.md", longRuleBlock());
  const std::string outer = (plan.target().parent_path() / "AGENTS.md").string();
  plan.warning("AGENTS.md" + std::string(ClaudeReach::kStopsReadingAgentsNote))
      .warning(outer + std::string(ClaudeReach::kStopsReadingOuterAgentsNote));
  return plan;
}

// The rules for Claude Code taken out of CLAUDE.md, which is left empty: Claude Code reads AGENTS.md again, and
// with it the rules chosen for Codex alone.
inline PlanFixture planAfterWhichClaudeReadsAgentsAgain(const ModelHomes& homes) {
  PlanFixture plan(homes.temp / "plans", "skill-deployment", *homes.now);
  plan.staged("update", "AGENTS.md", longRuleBlock(), plan.current("AGENTS.md", "# Team rules\n"))
      .staged("update", "CLAUDE.md", "", plan.current("CLAUDE.md", longRuleBlock()));
  plan.warning("AGENTS.md" + std::string(ClaudeReach::kReadsAgentsAgainNote))
      .warning("AGENTS.md" + std::string(ClaudeReach::kCodexRulesReachClaudeNote));
  return plan;
}

}  // namespace lumarc::testing
