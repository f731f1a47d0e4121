#pragma once

// What a waiting plan is called wherever plans are listed (the projects page, AI access): by what it does and
// where, never by its identifier or digest, so that two plans of one project can be told apart at a glance.
//
//   title     what the plan does, one part per kind of change:
//             project plan   the skills it adds, replaces and removes (by folder name, each once whatever the
//                            number of hosts; the first three named, then how many in all), and the rule files
//                            whose managed block it writes or removes (the block is written when the plan's
//                            ownership receipt keeps it, removed when it does not; "updates" without a
//                            receipt); a plan that touches only the program's own records says so
//             user level     the host and how many changes
//             MCP            the server it writes or removes
//             plugin         the action and the plugin
//   context   where, for which hosts and when: the project folder's name (or "当前用户" where the plan works for
//             the user), the hosts its changes reach (a project plan's by its paths: ".agents/skills" and
//             "AGENTS.md" are Codex's, ".claude/skills" and "CLAUDE.md" Claude Code's; the other kinds' by
//             their metadata), and "生成于" with the moment it was made.
//
// Both texts are rendered in the window's language when the name is made. titleOf keeps the title unrendered,
// for a sentence that quotes it and must follow a later change of language.

#include <QString>

#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"

namespace lumarc {

struct PlanName {
  QString title;
  QString context;

  static PlanName of(const StoredDeploymentPlan& stored);
  static LocalizedText titleOf(const StoredDeploymentPlan& stored);
  // A write named by its plan's title in a sentence ("“…”这次写入"); "一次写入" where the plan's record is gone
  // (an empty title).
  static LocalizedText theWrite(const LocalizedText& title);

  bool operator==(const PlanName&) const = default;
};

}  // namespace lumarc
