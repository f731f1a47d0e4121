#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/Support/CredentialRedaction.hpp"

// What an inspection may show of a server's command or address. A command line can carry a secret the user
// typed into it (an assignment such as GITHUB_TOKEN=…, a "--token" option, a header, a JSON argument with a
// "password" member, an address with a user name and password anywhere in it); such a command is replaced by
// a fixed placeholder as a whole, never shown in part, because an edit that finds the placeholder unchanged
// keeps the stored command as it is. What counts as a credential is the program's one rule set.

namespace lumarc {

std::string MCPConfigurationManager::redactedCommand(std::string_view command) {
  const credentials::Findings findings = credentials::find(command);
  if (findings.credential || findings.matcherGaveUp) return std::string(kHiddenCommand);
  if (findings.addressUserInformation) return std::string(kHiddenAddressCommand);
  return std::string(command);
}

}  // namespace lumarc
