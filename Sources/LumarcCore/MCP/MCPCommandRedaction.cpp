#include <algorithm>

#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/MCP/MCPEditTexts.hpp"
#include "LumarcCore/Credentials/CredentialRedaction.hpp"

// What an inspection may show of a server's command or address. A command line can carry a secret the user
// typed into it (an assignment such as GITHUB_TOKEN=…, a "--token" option, a header, a JSON argument with a
// "password" member, an address with a user name and password anywhere in it); such a command is replaced by
// a fixed placeholder as a whole, never shown in part, because an edit that finds the placeholder unchanged
// keeps the stored command as it is. An address on its own (a remote server's) keeps where it connects: only
// its secret parts (a password, a query's key or token, a webhook's secret path) become the placeholder, and
// an edit that finds it as shown keeps the stored address the same way. An address changed around the
// placeholder is refused rather than completed from the file: the secret would go, unseen, to wherever the
// changed address now points. What counts as a credential is the program's one judgement.

namespace lumarc {

namespace {

// "https://…" and nothing else: a scheme, "://" and no white space.
bool isLoneAddress(std::string_view text) {
  const std::size_t scheme = text.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return false;
  const auto schemeCharacter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '.' ||
           c == '-';
  };
  for (std::size_t index = 0; index < scheme; ++index) {
    if (!schemeCharacter(text[index])) return false;
  }
  return text.find_first_of(" \t\r\n") == std::string_view::npos;
}

bool holdsPlaceholder(std::string_view text) {
  return text.find(MCPConfigurationManager::kHiddenCommand) != std::string_view::npos ||
         text.find(MCPConfigurationManager::kHiddenAddressCommand) != std::string_view::npos;
}

}  // namespace

std::vector<std::string> MCPConfigurationManager::editIssues(const MCPObservedServer& server,
                                                             const MCPConfigurationDraft& draft) {
  const MCPConfigurationDraft normalized = draft.normalized();
  // A command or address left as the inspection showed it is the file's own, whatever a new draft may not
  // hold: an address with a user name alone ("https://x-access-token@host/…") is shown whole, and stays.
  if (keepsRedactedCommand(server, normalized) || normalized.commandOrURL == server.command) {
    return normalized.validationIssues(MCPConfigurationDraft::CommandCheck::keptFromFile);
  }
  if (!holdsPlaceholder(normalized.commandOrURL)) return normalized.validationIssues();
  // Judged as if the field were left alone, so that the other fields' problems are said too; the
  // placeholder's sentence replaces what the address check would make of the "<" in it.
  std::vector<std::string> issues = normalized.validationIssues(MCPConfigurationDraft::CommandCheck::keptFromFile);
  issues.emplace_back(normalized.transport == "stdio" ? kHiddenCommandPartText : kHiddenAddressPartText);
  std::sort(issues.begin(), issues.end());
  return issues;
}

std::string MCPConfigurationManager::redactedCommand(std::string_view command) {
  const credentials::Findings findings = credentials::find(command);
  if (findings.matcherGaveUp) return std::string(kHiddenCommand);
  if (!findings.credential && !findings.addressUserInformation) return std::string(command);
  if (isLoneAddress(command)) {
    if (std::optional<std::string> address = credentials::redacted(command, kHiddenCommand)) return *address;
    return std::string(kHiddenCommand);
  }
  return std::string(findings.credential ? kHiddenCommand : kHiddenAddressCommand);
}

}  // namespace lumarc
