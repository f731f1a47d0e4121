/*
 * Maps each agent host to its display name and back, searching kAllAgentHosts, so a new host must
 * be added there too.
 */
#include "LumarcApp/Model/State/AgentHost.hpp"

#include "LumarcCore/Records/RawValueEnum.hpp"

namespace lumarc {

std::string_view toString(AgentHost host) noexcept {
  switch (host) {
    case AgentHost::codex:
      return "Codex";
    case AgentHost::claude:
      return "Claude Code";
  }
  return {};
}

std::optional<AgentHost> parseAgentHost(std::string_view rawValue) {
  return rawvalue::find<AgentHost>(kAllAgentHosts, rawValue);
}

}  // namespace lumarc
