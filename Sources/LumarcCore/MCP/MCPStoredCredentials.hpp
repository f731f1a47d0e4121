#pragma once

// Whether an MCP server entry keeps what looks like a credential as plain text in its host file: in its
// command or address, or in an argument. "Looks like a credential" is the program's one rule set
// (Support/CredentialRedaction.hpp), applied exactly as an inspection hides a command and a plan review masks
// an argument: a value the rules find a credential in, or the argument after an option that takes one
// ("--token V"). The argument after such an option that is only a reference to a variable ("${API_KEY}",
// also "--api-key=${API_KEY}") stores no secret and does not count. Environment names and the name of a
// token variable are references, never values, and are not judged.
//
// Nothing here throws: an entry that cannot be read exactly is judged by its raw text, so a value is never
// called safe because it could not be parsed.

#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Support/Json.hpp"

namespace lumarc::mcpcredentials {

// What one argument of a command line is, given the arguments before it.
enum class ArgumentKind {
  plain,
  credential,     // the rules find a credential (or an address with a user name or password) in it
  valueOfOption,  // it follows an option that takes a credential
};

// Reads the arguments of one command line in order.
class ArgumentScan {
 public:
  ArgumentKind next(std::string_view argument);

 private:
  bool followsCredentialOption_ = false;
};

// Whether an inspection would hide the text (MCPConfigurationManager::redactedCommand changes it).
bool looksLikeCredential(std::string_view text);

// Whether a command or address and its arguments keep a credential as plain text.
bool storesCredential(std::string_view commandOrAddress, const std::vector<std::string>& arguments);

// A Claude Code server entry (the value of its member of "mcpServers"): its "command", "url" and "args".
bool claudeEntryStoresCredential(const Json& entry);
// A Codex server table: the lines of its body, after its `[mcp_servers.<name>]` header up to the next line
// that opens a table; the values of "command", "url" and "args", each read as TOML on its own.
bool codexTableStoresCredential(const std::vector<std::string>& bodyLines);

// The entry `name` in the whole text of a host file: Codex's config.toml read line by line as the inspection
// reads it, a Claude Code file as JSON. False when the file holds no entry of that name.
bool entryStoresCredential(MCPHost host, std::string_view text, std::string_view name);

}  // namespace lumarc::mcpcredentials
