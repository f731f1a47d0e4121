#pragma once

// Stored plans as the planners leave them, for the plan sheet's layout tests: a project plan of 24 changes,
// a user-level plan, an MCP plan, and a plan with more notes than the sheet shows at once.

#include <string>

#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcAppTests/TestSupport/PlanFixtures.hpp"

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

// Ten skills for both hosts: twenty skill folders, both rule files, the two state files, and the notes the
// planner adds (each skill's licence, the object store).
inline PlanFixture projectPlanOf24Changes(const ModelHomes& homes) {
  PlanFixture plan(homes.temp / "plans", "skill-deployment", *homes.now);
  for (int skill = 0; skill < 10; ++skill) {
    const std::string name = "skill-" + std::to_string(skill);
    for (const char* folder : {".agents/skills/", ".claude/skills/"}) {
      plan.change("add", folder + name, std::nullopt, std::string(64, 'a'));
    }
    plan.warning("local/" + name + " 仍处于 snapshotted；许可审查为 required。");
  }
  plan.staged("add", "AGENTS.md", longRuleBlock()).staged("add", "CLAUDE.md", longRuleBlock());
  plan.change("add", "lumarc.json", std::nullopt, std::string(64, 'c'), "project-state")
      .change("add", "lumarc.lock.json", std::nullopt, std::string(64, 'd'), "project-state");
  plan.warning("对象存储新增 40 个对象，共 81234 字节；项目锁绑定 manifest " + std::string(64, 'e') + "。");
  return plan;
}

// The skills and rules of Codex for the current user.
inline PlanFixture userLevelPlan(const ModelHomes& homes) {
  PlanFixture plan(homes.temp / "plans", "global-configuration", *homes.now);
  plan.meta("globalHost", "codex");
  for (const char* skill : {"skills/writer", "skills/reviewer", "skills/planner"}) {
    plan.change("add", skill, std::nullopt, std::string(64, 'a'));
  }
  plan.staged("update", "AGENTS.md", longRuleBlock(), std::string(64, 'b'));
  plan.warning("此操作影响当前用户在该 AI 工具中的全部项目。");
  return plan;
}

// One server entry in Codex's configuration file, with the notes the MCP planner adds.
inline PlanFixture mcpPlan(const ModelHomes& homes) {
  PlanFixture plan(homes.temp / "plans", "mcp-configuration", *homes.now);
  plan.meta("serverName", "github").meta("mcpAction", "upsert");
  plan.staged("update", "config.toml",
              "[mcp_servers.github]\ncommand = \"npx\"\n"
              "args = [\"-y\", \"@modelcontextprotocol/server-github\"]\n",
              std::string(64, 'b'));
  plan.warning("目标配置：" + (plan.target() / "config.toml").string())
      .warning("环境变量只写入 ${NAME} 引用，不读取或复制值。")
      .warning("Codex TOML 只修改选中的服务，其他配置保留。");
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

}  // namespace lumarc::testing
