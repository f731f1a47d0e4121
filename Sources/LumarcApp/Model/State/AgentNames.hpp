#pragma once

// The two spellings of a project's hosts. A ProjectRecord keeps display names ("Codex", "Claude Code", the
// raw values of AgentHost); drafts, manifests and every core operation keep identifiers ("codex",
// "claude-code"). The model converts with these two functions before it saves or plans a draft, and after it
// reads one. Both are pure and never fail.

#include <set>
#include <string>
#include <vector>

namespace lumarc {

// Display names to identifiers: "Codex" -> "codex", "Claude Code" -> "claude-code"; any other name is
// lower-cased with every space replaced by "-". Sorted ascending by plain text order; two names that map to
// the same identifier ("Codex" and "codex") both stay, so the list may repeat one.
std::vector<std::string> canonicalAgentIDs(const std::set<std::string>& agents);

// Identifiers to display names: "codex" -> "Codex", "claude-code" -> "Claude Code"; any other identifier is
// kept as it stands. Sorted ascending by plain text order.
std::vector<std::string> displayAgentNames(const std::vector<std::string>& agentIDs);

// The label of a project's hosts on its row and badge, from its display names: joined by " · " in the order
// of displayAgentNames, "未选 AI 工具" (a key) when there are none.
std::string projectAdapterLabel(const std::vector<std::string>& agentNames);

}  // namespace lumarc
