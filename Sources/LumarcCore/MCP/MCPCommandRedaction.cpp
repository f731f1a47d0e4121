#include <array>
#include <string_view>

#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/Support/Text.hpp"

// What an inspection may show of a server's command or address. A command line can carry a secret the user
// typed into it (an assignment such as GITHUB_TOKEN=…, a JSON argument with a "password" member, a URL with
// a user name and password anywhere in it); such a command is replaced by a fixed placeholder as a whole,
// never shown in part.

namespace lumarc {
namespace {

constexpr std::array<std::string_view, 4> kCredentialWords = {"token", "secret", "password", "api_key"};

bool isAssignmentNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

bool namesCredential(std::string_view name) {
  for (const std::string_view word : kCredentialWords) {
    if (name.find(word) != std::string_view::npos) return true;
  }
  return false;
}

// An assignment whose name holds a credential word ("token=", "GITHUB_TOKEN=", "--password="), or a JSON
// member named exactly like one ("token": …). `lower` is the lower-cased command.
bool assignsCredential(std::string_view lower) {
  for (std::size_t equals = lower.find('='); equals != std::string_view::npos;
       equals = lower.find('=', equals + 1)) {
    std::size_t start = equals;
    while (start > 0 && isAssignmentNameCharacter(lower[start - 1])) --start;
    if (namesCredential(lower.substr(start, equals - start))) return true;
  }
  for (const std::string_view word : kCredentialWords) {
    const std::string quoted = "\"" + std::string(word) + "\"";
    for (std::size_t at = lower.find(quoted); at != std::string_view::npos; at = lower.find(quoted, at + 1)) {
      std::size_t next = at + quoted.size();
      while (next < lower.size() && (lower[next] == ' ' || lower[next] == '\t')) ++next;
      if (next < lower.size() && lower[next] == ':') return true;
    }
  }
  return false;
}

bool endsAuthority(char c) {
  return c == '/' || c == '?' || c == '#' || c == '"' || c == '\'' || c == ' ' || c == '\t' || c == '\n' ||
         c == '\r';
}

// Any "//authority" whose authority holds user information ("user@", "user:password@"), wherever it stands.
bool holdsURLWithUserInfo(std::string_view command) {
  for (std::size_t at = command.find("//"); at != std::string_view::npos; at = command.find("//", at + 2)) {
    std::size_t end = at + 2;
    while (end < command.size() && !endsAuthority(command[end])) ++end;
    if (command.substr(at + 2, end - at - 2).find('@') != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::string MCPConfigurationManager::redactedCommand(std::string_view command) {
  if (assignsCredential(text::lowercased(command))) return "<已隐藏>";
  if (holdsURLWithUserInfo(command)) return "<含凭据 URL 已隐藏>";
  return std::string(command);
}

}  // namespace lumarc
