#pragma once

// The two AI tools a project draft can target, by display name. The raw value is both the display name and
// the identifier, and it is what a ProjectRecord keeps in its `agents`; the draft store and the core use the
// canonical identifiers "codex" and "claude-code" instead. Raw values match exactly.

#include <array>
#include <optional>
#include <string_view>

namespace lumarc {

enum class AgentHost { codex, claude };

inline constexpr std::array<AgentHost, 2> kAllAgentHosts = {AgentHost::codex, AgentHost::claude};

std::string_view toString(AgentHost host) noexcept;  // "Codex", "Claude Code"
std::optional<AgentHost> parseAgentHost(std::string_view rawValue);

}  // namespace lumarc
