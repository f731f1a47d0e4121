/*
 * Translates host names between display names and identifiers through one small table, kSpellings,
 * and joins display names into a label. Names outside the table are handled by rule, and both list
 * conversions sort their result after translating.
 */
#include "LumarcApp/Model/State/AgentNames.hpp"

#include <algorithm>
#include <string_view>

#include "LumarcApp/Model/State/AgentHost.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

struct AgentSpelling {
  AgentHost host;
  std::string_view identifier;
};

constexpr AgentSpelling kSpellings[] = {{AgentHost::codex, "codex"}, {AgentHost::claude, "claude-code"}};

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The table is tried first with an exact match; other names go through the general rule, so "My
// Tool" becomes "my-tool". That rule loses case and spaces, so displayAgentName cannot restore
// such a name.
std::string canonicalAgentID(const std::string& name) {
  for (const AgentSpelling& spelling : kSpellings) {
    if (name == toString(spelling.host)) return std::string(spelling.identifier);
  }
  std::string identifier = text::lowercased(name);
  std::replace(identifier.begin(), identifier.end(), ' ', '-');
  return identifier;
}

std::string displayAgentName(const std::string& identifier) {
  for (const AgentSpelling& spelling : kSpellings) {
    if (identifier == spelling.identifier) return std::string(toString(spelling.host));
  }
  return identifier;
}

}  // namespace

std::vector<std::string> canonicalAgentIDs(const std::set<std::string>& agents) {
  std::vector<std::string> identifiers;
  identifiers.reserve(agents.size());
  for (const std::string& name : agents) identifiers.push_back(canonicalAgentID(name));
  // Sorting again is needed although a set is ordered: "Zed" comes before "codex" in the set, but
  // "zed" belongs after "codex".
  return sorted(std::move(identifiers));
}

std::vector<std::string> displayAgentNames(const std::vector<std::string>& agentIDs) {
  std::vector<std::string> names;
  names.reserve(agentIDs.size());
  for (const std::string& identifier : agentIDs) names.push_back(displayAgentName(identifier));
  return sorted(std::move(names));
}

std::string projectAdapterLabel(const std::vector<std::string>& agentNames) {
  if (agentNames.empty()) return "未选 AI 工具";
  std::string label;
  for (const std::string& name : agentNames) {
    // The separator goes in only once the label has text, so none leads or trails.
    if (!label.empty()) label += " · ";
    label += name;
  }
  return label;
}

}  // namespace lumarc
